#pragma once

#include <cstdint>
#include <string>

#include "links/common/ChannelTable.h"

namespace quorix {

// One of the 32 channels of an FM2 transceiver: which device uses it and
// which sender (by its 8-character Id) is bound to it. Texts are single-byte
// text as the transceiver sends them.
struct rFM2ChannelPars {
    bool Assigned = false;
    bool Opened = false;  // kept for the record layout; nothing sets it
    std::int32_t LstDeviceIndex = kChannelFree;
    std::uint16_t DeviceID = 0;
    std::string Id;
    bool Pairing = false;
    // Request interval configured into the sender, in seconds; below 1 the
    // sender sends no timed values.
    std::int32_t RequestTimeout = 0;
    // The last value received for this channel.
    std::string Mw;
    std::int32_t TxState = 0;  // kept for the record layout; nothing sets it
};

}  // namespace quorix
