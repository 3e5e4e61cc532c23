#pragma once

// The device-type lists of the installation file Devices/DevicePars.INI in
// the program folder: per device type (or, in [PartNumber], per description
// text) a number. The file belongs to the installation; it is only read,
// never created or written, and a missing file or section gives empty lists.
// The lists are filled once at start and only read afterwards, so device
// workers may look them up without a lock.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct tDeviceParsEntry {
    std::string Name;
    std::int32_t Value = 0;
};

// A list sorted by AsciiCompareText; entries whose names fold alike keep
// the order of the file, and a lookup finds the first of them.
class tDeviceParsList {
  public:
    void Add(std::string name, std::int32_t value);
    void Sort();
    void Clear() { entries_.clear(); }
    // Binary search ignoring ASCII case; nullptr when the name is not listed.
    const tDeviceParsEntry* Find(std::string_view name) const;
    std::span<const tDeviceParsEntry> Entries() const { return entries_; }

  private:
    std::vector<tDeviceParsEntry> entries_;
};

// The name of a key as the lists hold it: one pair of enclosing double
// quotes removed. A key without them is taken whole.
std::string_view UnquoteDeviceParsKey(std::string_view key);

class tDevicePars {
  public:
    // The file below the program folder (names matched ignoring case).
    static std::string FileName(const std::string& programDir);

    // Clears the lists and fills them from `fileName`. False when the file
    // is missing or cannot be read (then the lists stay empty).
    bool ReadFromIni(const std::string& fileName);

    // [AnswerWait] keeps seconds in the file and milliseconds in its list.
    std::optional<std::uint32_t> AnswerWaitMs(std::string_view deviceType) const;
    // True when the type is listed with a value above 0.
    bool StartStop(std::string_view deviceType) const;
    bool KeybdColRow(std::string_view deviceType) const;
    bool NoRequest(std::string_view deviceType) const;
    // The part number of a description text; 0 when it is not listed.
    std::int32_t PartNumber(std::string_view description) const;
    // The first name in sorted order listed with `partNumber`; empty when
    // none is.
    std::string DeviceTypeOfPartNumber(std::int32_t partNumber) const;

    tDeviceParsList LstAnswerWait;
    tDeviceParsList LstStartStop;
    tDeviceParsList LstKeybdColRow;
    tDeviceParsList LstNoRequest;
    tDeviceParsList LstPartNumbers;
};

}  // namespace quorix
