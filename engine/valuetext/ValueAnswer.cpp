/*
 * Cleans and checks a gauge's value answer by the device description. CleanAntwort drops an Opto
 * status character, cuts a roughness tester's answer down to its first numeric token, and removes
 * control and high bytes that are not end characters. AntwortPlausibel rejects blank answers, then
 * tests either the expected text at a 1-based position or an exact length. IsEndChar, used by the
 * cleaning, accepts a character from either of the description's two end-character sets.
 */
#include "engine/valuetext/ValueAnswer.h"

#include <algorithm>

namespace quorix {
namespace {

constexpr std::string_view kOptoCable = "Opto";
constexpr std::string_view kOptoVT40 = "Rivulan VT40";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A token of a roughness tester's answer: signs, digits and separators only.
bool IsNumberToken(std::string_view token) {
    if (token.empty()) return false;
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return c == '+' || c == '-' || c == '.' || c == ',' || IsDigit(c); });
}

std::string RoughnessValue(std::string_view text) {
    std::size_t start = 0;
    // Scans blank-separated tokens from left to right, so "Ra 1.23 um" yields "1.23". When no
    // token before the last blank is numeric, the text after the last blank is returned whatever
    // it holds: "Ra um" gives "um".
    for (std::size_t blank = text.find(' '); blank != std::string_view::npos; blank = text.find(' ', start)) {
        const std::string_view token = text.substr(start, blank - start);
        if (IsNumberToken(token)) return std::string(token);
        start = blank + 1;
    }
    return std::string(text.substr(start));
}

}  // namespace

bool IsEndChar(char c, const rDeviceDescr& descr) {
    return descr.AntwortPartEndChars.find(c) != std::string::npos ||
           descr.AntwortEndChars.find(c) != std::string::npos;
}

std::string CleanAntwort(std::string_view answer, const rDeviceDescr& descr, const tAnswerDevice& device) {
    std::string s(answer);
    if (descr.KabelKennung == kOptoCable && device.DeviceType != kOptoVT40 && !s.empty()) {
        // Only a status character goes: a leading digit or separator is part
        // of the value, and dropping it would corrupt the reading.
        const char c = s.front();
        if (c != '+' && c != '-' && c != '.' && c != ',' && !IsDigit(c)) s.erase(0, 1);
    }
    if (device.Rivulan) s = RoughnessValue(s);
    // Runs after the roughness reduction. Bytes 32 to 122 stay, and so does any end character even
    // below 32.
    std::erase_if(s, [&descr](char c) {
        const auto code = static_cast<unsigned char>(c);
        return (code < 32 || code > 122) && !IsEndChar(c, descr);
    });
    return s;
}

bool AntwortPlausibel(std::string_view answer, const rDeviceDescr& descr) {
    // An empty answer counts as blank too, since all_of holds on an empty range.
    if (std::all_of(answer.begin(), answer.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return false;
    const std::string& expected = descr.AntwortPlausStr;
    // AntwortPlausPos is 1-based. With position 3 and expected "OK", the answer needs at least 4
    // bytes with "OK" at indices 2 and 3. A set position test takes precedence over the length
    // test.
    if (!expected.empty() && descr.AntwortPlausPos > 0) {
        const auto pos = static_cast<std::size_t>(descr.AntwortPlausPos) - 1;
        // The expected text may end the answer.
        return answer.size() >= pos + expected.size() && answer.substr(pos, expected.size()) == expected;
    }
    if (descr.AntwortPlausLen >= 1) return answer.size() == static_cast<std::size_t>(descr.AntwortPlausLen);
    return true;
}

}  // namespace quorix
