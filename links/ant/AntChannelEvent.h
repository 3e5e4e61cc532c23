#pragma once

#include <cstdint>

namespace quorix {

// The event codes the ANT library hands to a channel's event callback (the
// stick's own channel events, and the two codes the library gives received
// data). The stick logs most of them; it acts on the periodic transmit slot
// (the state data go out again), a delivered and a failed acknowledged
// transfer, and hands every one to the data module, which acts on the
// delivered, failed and received acknowledged messages.
enum AntChannelEvent : std::uint8_t {
    aceRxSearchTimeout = 0x01,
    aceRxFail = 0x02,
    // A channel period passed on a master channel.
    aceTx = 0x03,
    aceTransferTxCompleted = 0x05,
    aceTransferTxFailed = 0x06,
    aceChannelClosed = 0x07,
    aceRxFailGoToSearch = 0x08,
    aceRxBroadcast = 0x9A,
    aceRxAcknowledged = 0x9B,
    aceRxBurstPacket = 0x9C,
    aceRxExtAcknowledged = 0x9E,
    aceRxRssiAcknowledged = 0xA1,
    aceRxBthAcknowledged = 0xA4,
    aceRxBthExtAcknowledged = 0xA7,
};

}  // namespace quorix
