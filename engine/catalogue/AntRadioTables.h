#pragma once

// Radio settings of an ANT channel, read when an ANT link opens.

#include <array>
#include <cstdint>
#include <optional>

namespace quorix {

// RF channel numbers by frequency index (radio frequency 2400 MHz + n MHz).
inline constexpr std::array<std::uint8_t, 3> AntRfChannels{3, 39, 75};

// Channel message rate in Hz, indexed by the device's economy flag.
inline constexpr std::array<double, 2> AntMsgRates{4.0, 2.0};

// The frequency index comes from a station file or the program settings,
// which are read without a range check; an index outside the table gives
// nothing, and the caller decides what to fall back to.
constexpr std::optional<std::uint8_t> AntRfChannel(long long freqChannelIdx) {
    if (freqChannelIdx < 0 || freqChannelIdx >= static_cast<long long>(AntRfChannels.size()))
        return std::nullopt;
    return AntRfChannels[static_cast<std::size_t>(freqChannelIdx)];
}

constexpr double AntMsgRate(bool eco) {
    return AntMsgRates[eco ? 1 : 0];
}

}  // namespace quorix
