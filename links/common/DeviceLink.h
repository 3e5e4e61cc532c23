#pragma once

// What a device record reads of the link object it talks through. Every link
// class (serial port, FTDI cable, ANT channel, FM2 channel, blue-DAT channel,
// steute switch address, Bluetooth serial port) implements it, so that the
// record can name its section, its port and its switch identity without
// knowing the link's class. The record never owns its link.

#include <cstdint>
#include <string>

namespace quorix {

class tDeviceLink {
  public:
    virtual ~tDeviceLink() = default;

    // Index of the link in the list of its kind, from 0.
    virtual int LinkListIndex() const = 0;
    // Port number of a serial link (RS-232, Bluetooth); 0 for other kinds.
    virtual int PortNumber() const { return 0; }
    // Serial number and description text an FTDI cable reports about itself;
    // empty for other kinds. They come from the device, so the record cleans
    // them before they become section names or stored values.
    virtual std::string SerialNumber() const { return {}; }
    virtual std::string DescriptionText() const { return {}; }
    // Address of a steute foot switch; 0 for other kinds.
    virtual std::uint32_t SwitchAddress() const { return 0; }
    // An ANT channel that has been connected to its gauge at least once.
    // Written by the device's worker; implementations keep it atomic.
    virtual bool WasPaired() const { return false; }
    // The device number of the owning device, for links that post messages
    // on their own.
    virtual void SetGlobalLstDeviceIndex(int /*index*/) {}
    // A radio link whose kind's list lost an earlier link moves down one
    // place; its station-file section follows the new index at the next
    // save. Only while no worker runs on the device set; the channel the
    // link holds stays until the link is made anew by the next build.
    virtual void SetLinkListIndex(int /*index*/) {}
};

}  // namespace quorix
