/*
 * Builds a sine tone of sampleRate * durationMs / 1000 samples at half of full scale. Each end
 * ramps linearly over at most 5 ms. For 44100 Hz and 100 ms that gives 4410 samples with a
 * 220-sample ramp.
 */
#include "ui/runtime/BeepTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorix {

std::vector<std::int16_t> MakeBeepTone(int frequencyHz, int durationMs, int sampleRate) {
    if (frequencyHz <= 0 || durationMs <= 0 || sampleRate <= 0) return {};
    // Widened to 64 bits so that a large rate times duration does not overflow int.
    const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(sampleRate) * durationMs / 1000);
    const std::size_t fade =
        std::min<std::size_t>(static_cast<std::size_t>(sampleRate) * 5 / 1000, count / 2);
    constexpr double kAmplitude = 0.5 * 32767.0;  // half scale: audible, never harsh
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (fade > 0) {
            if (i < fade)
                gain = static_cast<double>(i) / static_cast<double>(fade);
            else if (count - 1 - i < fade)
                gain = static_cast<double>(count - 1 - i) / static_cast<double>(fade);
        }
        const double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(phase)));
    }
    return samples;
}

}  // namespace quorix
