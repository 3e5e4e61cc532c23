/*
 * Cuts a value out of a gauge answer by trying the description's scan rules in order. A rule cuts
 * by position and length, by the n-th field from the left or right, or takes the whole answer, and
 * the cut text then becomes a value text and a number. Field cuts work on the description's
 * separator set. The left field scan also handles the K7305's angle fields, which skip number
 * parsing and get degree, minute and second signs instead. A "no data" answer passes through
 * flagged. The numeric path keeps only signs, digits and separators and lays the text out with a
 * point.
 */
#include "engine/valuetext/ValueScan.h"

#include <algorithm>

#include "engine/valuetext/MwStrFormat.h"

namespace quorix {
namespace {

constexpr std::size_t npos = std::string::npos;

std::string ByPosition(const tScanRule& rule, std::string_view seps, std::string_view text) {
    // ScanPos is 1-based. A start beyond the answer gives nothing, while a length past the end is
    // cut short by substr. Separators inside the cut are dropped: position 2, length 4 on "A12 34"
    // with a blank separator cuts "12 3" and gives "123".
    if (rule.ScanPos < 1 || rule.ScanLen < 1 || text.size() < static_cast<std::size_t>(rule.ScanPos))
        return {};
    const std::string_view cut =
        text.substr(static_cast<std::size_t>(rule.ScanPos) - 1, static_cast<std::size_t>(rule.ScanLen));
    std::string out;
    for (const char c : cut)
        if (seps.find(c) == npos) out += c;
    return out;
}

// 1-based position of the first separator; 0 when there is none.
std::size_t FirstSep(std::string_view seps, const std::string& s) {
    if (seps.empty()) return 0;
    const std::size_t pos = s.find_first_of(seps);
    return pos == npos ? 0 : pos + 1;
}

std::size_t LastSep(std::string_view seps, const std::string& s) {
    if (seps.empty()) return 0;
    const std::size_t pos = s.find_last_of(seps);
    return pos == npos ? 0 : pos + 1;
}

void DropLeadingSeps(std::string_view seps, std::string& s) {
    while (FirstSep(seps, s) == 1) s.erase(0, 1);
}

tScanField FieldFromLeft(int n, std::string_view seps, std::string_view text, bool isK7305) {
    std::string s(text);
    bool sepFound = false;
    // Each round drops leading separators and erases the field in front of the next separator. For
    // field 2 of "A 12 B" with a blank separator, this leaves "12 B", which is cut to "12" below.
    // With fewer fields than n, the rounds stop at a text without separator, and that text is
    // returned whole.
    if (n >= 1) {
        int fields = 0;
        std::size_t p = 0;
        do {
            DropLeadingSeps(seps, s);
            p = FirstSep(seps, s);
            ++fields;
            if (fields < n && p > 1) s.erase(0, p);
        } while (fields < n && p != 0);
        sepFound = p != 0;
    }
    // The K7305's field loses its first two bytes. A field containing "dms" is cut just after it
    // and marked as an angle, skipping the separator cut.
    if (isK7305) {
        s.erase(0, std::min<std::size_t>(2, s.size()));
        if (const std::size_t dms = s.find("dms"); dms != npos) return {s.substr(0, dms + 3), true};
    }
    if (sepFound) {
        DropLeadingSeps(seps, s);
        if (const std::size_t p = FirstSep(seps, s); p != 0) s.resize(p - 1);
    }
    return {s, false};
}

std::string FieldFromRight(int n, std::string_view seps, std::string_view text) {
    n = std::max(n, 1);
    std::string s(text);
    // Each round before the n-th cuts the text at its last separator. For field 2 from the right
    // of "A 12 B", round 1 leaves "A 12", and "12" after its last separator is returned.
    for (int round = 1; round <= n; ++round) {
        const std::size_t p = LastSep(seps, s);
        if (p == 0) {
            // No separator left: the remaining text is field n only when
            // this is the n-th round.
            return round == n ? s : std::string();
        }
        // A separator in the last position does not cut.
        if (round < n && p < s.size()) s.resize(p - 1);
    }
    const std::size_t p = LastSep(seps, s);
    // A trailing separator gives an empty field here, since substr starts at the end.
    return p == 0 ? s : s.substr(p);
}

// "12:34:56 dms" becomes 12°34'56" (UTF-8).
std::string AngleText(std::string text) {
    // Only the first two colons are replaced, the degree sign first, then the minute sign.
    if (const std::size_t pos = text.find(':'); pos != npos) text.replace(pos, 1, "\u00B0");
    if (const std::size_t pos = text.find(':'); pos != npos) text.replace(pos, 1, "'");
    if (const std::size_t pos = text.find(" dms"); pos != npos) text.replace(pos, 4, "\"");
    return text;
}

}  // namespace

tScanField ApplyScanRule(const tScanRule& rule, std::string_view seps, std::string_view answer,
                         bool isK7305) {
    switch (rule.ScanMode) {
        case kScanPosLen:
            return {ByPosition(rule, seps, answer), false};
        case kScanFieldLeft:
            return FieldFromLeft(rule.ScanFieldNo, seps, answer, isK7305);
        case kScanWhole:
            return {std::string(answer), false};
        case kScanFieldRight:
            return {FieldFromRight(rule.ScanFieldNo, seps, answer), false};
        default:
            return {};
    }
}

tScannedValue ScanValueText(const rDeviceDescr& descr, std::string_view deviceType, std::string_view answer,
                            const CodePage& page) {
    tScannedValue result;
    // Tested before the empty check, so the marker keeps its own text and is not scanned.
    if (answer == kAntwortNoData) {
        result.Text = std::string(kAntwortNoData);
        result.NoData = true;
        return result;
    }
    if (answer.empty()) return result;

    const bool isK7305 = deviceType == kDeviceTypeK7305;
    tScanField field;
    // The first rule that yields a non-empty text wins; later rules are not tried.
    for (const tScanRule& rule : descr.AntwortScan) {
        field = ApplyScanRule(rule, descr.SepChars(), answer, isK7305);
        if (!field.Text.empty()) break;
    }

    if (field.IsAngle) {
        result.IsAngle = true;
        // The bytes are decoded before the degree sign is added, so the whole text is UTF-8.
        result.Text = AngleText(page.toUtf8(field.Text));
        return result;
    }
    if (field.Text.empty()) return result;

    // Signs, digits and separators only: units, blanks and status letters go.
    std::string kept;
    for (const char c : field.Text)
        if (c == '+' || c == '-' || c == '.' || c == ',' || (c >= '0' && c <= '9')) kept += c;
    // Value and Text come from the same kept characters, so both show the same reading.
    result.Value = ValueTextToNumber(kept, result.Ok);
    result.Text = MakeMwStr(kept, '.');
    // A gauge out of range shows dashes.
    if (result.Text == "-.--") result.Text = "-";
    return result;
}

}  // namespace quorix
