/*
 * Helpers with no Qt that turn identity numbers, whether reported, typed in or scanned, into
 * display text and checked values. ParseIdNumber is the one parser: ScanNumber,
 * NormalizedNumberText and ParseScan all go through it, and CheckIdentity turns its results into
 * the error text shown before a write. Also here are the part-number list loader, the list-index
 * guard and the serial counter.
 */
#include "ui/devicedialog/sections/IdentityRules.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace quorix {
namespace {

char Lower(char c) {
    // Lowers ASCII letters only, so any other byte, including those of UTF-8 sequences, must match
    // exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test comes first, so std::equal never reads past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// The number as the scan shows it: digits only and in range, else 0 (shown,
// but refused by the check).
std::uint32_t ScanNumber(std::string_view text, std::uint32_t maxValue) {
    return ParseIdNumber(text, maxValue).value_or(0);
}

}  // namespace

std::string PaddedNumber(std::uint64_t value, int width) {
    std::string s = std::to_string(value);
    // Never truncates: PaddedNumber(42, 7) gives "0000042", but PaddedNumber(12345678, 7) stays
    // eight characters.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

IdNumberView IdNumberText(std::uint32_t value, int digits, bool readed) {
    IdNumberView v;
    if (value != 0) {
        v.Text = PaddedNumber(value, digits);
        v.Shade = IdShade::Black;
    } else {
        // With seven digits this shows "XXXXXXX".
        v.Text = std::string(static_cast<std::size_t>(digits), 'X');
        v.Shade = IdShade::Red;
        v.ManualEdit = true;
    }
    // An unread identity overrides both cases: value 123 with readed false shows "0000123" in grey
    // with the edit offered.
    if (!readed) {
        v.Shade = IdShade::Grey;
        v.ManualEdit = true;
    }
    return v;
}

std::optional<std::uint32_t> ParseIdNumber(std::string_view text, std::uint32_t maxValue) {
    // Ten digits at most, so from_chars into 64 bits cannot overflow; "9999999999" parses and is
    // then refused by the maxValue test.
    if (text.empty() || text.size() > 10) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For example, "10000000" against kMaxTeileNr parses but is above the limit, so it gives none.
    if (ec != std::errc{} || end != text.data() + text.size() || value > maxValue) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string NormalizedNumberText(std::string_view text) {
    // "007" becomes "7"; "abc" or "" becomes "0".
    return std::to_string(ParseIdNumber(text, 0xFFFFFFFFu).value_or(0));
}

ScanResult ParseScan(std::string_view typed) {
    std::string text;
    for (char c : typed)
        if (c != ' ') text.push_back(c);
    ScanResult r;
    const std::size_t slash = text.find('/');
    // Without a slash the result stays at its defaults: HasSlash, Ok false and Error empty.
    if (slash == std::string::npos) return r;
    r.HasSlash = true;
    const std::string_view teile = std::string_view(text).substr(0, slash);
    const std::string_view ser = std::string_view(text).substr(slash + 1);
    r.TeileNr = ScanNumber(teile, kMaxTeileNr);
    r.SerNr = ScanNumber(ser, kMaxSerNr);
    // The part number keeps as many characters as the code had before the
    // slash, so leading zeros of the label stay.
    r.TeileNrText = PaddedNumber(r.TeileNr, static_cast<int>(slash));
    // "0012345/42" gives "0012345" and "00000042". An unparsable part such as "12a" shows as
    // "000".
    r.SerNrText = PaddedNumber(r.SerNr, kSerNrDigits);
    // Gets the parsed optionals rather than the 0-substituted numbers, and always checks as
    // ciBoth, so a scan needs both numbers valid.
    r.Error = CheckIdentity(ciBoth, ParseIdNumber(teile, kMaxTeileNr), ParseIdNumber(ser, kMaxSerNr));
    r.Ok = r.Error.empty();
    return r;
}

// Language block: FrmEditDevice
std::string CheckIdentity(tCanId canId, std::optional<std::uint32_t> teileNr,
                          std::optional<std::uint32_t> serNr) {
    // The part number is only checked for ciBoth; for other ids it may be absent or 0.
    if (canId == ciBoth && (!teileNr || *teileNr == 0 || *teileNr > kMaxTeileNr))
        return "~Ungültige Teilenummer (1 bis 9999999)";
    if (!serNr || *serNr == 0 || *serNr > kMaxSerNr) return "~Ungültige Seriennummer (1 bis 99999999)";
    return {};
}

std::optional<std::vector<std::string>> LoadPartNumberList(const std::filesystem::path& programDir,
                                                           const std::string& deviceType) {
    // The type becomes part of a file name: one that would leave the folder
    // names no list.
    if (deviceType.empty() || deviceType.find('/') != std::string::npos || deviceType == "." ||
        deviceType == "..")
        return std::nullopt;
    const std::string wanted = "PartNumbers " + deviceType + ".TXT";
    std::error_code ec;
    std::filesystem::path file;
    // An error opening or stepping the folder ends the search silently, which leads to none.
    for (std::filesystem::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
        // If several names differ only in case, the first in directory order wins.
        if (EqualNoCase(it->path().filename().string(), wanted) && it->is_regular_file(ec)) {
            file = it->path();
            break;
        }
    }
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int PartNumberIndex(int saved, int count) {
    // Saved 5 with count 3 gives 0, and so does any saved value with an empty list.
    return (saved >= 0 && saved < count) ? saved : 0;
}

std::uint32_t NextSerialNumber(std::uint32_t current, std::uint32_t reported, bool autoIncrement) {
    // Stays put at kMaxSerNr or when the gauge reported 0.
    if (autoIncrement && reported != 0 && current < kMaxSerNr) return current + 1;
    return current;
}

}  // namespace quorix
