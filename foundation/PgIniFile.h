#pragma once

#include "foundation/NewIniFile.h"

namespace quorix {

struct FontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontStyles&) const = default;
};

// The program's INI class: TNewIniFile plus typed accessors for the values
// the settings and station files hold.
class tPgIniFile : public TNewIniFile {
  public:
    using TNewIniFile::TNewIniFile;

    // Each UTF-16 unit of `value` as upper-case hexadecimal, at least two digits.
    void WriteHexString(std::string_view section, std::string_view ident, std::string_view value);
    // Each pair of hex digits becomes one character (U+0000..U+00FF); an odd
    // last digit is ignored; a missing key gives an empty text. A pair that is
    // not hexadecimal gives `def` (the stored text is damaged).
    std::string ReadHexString(std::string_view section, std::string_view ident, std::string_view def) const;

    // General format, 15 significant digits, the program's decimal separator.
    void WriteFloat(std::string_view section, std::string_view ident, double value);
    // Accepts "," and "." alike; `def` when missing or not a number.
    double ReadFloat(std::string_view section, std::string_view ident, double def) const;

    // Date-time values as days since 30 December 1899, in the program's
    // date and time formats; `def` when missing or not convertible.
    double ReadDateTime(std::string_view section, std::string_view ident, double def) const;
    double ReadTime(std::string_view section, std::string_view ident, double def) const;

    // "0"/"1" for bold, italic, underline, strike-out.
    void WriteFontStyles(std::string_view section, std::string_view ident, FontStyles value);
    FontStyles ReadFontStyles(std::string_view section, std::string_view ident, FontStyles def) const;
};

// The float text of WriteFloat, with the given decimal separator.
std::string formatGeneralFloat(double value, char decimalSeparator);

}  // namespace quorix
