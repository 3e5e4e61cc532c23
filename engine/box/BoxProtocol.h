#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/AdditionalItems.h"
#include "foundation/FormatSettings.h"
#include "foundation/LocalTime.h"

namespace quorix {

// Channels of one emulated interface box.
inline constexpr int kBoxChannelCount = 8;

// One request a box's client sends. Single characters: "0" all channels,
// "1".."8" one channel, "I"/"i" identification, "L"/"O" switch on/off the
// foot switch. Two characters: "D"/"E" with "0".."8" block/unblock all or
// one channel.
struct BoxCommand {
    enum Kind : std::uint8_t {
        RequestAll,
        RequestChannel,
        Identify,
        UnlockSwitch,  // "L": the box follows its foot switch again
        LockSwitch,    // "O": the box ignores its foot switch
        BlockAll,
        UnblockAll,
        BlockChannel,
        UnblockChannel,
    };
    Kind kind = RequestAll;
    int channel = 0;  // 1..8 for the channel kinds, 0 otherwise

    friend bool operator==(const BoxCommand&, const BoxCommand&) = default;
};

// How parsing of the pending input ended.
enum class BoxParseStop : std::uint8_t {
    Done,      // every character was used
    NeedMore,  // one character waits for the second of a two-character command
    Unusable,  // the rest does not start with a command the box knows
};

struct BoxParseResult {
    std::vector<BoxCommand> commands;
    // The diagnostic texts behind "VirtualBox: ", in the order they arise.
    std::vector<std::string> log;
    // The input not used (empty when Done).
    std::string rest;
    BoxParseStop stop = BoxParseStop::Done;
};

// Adds received characters to the input not yet used: CR and LF are dropped
// and the result is trimmed of blanks and control characters at both ends.
std::string BoxAppendInput(std::string_view pending, std::string_view received);

// Splits pending input into commands, front to back, until it is used up,
// needs another character or meets input the box cannot use.
BoxParseResult ParseBoxRequests(std::string_view pending);

// The answer to input the box cannot use.
inline constexpr std::string_view kBoxUnusableAnswer = "MT\r\n";

// The identification line: "Quorix professional " + version + CR LF.
std::string BoxIdentLine(std::string_view exeVersionStr);

// One value of a gauge for its box channel. Texts are single-byte text in the
// program's ANSI code page, as the engine keeps device texts.
struct BoxValue {
    int channel = 0;        // the gauge's channel on this box (1..8)
    std::string valueText;  // the value text; "no data" or empty when none came
    bool inch = false;      // the gauge's description measures in inch
    std::string description;
    std::int64_t serialNumber = 0;
    std::int64_t partNumber = 0;
};

// The answer line of a value:
//   channel " MW " signed zero-padded value " " unit [TAB item]... CR LF
// or, without a value, channel " TO 999999.99 " unit CR LF. The unit is
// always six characters ("mm    " or "inch  "). The items switched on in
// `items` follow the value always in the order name, serial number, part
// number, date, time: the box's protocol knows no other order. `now` and
// `format` give the date and time items.
std::string BoxValueLine(const BoxValue& value, const tAdditionalItems& items, const LocalTime& now,
                         const FormatSettings& format);

}  // namespace quorix
