/*
 * Converts text between single-byte code pages, UTF-8 and UTF-16. A CodePage holds a 128-entry
 * table for bytes 0x80..0xFF: toUtf8 maps each byte through that table, while fromUtf8 decodes
 * UTF-8 with decodeUtf8 and searches the table for each code point. The program-wide ANSI page is
 * an atomic pointer that falls back to windows-1252 while unset, and it can be switched by name or
 * from QUORIX_CODEPAGE. decodeUtf8 and appendUtf8 are the primitives under the conversions, and
 * both map bad input to U+FFFD.
 */
#include "foundation/CodePage.h"

#include <atomic>
#include <cstdlib>

namespace quorix {
namespace {

// decodeUtf8 returns this for every invalid sequence, and the UTF-16 decoder writes it for
// unpaired surrogates.
constexpr char32_t kReplacement = 0xFFFD;

// The five bytes the page leaves undefined map to the C1 control of the same
// value, as the original platform's converter does, so bytes survive a round
// trip unchanged.
constexpr CodePage::HighTable kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  //
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  //
};

// Builds the identity table: byte 0x80+i maps to code point 0x80+i, which is ISO-8859-1.
constexpr CodePage::HighTable makeLatin1() {
    CodePage::HighTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char32_t>(0x80 + i);
    return t;
}

// Folds case for ASCII letters only, with no dependence on the locale.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Stays nullptr until setAnsiCodePage runs, and readers then get windows-1252.
std::atomic<const CodePage*> gAnsi{nullptr};

bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

template <bool BigEndian>
std::string utf16ToUtf8(std::span<const unsigned char> bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // The integer division drops an odd trailing byte.
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> char32_t {
        const unsigned lo = bytes[2 * i + (BigEndian ? 1 : 0)];
        const unsigned hi = bytes[2 * i + (BigEndian ? 0 : 1)];
        return static_cast<char32_t>(hi << 8 | lo);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, isSurrogate(u) ? kReplacement : u);
    }
    return out;
}

}  // namespace

CodePage::CodePage(std::string name, const HighTable& high) : name_(std::move(name)), high_(high) {}

char32_t CodePage::toCodePoint(unsigned char byte) const {
    return byte < 0x80 ? byte : high_[byte - 0x80];
}

// ASCII maps to itself; above it, a linear search of the 128 entries finds the first byte with
// that code point.
bool CodePage::toByte(char32_t cp, unsigned char& byte) const {
    if (cp < 0x80) {
        byte = static_cast<unsigned char>(cp);
        return true;
    }
    for (std::size_t i = 0; i < high_.size(); ++i) {
        if (high_[i] == cp) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) appendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
    return out;
}

// Each decoded code point yields exactly one output byte. Invalid UTF-8 decodes to U+FFFD, which
// neither built-in table holds, so it also becomes the replacement.
std::string CodePage::fromUtf8(std::string_view utf8, char replacement) const {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        unsigned char b = 0;
        out.push_back(toByte(decodeUtf8(utf8, pos), b) ? static_cast<char>(b) : replacement);
    }
    return out;
}

const CodePage& CodePage::windows1252() {
    // Built on first use and kept until exit, so the pointers returned by byName stay valid for
    // setAnsiCodePage.
    static const CodePage page("windows-1252", kWindows1252);
    return page;
}

const CodePage& CodePage::iso88591() {
    static const CodePage page("iso-8859-1", makeLatin1());
    return page;
}

// Compares case-insensitively over ASCII and also accepts the numeric aliases 1252 and 28591.
// Example: CP1252 matches cp1252.
const CodePage* CodePage::byName(std::string_view name) {
    for (std::string_view n : {"windows-1252", "cp1252", "1252"})
        if (equalsAsciiNoCase(name, n)) return &windows1252();
    for (std::string_view n : {"iso-8859-1", "iso8859-1", "latin1", "28591"})
        if (equalsAsciiNoCase(name, n)) return &iso88591();
    return nullptr;
}

const CodePage& ansiCodePage() {
    // The acquire load pairs with the release store in setAnsiCodePage, so a page set on one
    // thread is seen complete on another.
    const CodePage* page = gAnsi.load(std::memory_order_acquire);
    return page ? *page : CodePage::windows1252();
}

void setAnsiCodePage(const CodePage& page) {
    gAnsi.store(&page, std::memory_order_release);
}

bool selectAnsiCodePage(std::string_view name) {
    const CodePage* page = CodePage::byName(name);
    if (!page) return false;
    setAnsiCodePage(*page);
    return true;
}

bool selectAnsiCodePageFromEnvironment() {
    const char* name = std::getenv("QUORIX_CODEPAGE");
    // An unset or empty variable counts as success with no change; otherwise the result is that of
    // the name lookup.
    return !name || !*name || selectAnsiCodePage(name);
}

// Requires pos < s.size(). The lead byte fixes the length and the minimum value. Overlong forms,
// values above 0x10FFFF, surrogates, truncated sequences and stray continuation bytes all give
// U+FFFD and advance one byte, so decoding picks up again at the next byte. Example: C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // Example: C0 80 decodes to 0, which is below the minimum 0x80, so it is rejected as overlong.
    if (cp < min || cp > 0x10FFFF || isSurrogate(cp)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(len);
    return cp;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        // An invalid sequence gives the replacement character and moves on
        // by one byte; the character itself, well-formed, takes three.
        if (decodeUtf8(bytes, pos) == kReplacement && pos - start != 3) return false;
    }
    return true;
}

// Values out of range and surrogates are written as U+FFFD; any other value takes one to four
// bytes by magnitude, so 0xE9 gives C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || isSurrogate(cp)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf16leToUtf8(std::span<const unsigned char> bytes) {
    return utf16ToUtf8<false>(bytes);
}
std::string utf16beToUtf8(std::span<const unsigned char> bytes) {
    return utf16ToUtf8<true>(bytes);
}

// Code points from 0x10000 up become a surrogate pair, with the low byte first in each unit, and
// invalid UTF-8 arrives here as U+FFFD. Example: 0x1F600 gives the units D83D DE00, written as
// bytes 3D D8 00 DE.
std::string utf8ToUtf16le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8 & 0xFF));
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace quorix
