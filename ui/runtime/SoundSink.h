#pragma once

#include <string>

namespace quorix {

// Where the main window's signal sounds go. Playing never waits for the
// sound to end.
class SoundSink {
  public:
    virtual ~SoundSink() = default;

    // An audio output exists; without one no sound and no beep is made.
    virtual bool hasOutputDevice() = 0;
    // Plays an existing wave file.
    virtual void playWave(const std::string& path) = 0;
    // A generated tone.
    virtual void beep(int frequencyHz, int durationMs) = 0;
};

}  // namespace quorix
