#include "ui/mainwindow/SignalPlayer.h"

#include <filesystem>

#include "foundation/PathResolver.h"
#include "ui/runtime/QtSoundSink.h"

namespace quorix {
namespace {

constexpr int kBeepHz = 440;
constexpr int kBeepMs = 200;
constexpr std::uint64_t kEndSoundPauseMs = 1000;

// The wave file as it lies on disk: settings written on another system may
// spell the name in another case.
std::optional<std::string> existingWave(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto resolved = PathResolver::resolve(".", path);
    if (!resolved) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*resolved, ec)) return std::nullopt;
    return resolved;
}

}  // namespace

SignalPlayer::SignalPlayer(const Clock& clock) : clock_(clock) {}

SignalPlayer::~SignalPlayer() = default;

SoundSink& SignalPlayer::sink() {
    // Made on first use, so a program that never sounds never talks to the
    // sound server.
    if (!sink_) {
        ownSink_ = std::make_unique<QtSoundSink>();
        sink_ = ownSink_.get();
    }
    return *sink_;
}

void SignalPlayer::play(const std::string& wavFile) {
    SoundSink& s = sink();
    if (!s.hasOutputDevice()) return;
    if (const auto wave = existingWave(wavFile))
        s.playWave(*wave);
    else
        s.beep(kBeepHz, kBeepMs);
}

void SignalPlayer::playCycleEnd(const std::string& wavFile) {
    const std::uint64_t now = clock_.nowMs();
    if (endSoundTick_ && now - *endSoundTick_ <= kEndSoundPauseMs) return;
    endSoundTick_ = now;
    play(wavFile);
}

}  // namespace quorix
