/*
 * Maps each box's four settings to [DEFAULT] keys made of the setting name followed by the box
 * index. The foot-switch identity is converted between the ANSI text kept in memory and the UTF-8
 * text of the file.
 */
#include "engine/box/BoxSettings.h"

#include <cstdint>

#include "foundation/CodePage.h"
#include "foundation/NewIniFile.h"

namespace quorix {

namespace {

constexpr std::string_view kSection = "DEFAULT";

// The index is 0-based: key("VirtualCom", 3) gives "VirtualCom3", so the boxes use VirtualCom0 to
// VirtualCom7.
std::string key(std::string_view name, int box) {
    return std::string(name) + std::to_string(box);
}

}  // namespace

BoxSettings::BoxSettings() {
    // This gives boxes 0 to 7 the COM numbers 3 to 10.
    for (int b = 0; b < kBoxCount; ++b) box[static_cast<std::size_t>(b)].virtualCom = b + 3;
}

BoxSettings ReadBoxSettings(const TNewIniFile& ini, const BoxSettings& defaults) {
    BoxSettings settings;
    for (int b = 0; b < kBoxCount; ++b) {
        const auto& def = defaults.box[static_cast<std::size_t>(b)];
        auto& s = settings.box[static_cast<std::size_t>(b)];
        s.virtualCom = ini.ReadInteger(kSection, key("VirtualCom", b), def.virtualCom);
        s.virtualComActive = ini.ReadBool(kSection, key("VirtualComActive", b), def.virtualComActive);
        // Stored as read; a type the program does not know makes a box that
        // sends and answers nothing.
        s.virtualComBoxType = static_cast<TBoxType>(static_cast<std::uint8_t>(
            ini.ReadInteger(kSection, key("VirtualComBoxType", b), def.virtualComBoxType)));
        // The foot switch always defaults to empty; `defaults` is not consulted for it.
        s.virtualComSwitch = utf8ToAnsi(ini.ReadString(kSection, key("VirtualComBoxKZI", b), ""));
    }
    return settings;
}

void WriteBoxSettings(TNewIniFile& ini, const BoxSettings& settings) {
    for (int b = 0; b < kBoxCount; ++b) {
        const auto& s = settings.box[static_cast<std::size_t>(b)];
        ini.WriteInteger(kSection, key("VirtualCom", b), s.virtualCom);
        ini.WriteBool(kSection, key("VirtualComActive", b), s.virtualComActive);
        ini.WriteInteger(kSection, key("VirtualComBoxType", b), s.virtualComBoxType);
        ini.WriteString(kSection, key("VirtualComBoxKZI", b), ansiToUtf8(s.virtualComSwitch));
    }
}

}  // namespace quorix
