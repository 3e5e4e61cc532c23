/*
 * Turns the bytes a client writes to an emulated box into commands, and builds the CR LF
 * terminated lines the box answers with. BoxAppendInput joins new bytes to the text not yet used
 * and trims both ends. ParseBoxRequests then reads that text front to back and returns, in rest,
 * whatever it could not use. BoxIdentLine and BoxValueLine build the identification answer and the
 * value answer.
 */
#include "engine/box/BoxProtocol.h"

namespace quorix {

namespace {

bool isChannelDigit(char c) {
    return c >= '1' && c <= '8';
}

// The magnitude is padded first and the minus sign is put in front afterwards, so -42 with 8
// digits gives "-00000042", not "000000-42".
std::string zeroPadded(std::int64_t number, std::size_t digits) {
    std::string text = std::to_string(number < 0 ? -number : number);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    if (number < 0) text.insert(0, 1, '-');
    return text;
}

}  // namespace

// CR and LF are removed anywhere in the joined text, not only at its ends. For example, pending ""
// and received "\r\n 3 \r\n" give "3".
std::string BoxAppendInput(std::string_view pending, std::string_view received) {
    std::string text(pending);
    for (char c : received)
        if (c != '\r' && c != '\n') text += c;
    // Bytes up to 0x20 count as blank: the space and every control character. The cast to unsigned
    // keeps bytes of 0x80 and above from counting as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    while (begin < text.size() && blank(text[begin])) ++begin;
    std::size_t end = text.size();
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

BoxParseResult ParseBoxRequests(std::string_view pending) {
    BoxParseResult result;
    while (!pending.empty()) {
        const char c = pending.front();
        if (c == '0') {
            // Every command except Identify also adds a log text.
            result.log.emplace_back("0");
            result.commands.push_back({BoxCommand::RequestAll, 0});
        } else if (c == 'I' || c == 'i') {
            result.commands.push_back({BoxCommand::Identify, 0});
        } else if (isChannelDigit(c)) {
            result.log.emplace_back(1, c);
            result.commands.push_back({BoxCommand::RequestChannel, c - '0'});
        } else if (c == 'L') {
            result.log.emplace_back("L");
            result.commands.push_back({BoxCommand::UnlockSwitch, 0});
        } else if (c == 'O') {
            result.log.emplace_back("O");
            result.commands.push_back({BoxCommand::LockSwitch, 0});
        } else {
            // Any character not handled above is treated as the start of a two-character command.
            // When it is the last one left, parsing stops with NeedMore and keeps it in rest, so a
            // lone "D" can be finished by the next input. An unknown single character such as "X"
            // stops the same way.
            if (pending.size() < 2) {
                result.rest = std::string(pending);
                result.stop = BoxParseStop::NeedMore;
                return result;
            }
            // The log takes the whole remaining text, not just the two characters.
            result.log.emplace_back(pending);
            const char second = pending[1];
            const bool block = c == 'D';
            // For example, "D3" gives BlockChannel 3 and "E0" gives UnblockAll. "D9" or "X1" stop
            // with Unusable: rest keeps the text from that point on, and the commands already
            // parsed stay in the result.
            if ((c != 'D' && c != 'E') || (second != '0' && !isChannelDigit(second))) {
                result.rest = std::string(pending);
                result.stop = BoxParseStop::Unusable;
                return result;
            }
            if (second == '0')
                result.commands.push_back({block ? BoxCommand::BlockAll : BoxCommand::UnblockAll, 0});
            else
                result.commands.push_back(
                    {block ? BoxCommand::BlockChannel : BoxCommand::UnblockChannel, second - '0'});
            // Two characters are used up here; the continue skips the single-character step at the
            // end of the loop.
            pending.remove_prefix(2);
            continue;
        }
        pending.remove_prefix(1);
    }
    return result;
}

std::string BoxIdentLine(std::string_view exeVersionStr) {
    std::string line = "Quorix ";
    line += "professional ";
    line += exeVersionStr;
    line += "\r\n";
    return line;
}

std::string BoxValueLine(const BoxValue& value, const tAdditionalItems& items, const LocalTime& now,
                         const FormatSettings& format) {
    const std::string unit = value.inch ? "inch  " : "mm    ";
    std::string line = std::to_string(value.channel);
    // Without a value, no additional items are appended. For example, channel 2 in inch gives "2
    // TO 999999.99 inch  \r\n".
    if (value.valueText.empty() || value.valueText == "no data") {
        line += " TO 999999.99 ";
        line += unit;
        line += "\r\n";
        return line;
    }

    // The sign may stand anywhere in the value text; a "+" wins over a "-".
    std::string digits = value.valueText;
    char sign = '+';
    if (const auto plus = digits.find('+'); plus != std::string::npos) {
        digits.erase(plus, 1);
    } else if (const auto minus = digits.find('-'); minus != std::string::npos) {
        sign = '-';
        digits.erase(minus, 1);
    }
    // The sign is removed before padding, and a decimal point counts as a digit. For example,
    // "-12.5" on channel 1 in mm gives "1 MW -000012.5 mm    ". Text longer than 8 characters is
    // not cut.
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');

    line += " MW ";
    line += sign;
    line += digits;
    line += ' ';
    line += unit;
    // The items follow a fixed order; the ZusatzSortIdx in `items` is not read here.
    if (items.ZusatzBeschreibung) line += '\t' + value.description;
    if (items.ZusatzSerNr) line += '\t' + zeroPadded(value.serialNumber, 8);
    if (items.ZusatzTeileNr) line += '\t' + zeroPadded(value.partNumber, 7);
    if (items.ZusatzDatum) line += '\t' + format.formatShortDate(now);
    if (items.ZusatzZeit) line += '\t' + format.formatLongTime(now);
    line += "\r\n";
    return line;
}

}  // namespace quorix
