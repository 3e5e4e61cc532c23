/*
 * Turns the wired gauges' text answers into part numbers, serial numbers, versions and device
 * types. Numbers pass through NumberOr0 or DigitsNumberOr0, which give 0 for anything missing,
 * non-numeric or too large. An empty optional means the marker itself was absent.
 */
#include "engine/answers/AnswerIdentity.h"
#include "foundation/Trim.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace quorix {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text after the first `marker`; nothing without it.
std::optional<std::string_view> After(std::string_view text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    return text.substr(at + marker.size());
}

struct tTypeName {
    std::string_view Answer;
    std::string_view DeviceType;
};

constexpr std::array<tTypeName, 8> kTypeAnswers{{
    {"DN5300W Zorv", "Dornatrix 5300W"},
    {"DN 5300W Zorv", "Dornatrix 5300W"},
    {"DN5300Wi Zorv", "Dornatrix 5300Wi"},
    {"DN 5300Wi Zorv", "Dornatrix 5300Wi"},
    {"DN5301W Zorv", "Dornatrix 5301W"},
    {"DN 5301W Zorv", "Dornatrix 5301W"},
    {"DN5301Wi Zorv", "Dornatrix 5301Wi"},
    {"DN 5301Wi Zorv", "Dornatrix 5301Wi"},
}};

constexpr std::string_view kK7305 = "K7305";
constexpr std::string_view kK7305Type = "Vastigon K7305";

}  // namespace

std::uint32_t NumberOr0(std::string_view text) {
    text = TrimSpaces(text);
    // The all-digits check rejects text that from_chars would read only in part, such as "12a"
    // (read as 12), and it also rejects a sign.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return 0;
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range, e.g. "4294967296", gives 0.
    return result.ec == std::errc() ? value : 0;
}

std::uint32_t DigitsNumberOr0(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (IsDigit(c)) digits.push_back(c);
    return NumberOr0(digits);
}

std::optional<tIdentity> ParseTsIdentity(std::string_view answer) {
    if (answer.find("T ") == std::string_view::npos || answer.find("S ") == std::string_view::npos)
        return std::nullopt;
    tIdentity id;
    // The check above found "T ", so After gives a value. For "T 12345 S 00000042" the part number
    // is 12345 and the serial number 42.
    std::string_view rest = *After(answer, "T ");
    id.TeileNr = NumberOr0(rest.substr(0, rest.find(' ')));
    // The serial number follows the part number; an "S " only before it
    // leaves no serial number.
    if (const auto serial = After(rest, "S ")) id.SerienNr = NumberOr0(serial->substr(0, 8));
    return id;
}

std::optional<std::uint32_t> ParseArtPartNumber(std::string_view answer) {
    // "ART " is looked for first. The whole rest must be digits, so "ART 4711" gives 4711 but "ART
    // 4711 X" gives 0.
    if (const auto rest = After(answer, "ART ")) return NumberOr0(*rest);
    if (const auto rest = After(answer, "T ")) return NumberOr0(*rest);
    return std::nullopt;
}

std::optional<std::uint32_t> ParseSnSerialNumber(std::string_view answer) {
    if (const auto rest = After(answer, "SN")) return DigitsNumberOr0(*rest);
    if (const auto rest = After(answer, "S ")) return DigitsNumberOr0(*rest);
    return std::nullopt;
}

std::uint32_t ParseUnderscorePartNumber(std::string_view answer) {
    // At most four cuts are made: "a_b_123" gives 123, while "a_b_c_d_e_5" keeps "e_5" and gives
    // 0.
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = answer.find('_');
        if (at == std::string_view::npos) break;
        answer.remove_prefix(at + 1);
    }
    return NumberOr0(answer);
}

std::optional<tVersion> ParseVersion(std::string_view answer) {
    const std::size_t blank = answer.find(' ');
    // Without a blank the whole answer is the version text. "VER 1_2_3" gives the text "1.2.3" and
    // the number 123.
    if (blank != std::string_view::npos) answer.remove_prefix(blank + 1);
    tVersion version{std::string(answer), 0};
    std::replace(version.Text.begin(), version.Text.end(), '_', '.');
    std::string digits;
    for (const char c : version.Text)
        if (IsDigit(c)) digits.push_back(c);
    if (digits.empty()) return std::nullopt;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), version.Number);
    if (result.ec != std::errc()) return std::nullopt;
    return version;
}

std::string DeviceTypeOfAnswer(std::string_view answer) {
    for (const tTypeName& t : kTypeAnswers)
        if (answer == t.Answer) return std::string(t.DeviceType);
    if (answer.find(kK7305) != std::string_view::npos) return std::string(kK7305Type);
    return {};
}

}  // namespace quorix
