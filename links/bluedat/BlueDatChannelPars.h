#pragma once

#include <cstdint>
#include <string>

#include "links/common/ChannelTable.h"

namespace quorix {

// One channel of the blue-DAT receiver binding: the transmitter a gauge
// uses. Kept in the binding's channel table and changed only under its lock,
// since the main thread, the worker and the library's callback threads all
// touch it.
struct rBlueDatChannelPars {
    // A device uses the channel.
    bool Assigned = false;
    // Never set: the receiver has no channel of its own to open.
    bool Opened = false;
    // The transmitter reported "on" and not yet "off".
    bool IsOn = false;
    std::int32_t LstDeviceIndex = kChannelFree;
    std::uint16_t DeviceID = 0;
    // The transmitter's serial number (single-byte text); empty when none.
    std::string Id;
    // The transmitter a queued removal takes off the receiver, kept from the
    // close: the device may forget its Id before the worker gets to it.
    std::string RemoveId;
    // The gauge's type text, given by the device engine.
    std::string DeviceType;
    // Opened for pairing.
    bool Pairing = false;
    // The switch-off time to set in seconds; 0 = none chosen.
    std::int32_t RequestTimeout = 0;
    // The last value text received.
    std::string Mw;
    std::int32_t TxState = 0;
};

}  // namespace quorix
