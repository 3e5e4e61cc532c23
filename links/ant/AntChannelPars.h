#pragma once

#include <cstdint>

#include "links/ant/AntAction.h"
#include "links/common/ChannelTable.h"

namespace quorix {

// One channel of an ANT stick, kept in the stick's channel table and changed
// only under the stick's lock. The last response of the library for the
// channel is not kept here: the worker waits for it on a condition variable
// of its own (see tAntUSBStick).
struct rAntChannelPars {
    bool Assigned = false;
    // The open sequence succeeded; cleared by the close action.
    bool Opened = false;
    std::int32_t LstDeviceIndex = kChannelFree;
    // Payload of the acknowledged message being sent (first 10 bytes used).
    tBufBytes TxBytes{};
    // Payload of the channel's broadcast messages (first 10 bytes used).
    tBufBytes BcTxBytes{};
    // Channel id: ANT device number, device type without the pairing bit,
    // transmission type.
    std::uint16_t DeviceID = 0;
    std::uint8_t TypeID = 0;
    std::uint8_t TransID = 0;
    // Open with the pairing bit (bit 7 of the device type).
    bool Pairing = false;
    std::uint8_t RfFreq = 0;
    // Message rate in Hz; 0 means 4.0.
    double MsgFreq = 0.0;
    // Outcome of the last acknowledged transfer: 0 running, 1 completed, -1 failed.
    std::int32_t TxState = 0;
    // Tick when the last acknowledged message was handed to the library (0 after an open).
    std::uint64_t SendTick = 0;
};

}  // namespace quorix
