#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "ui/runtime/SoundSink.h"

namespace quorix {

// The main window's signal sounds: after a delivered value and at the end
// of a measuring cycle, a wave file when it exists, else a beep; nothing
// without an audio output.
class SignalPlayer {
  public:
    explicit SignalPlayer(const Clock& clock);
    ~SignalPlayer();
    SignalPlayer(const SignalPlayer&) = delete;
    SignalPlayer& operator=(const SignalPlayer&) = delete;

    // Replaces the real sound output (tests). Not owned.
    void setSink(SoundSink& sink) { sink_ = &sink; }

    void play(const std::string& wavFile);
    // Several gauges ending their cycle together sound once.
    void playCycleEnd(const std::string& wavFile);

  private:
    SoundSink& sink();

    const Clock& clock_;
    SoundSink* sink_ = nullptr;
    std::unique_ptr<SoundSink> ownSink_;
    std::optional<std::uint64_t> endSoundTick_;  // when the end-of-cycle sound last played
};

}  // namespace quorix
