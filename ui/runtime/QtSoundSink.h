#pragma once

#include <memory>

#include "ui/runtime/SoundSink.h"

namespace quorix {

// Sounds through Qt Multimedia (PulseAudio on Linux). Built without Qt
// Multimedia it reports no output device, so the program stays silent.
// GUI thread only.
class QtSoundSink final : public SoundSink {
  public:
    QtSoundSink();
    ~QtSoundSink() override;
    QtSoundSink(const QtSoundSink&) = delete;
    QtSoundSink& operator=(const QtSoundSink&) = delete;

    bool hasOutputDevice() override;
    void playWave(const std::string& path) override;
    void beep(int frequencyHz, int durationMs) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorix
