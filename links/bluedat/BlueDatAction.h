#pragma once

#include <cstdint>

namespace quorix {

// What the blue-DAT worker runs for a channel. The order is fixed: the first
// member marks an empty queue slot. ebWait, ebDoSenderConfig, ebOpenChannel
// and ebCloseChannel are never queued by the program; the worker ends them at
// once.
enum class tEB_Action : std::uint8_t {
    ebNone,
    ebSearch,
    ebWait,
    ebWaitPairing,
    ebDoSenderConfig,
    ebAnforderung,
    ebShutDown,
    ebSetRequestTime,
    ebAddTransmitter,
    ebRemoveTransmitter,
    ebOpenChannel,
    ebCloseChannel,
    ebCtrlReceiver,
};

// Display name of an action for diagnostic lines.
constexpr const char* BlueDatActionName(tEB_Action action) {
    switch (action) {
        case tEB_Action::ebNone:
            return "ebNone";
        case tEB_Action::ebSearch:
            return "ebSearch";
        case tEB_Action::ebWait:
            return "ebWait";
        case tEB_Action::ebWaitPairing:
            return "ebWaitPairing";
        case tEB_Action::ebDoSenderConfig:
            return "ebDoSenderConfig";
        case tEB_Action::ebAnforderung:
            return "ebAnforderung";
        case tEB_Action::ebShutDown:
            return "ebShutDown";
        case tEB_Action::ebSetRequestTime:
            return "ebSetRequestTime";
        case tEB_Action::ebAddTransmitter:
            return "ebAddTransmitter";
        case tEB_Action::ebRemoveTransmitter:
            return "ebRemoveTransmitter";
        case tEB_Action::ebOpenChannel:
            return "ebOpenChannel";
        case tEB_Action::ebCloseChannel:
            return "ebCloseChannel";
        case tEB_Action::ebCtrlReceiver:
            return "ebCtrlReceiver";
    }
    return "?";
}

}  // namespace quorix
