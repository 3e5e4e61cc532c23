/*
 * Looks up one value in an INI text. A line reader hands out lines, and the scan first waits for
 * the wanted section header. It then tests each following line as a name/value pair until the next
 * header. The matching value has its blanks and comment cut, loses its quotes and is cut to the
 * caller's buffer capacity.
 */
#include "probelib/ProbeIni.h"

#include <algorithm>
#include <cstring>

namespace quorix {

namespace {

constexpr std::size_t kMaxLine = 511;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
// Every byte up to and including the space counts, so a carriage return or tab at a line's end is
// trimmed too.
bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Splits the text into the reader's lines.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::string_view rest = text_.substr(pos_);
        std::size_t lf = rest.find('\n');
        // A line longer than 511 characters is split: its first 511 characters form one line and
        // the rest is read as the next, so 600 characters and an LF give lines of 511 and 89.
        if (lf != std::string_view::npos && lf <= kMaxLine) {
            line = rest.substr(0, lf);
            pos_ += lf + 1;
        } else {
            line = rest.substr(0, std::min(rest.size(), kMaxLine));
            pos_ += line.size();
        }
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trimTrailing(std::string_view s) {
    while (!s.empty() && isBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// The name of a section header line, or nothing when the line is not one.
bool sectionName(std::string_view line, std::string_view& name) {
    while (!line.empty() && isBlankOrControl(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() != '[') return false;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    // The name is taken as it stands between the brackets, so "[ a ]" gives " a " and does not
    // match "a".
    name = line.substr(1, close - 1);
    return true;
}

// Cuts a comment that begins outside double quotes.
std::string_view cutComment(std::string_view value) {
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size() && value[i + 1] == '"') {
            ++i;
        } else if (c == '"') {
            // A doubled quote toggles twice, so "" inside a quoted value keeps the quote open.
            quoted = !quoted;
        } else if (!quoted && (c == ';' || c == '#')) {
            return value.substr(0, i);
        }
    }
    return value;
}

std::string unquote(std::string_view value) {
    if (value.empty() || value.front() != '"') return std::string(value);
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size() && value[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (c == '"' && i + 1 < value.size() && value[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (c == '"') {
            // Anything after the closing quote is dropped: "ab"cd gives ab.
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// Mirrors a C buffer of capacity bytes with its terminating zero: capacity 4 turns "hello" into
// "hel", and capacity 0 gives nothing.
std::string limited(std::string_view value, std::size_t capacity) {
    if (capacity == 0) return {};
    return std::string(value.substr(0, std::min(value.size(), capacity - 1)));
}

}  // namespace

std::string readProbeIniValue(std::string_view text, std::string_view section, std::string_view key,
                              std::size_t capacity, std::string_view defaultValue) {
    LineReader reader(text);
    std::string_view line;
    bool inSection = false;
    while (reader.next(line)) {
        std::string_view name;
        if (!inSection) {
            // Lines before the wanted header are only checked for being a header; the header line
            // itself is not read as a key.
            inSection = sectionName(line, name) && equalsNoCase(name, section);
            continue;
        }
        std::string_view body = skipBlanks(line);
        // Any later header ends the search, so only the first section with the wanted name is
        // read.
        if (!body.empty() && body.front() == '[') break;
        if (body.empty() || body.front() == ';' || body.front() == '#') continue;
        std::size_t sep = body.find('=');
        if (sep == std::string_view::npos) sep = body.find(':');
        if (sep == std::string_view::npos) continue;
        std::string_view keyName = body.substr(0, sep);
        while (!keyName.empty() && isBlank(keyName.back())) keyName.remove_suffix(1);
        // The first line whose name matches wins.
        if (!equalsNoCase(keyName, key)) continue;
        std::string_view value = trimTrailing(cutComment(skipBlanks(body.substr(sep + 1))));
        return limited(unquote(value), capacity);
    }
    return limited(defaultValue, capacity);
}

}  // namespace quorix
