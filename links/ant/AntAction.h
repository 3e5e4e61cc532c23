#pragma once

#include <array>
#include <cstdint>

namespace quorix {

// What an ANT stick's worker runs for a channel. The order is fixed: the
// first member marks an empty queue slot.
enum class tAntAction : std::uint8_t {
    aaNone,
    aaWait,
    aaOpenChannel,
    aaCloseChannel,
    aaSetChannelId,
    aaSendBroadcastData,
    aaSendAcknowledgedData,
    aaSendAcknowledgedNullData,
    aaSendAcknowledgedDataRepeat,
};

// The payload buffer of an ANT action or channel. Only the first 10 bytes are
// used, and of those only bytes 0..7 travel over the air.
using tBufBytes = std::array<std::uint8_t, 20>;

// Display name of an action for diagnostic lines.
constexpr const char* AntActionName(tAntAction action) {
    switch (action) {
        case tAntAction::aaNone:
            return "aaNone";
        case tAntAction::aaWait:
            return "aaWait";
        case tAntAction::aaOpenChannel:
            return "aaOpenChannel";
        case tAntAction::aaCloseChannel:
            return "aaCloseChannel";
        case tAntAction::aaSetChannelId:
            return "aaSetChannelId";
        case tAntAction::aaSendBroadcastData:
            return "aaSendBroadcastData";
        case tAntAction::aaSendAcknowledgedData:
            return "aaSendAcknowledgedData";
        case tAntAction::aaSendAcknowledgedNullData:
            return "aaSendAcknowledgedNullData";
        case tAntAction::aaSendAcknowledgedDataRepeat:
            return "aaSendAcknowledgedDataRepeat";
    }
    return "?";
}

}  // namespace quorix
