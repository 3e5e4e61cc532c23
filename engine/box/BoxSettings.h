#pragma once

#include <array>
#include <string>
#include "engine/catalogue/BoxCount.h"

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

class TNewIniFile;

// The settings of one emulated box, kept in the program INI and in the
// station file ([DEFAULT] VirtualCom<b>, VirtualComActive<b>,
// VirtualComBoxType<b>, VirtualComBoxKZI<b>).
struct BoxSetting {
    int virtualCom = 0;  // COM number of the box's port; 0 for none
    bool virtualComActive = false;
    TBoxType virtualComBoxType = btZBox2;
    // Identity of the foot switch that requests all channels of the box,
    // single-byte text in the ANSI code page; empty for none.
    std::string virtualComSwitch;

    friend bool operator==(const BoxSetting&, const BoxSetting&) = default;
};

// The settings of all boxes; box b defaults to COM b + 3, inactive.
struct BoxSettings {
    BoxSettings();
    std::array<BoxSetting, kBoxCount> box;

    friend bool operator==(const BoxSettings&, const BoxSettings&) = default;
};

// Reads the box keys of [DEFAULT]. A missing key takes its value from
// `defaults` (the program INI passes BoxSettings{}, a station file the
// settings in use), except the foot switch, which is empty when missing.
BoxSettings ReadBoxSettings(const TNewIniFile& ini, const BoxSettings& defaults);

// Writes the four keys of box 0, then of box 1, and so on, into [DEFAULT].
void WriteBoxSettings(TNewIniFile& ini, const BoxSettings& settings);

}  // namespace quorix
