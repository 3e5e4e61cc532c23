#pragma once

#include <cstdint>

namespace quorix {

// WParam of WM_ANTMESSAGE: the link event of an ANT channel, handed to the
// device on the channel (LParam = its device number).
//
// A refused acknowledged send is 0; a transfer the gauge did not confirm
// (aceTransferTxFailed) and an acknowledged action that found no end are 6, so
// the device can send a failed write again. Broadcasts report nothing: they
// are state data sent again every channel period.
enum AntLinkEvent : std::int32_t {
    aeAckSendFailedToStart = 0,
    aeAckSendStarted = 1,
    aeCommandError = 2,
    aeChannelOpened = 3,
    aeChannelClosed = 4,
    aeAckSendCompleted = 5,
    aeAckSendFailed = 6,
};

}  // namespace quorix
