#pragma once

// The rules of the identity panel of the device settings dialog: how part
// and serial numbers are shown, typed in, scanned and checked, the
// part-number list file and the counting serial number. Qt-free.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// Digits shown, and the largest number a gauge takes: the identity commands
// carry seven digits of part number and eight of serial number.
inline constexpr int kTeileNrDigits = 7;
inline constexpr int kSerNrDigits = 8;
inline constexpr std::uint32_t kMaxTeileNr = 9'999'999;
inline constexpr std::uint32_t kMaxSerNr = 99'999'999;
// Characters the manual edits take.
inline constexpr int kEingabeTeileNrChars = 9;
inline constexpr int kEingabeSerNrChars = 8;

// How a number label looks.
enum class IdShade { Black, Red, Grey };

struct IdNumberView {
    std::string Text;  // the number with leading zeros, or all "X"
    IdShade Shade = IdShade::Grey;
    bool ManualEdit = false;  // the manual edit beside it is offered
};

// A reported number (0 = unknown) with `digits` digits: black when the
// identity was read and not 0, red when it was read as 0, grey (and the
// manual edit offered) while no identity was read.
IdNumberView IdNumberText(std::uint32_t value, int digits, bool readed);

// `value` in decimal with leading zeros to `width` characters.
std::string PaddedNumber(std::uint64_t value, int width);

// A decimal number of digits only, at most `maxValue`; none otherwise.
std::optional<std::uint32_t> ParseIdNumber(std::string_view text, std::uint32_t maxValue);
// What a manual edit holds after leaving it: the decimal number it holds,
// "0" when it holds none.
std::string NormalizedNumberText(std::string_view text);

// A scanned data-matrix code: part number, "/", serial number (blanks are
// dropped). The texts are what the result edits show; Ok only when both
// numbers are valid (part number 1..9999999, serial 1..99999999, digits only).
struct ScanResult {
    bool HasSlash = false;
    std::string TeileNrText;
    std::string SerNrText;
    std::uint32_t TeileNr = 0;
    std::uint32_t SerNr = 0;
    bool Ok = false;
    std::string Error;  // "~" source text when !Ok and HasSlash
};
ScanResult ParseScan(std::string_view typed);

// Checks numbers before they are written; the error as a "~" source text,
// empty when they may be written. A gauge that stores only a serial number
// ignores the part number.
std::string CheckIdentity(tCanId canId, std::optional<std::uint32_t> teileNr,
                          std::optional<std::uint32_t> serNr);

// The part-number list of a device type: the program folder's file
// "PartNumbers <type>.TXT" (the name in any case), one number a line, line
// ends (CR LF or LF) stripped. None when the file does not exist or the type
// cannot be part of a file name.
std::optional<std::vector<std::string>> LoadPartNumberList(const std::filesystem::path& programDir,
                                                           const std::string& deviceType);
// The remembered list index, item 0 when it lies beyond the list.
int PartNumberIndex(int saved, int count);

// The serial number shown after an identity answer: the next one when
// counting is on and the gauge reported a serial number, else `current`.
std::uint32_t NextSerialNumber(std::uint32_t current, std::uint32_t reported, bool autoIncrement);

}  // namespace quorix
