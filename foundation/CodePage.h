#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace quorix {

// A single-byte code page: bytes 0x00..0x7F are ASCII, bytes 0x80..0xFF map
// through an explicit table. Device answers, log files and text targets are
// kept in the ANSI code page of the original platform; we never consult the
// process locale for this, so every machine converts the same way.
class CodePage {
  public:
    using HighTable = std::array<char32_t, 128>;

    CodePage(std::string name, const HighTable& high);

    const std::string& name() const { return name_; }

    // Single-byte text to UTF-8. Every byte has a code point.
    std::string toUtf8(std::string_view bytes) const;
    // UTF-8 to single-byte text; a character the page lacks becomes
    // `replacement` (as the original platform does with its default "?").
    std::string fromUtf8(std::string_view utf8, char replacement = '?') const;
    // The code point of one byte.
    char32_t toCodePoint(unsigned char byte) const;
    // The byte of one code point; false when the page lacks it.
    bool toByte(char32_t cp, unsigned char& byte) const;

    // Built-in pages, selectable by name.
    static const CodePage& windows1252();
    static const CodePage& iso88591();
    // Looks up a built-in page ("windows-1252", "cp1252", "iso-8859-1",
    // "latin1"; case-insensitive). nullptr when unknown.
    static const CodePage* byName(std::string_view name);

  private:
    std::string name_;
    HighTable high_;
};

// The program's ANSI code page: windows-1252 unless chosen otherwise at
// start-up. Set before worker threads start; read from any thread.
const CodePage& ansiCodePage();
void setAnsiCodePage(const CodePage& page);  // the page must outlive the program (built-ins do)
// Selects a built-in page by name; false (and no change) when unknown.
bool selectAnsiCodePage(std::string_view name);
// Selects the page named by the environment variable QUORIX_CODEPAGE, when
// set; false when it names no built-in page (the page then stays).
bool selectAnsiCodePageFromEnvironment();

// Convenience conversions through the program's ANSI code page.
inline std::string ansiToUtf8(std::string_view bytes) {
    return ansiCodePage().toUtf8(bytes);
}
inline std::string utf8ToAnsi(std::string_view utf8) {
    return ansiCodePage().fromUtf8(utf8);
}

// UTF-16LE bytes (without byte-order mark handling) to UTF-8. Unpaired
// surrogates become U+FFFD; an odd trailing byte is ignored.
std::string utf16leToUtf8(std::span<const unsigned char> bytes);
// UTF-8 to UTF-16LE bytes. Invalid UTF-8 sequences become U+FFFD.
std::string utf8ToUtf16le(std::string_view utf8);
// UTF-16BE bytes to UTF-8 (for files marked FE FF).
std::string utf16beToUtf8(std::span<const unsigned char> bytes);

// Decodes one code point from UTF-8 at `pos` and advances `pos`. Invalid
// sequences give U+FFFD and advance by one byte.
char32_t decodeUtf8(std::string_view utf8, std::size_t& pos);
// True when `bytes` is well-formed UTF-8 throughout (ASCII text is).
bool isValidUtf8(std::string_view bytes);
// Appends the UTF-8 form of `cp` to `out`.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace quorix
