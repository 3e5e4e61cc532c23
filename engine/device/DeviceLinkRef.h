#pragma once

// The link object handed to a new device: the common view every link gives
// (tDeviceLink) and the link's own class, which the engine's senders and
// readers need. The link classes are owned by the data module's link lists;
// a device only points at them.

#include <variant>

#include "links/common/DeviceLink.h"

namespace quorix {

class tRS232_Device;
class tFT_Device;
class tAntDevice;
class tFM2Device;
class tBlueDatDevice;
class tSteuteDevice;
class tBThCom_Device;

using tTypedLink = std::variant<std::monostate, tRS232_Device*, tFT_Device*, tAntDevice*, tFM2Device*,
                                tBlueDatDevice*, tSteuteDevice*, tBThCom_Device*>;

struct tLinkRef {
    tDeviceLink* Link = nullptr;
    tTypedLink Typed;
};

// Both views of one link object; instantiated where the link's class is
// complete, so that its conversion to tDeviceLink is known.
template <typename L>
tLinkRef LinkRefOf(L* link) {
    return tLinkRef{link, tTypedLink{link}};
}

}  // namespace quorix
