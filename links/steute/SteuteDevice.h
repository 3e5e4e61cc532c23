#pragma once

#include <cstdint>
#include <string>

#include "links/common/DeviceLink.h"

namespace quorix {

class tPgIniFile;

// The link object of one steute foot switch: the switch's radio address and
// the device it belongs to. Switches are never opened; their telegrams come
// through the receiver and are matched by address. Kept in the station file
// in a section of its own, "Steute_" + its index among the steute links.
class tSteuteDevice final : public tDeviceLink {
  public:
    tSteuteDevice(int lstSteuteDeviceIndex, int globalLstDeviceIndex, std::int32_t adr)
        : LstSteuteDeviceIndex(lstSteuteDeviceIndex), Global_LstDeviceIndex(globalLstDeviceIndex), Adr(adr) {}

    // "Steute_" + LstSteuteDeviceIndex in decimal.
    std::string SectionName() const;
    // Key "Adr" of the section (0 when missing).
    void LoadFromIni(const tPgIniFile& ini);
    void SaveToIni(tPgIniFile& ini) const;

    int LinkListIndex() const override { return LstSteuteDeviceIndex; }
    // The 24-bit address as telegrams carry it.
    std::uint32_t SwitchAddress() const override { return static_cast<std::uint32_t>(Adr); }
    void SetGlobalLstDeviceIndex(int index) override { Global_LstDeviceIndex = index; }
    void SetLinkListIndex(int index) override { LstSteuteDeviceIndex = index; }

    // Index among the steute links, from 0.
    int LstSteuteDeviceIndex;
    // Device number of the switch's device record.
    int Global_LstDeviceIndex;
    // The switch's radio address.
    std::int32_t Adr;
};

}  // namespace quorix
