/*
 * Keeps an INI file in memory as an ordered list of sections, each holding an ordered list of
 * keys, and moves that list to and from disk. Loading reads the whole file and tries UTF-16LE
 * first, falling back to encoding detection; parseLines then appends the sections it finds. Reads
 * and writes look names up through findSection and Find, which take the first name that matches
 * under ASCII case folding. The write and delete methods set FChanged, and FlushBuffer writes only
 * while it is set. Integers are stored as text, so a value that does not parse reads back as the
 * caller's default.
 */
#include "foundation/NewIniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/Trim.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FolderOf.h"

namespace quorix {
namespace {

// CR, LF and CR LF each end a line. Two breaks in a row yield an empty line between them, so blank
// lines keep their place.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // A final line break ends the last line; it does not open an empty one.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::span<const unsigned char> asBytes(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Second reading of a file that gave one line as UTF-16LE: the byte-order
// mark decides. Without one, a file that is well-formed UTF-8 is taken as
// UTF-8 (a file written by hand in an editor of today); a text in the ANSI
// code page with a letter above 0x7F is almost never well-formed UTF-8, so
// anything else is taken in the ANSI code page. Pure ASCII reads the same
// either way.
std::string decodeDetected(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (startsWith(bytes, "\xFF\xFE")) return utf16leToUtf8(asBytes(bytes.substr(2)));
    if (startsWith(bytes, "\xFE\xFF")) return utf16beToUtf8(asBytes(bytes.substr(2)));
    // A file with a BOM has already been decided above; only text without one reaches the UTF-8
    // validity test.
    if (isValidUtf8(bytes)) return std::string(bytes);
    return ansiToUtf8(bytes);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

// Examples: "$FFFFFFFF" gives -1 and "-$10" gives -16. "4294967295" passes the digit loop but
// exceeds INT32_MAX, so it is refused. "-$80000000" is refused because negating INT32_MIN leaves
// the range.
bool parseIniInteger(std::string_view text, std::int32_t& value) {
    text = TNewIniFile::TrimIdent(text);
    bool negative = false;
    std::string_view digits = text;
    bool hex = false;
    // The size test sends a bare "0x" down the decimal path, where the "x" fails. A sign is
    // accepted only before "$", never before "0x".
    if (text.size() > 2 && (startsWith(text, "0x") || startsWith(text, "0X"))) {
        hex = true;
        digits = text.substr(2);
    } else {
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        if (!digits.empty() && digits.front() == '$') {
            hex = true;
            digits.remove_prefix(1);
        }
    }
    if (digits.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : digits) {
        if (hex ? !isHexDigit(c) : !(c >= '0' && c <= '9')) return false;
        // hexValue serves decimal digits too, since '0'..'9' map the same in both bases.
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(hexValue(c));
        // The check after every digit keeps v far below the 64-bit limit, however many digits
        // follow.
        if (v > 0xFFFFFFFFull) return false;
    }
    std::int64_t signedValue;
    if (hex) {
        // Hexadecimal spells the 32 bits, so $FFFFFFFF is -1.
        signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        if (negative) signedValue = -signedValue;
        if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
    } else {
        signedValue = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
        if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
    }
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// When stat fails, the object starts out changed, so the first flush creates the file even if no
// key was ever written.
TNewIniFile::TNewIniFile(std::string fileName) : FFileName(std::move(fileName)) {
    struct stat st {};
    if (::stat(FFileName.c_str(), &st) == 0) {
        FChanged = false;
        LoadFromStream(FFileName);
    } else {
        FChanged = true;
    }
}

TNewIniFile::~TNewIniFile() {
    // A destructor cannot report; FlushBuffer has logged the failure. Callers
    // that must know call FlushBuffer() themselves first.
    FlushBuffer();
}

// Bytes of 0x80 and above compare exactly, so non-ASCII letters in UTF-8 names match only in the
// same case.
bool TNewIniFile::SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view TNewIniFile::TrimIdent(std::string_view s) {
    return TrimControlsAndSpaces(s);
}

TIniSection* TNewIniFile::findSection(std::string_view section) {
    for (auto& s : FSectionList)
        if (SameName(s.Name, section)) return &s;
    return nullptr;
}

const TIniSection* TNewIniFile::findSection(std::string_view section) const {
    for (const auto& s : FSectionList)
        if (SameName(s.Name, section)) return &s;
    return nullptr;
}

const TIniValue* TNewIniFile::findValue(std::string_view section, std::string_view ident) const {
    const TIniSection* s = findSection(section);
    std::size_t index = 0;
    // The key name is trimmed before the lookup, but the section name is not, because section
    // names are stored as read.
    if (!s || !Find(s->Liste, TrimIdent(ident), index)) return nullptr;
    return &s->Liste[index];
}

bool TNewIniFile::Find(const std::vector<TIniValue>& list, std::string_view ident, std::size_t& index) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameName(list[i].Ident, ident)) {
            index = i;
            return true;
        }
    }
    return false;
}

void TNewIniFile::ClearSectionList(std::vector<TIniValue>& list) {
    list.clear();
}

std::string TNewIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view def) const {
    const TIniValue* v = findValue(section, ident);
    return std::string(v ? std::string_view(v->Value) : def);
}

// Tab and DEL are dropped along with the other control bytes. Bytes of 0x80 and above are kept, so
// UTF-8 letters survive.
std::string TNewIniFile::CleanValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

void TNewIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    // A line break would end the line: the file would hold a line more, and
    // what follows the break would read as a key or section of its own.
    // A section name with "=" reads back as a key of the section before it.
    if (HasLineBreak(section) || HasLineBreak(ident) ||
        section.find_first_of("]=") != std::string_view::npos || ident.find('=') != std::string_view::npos) {
        FrmDiag().AddLog("INI " + FFileName + ": key not written, its name would split the line");
        return;
    }
    std::string kept;
    if (HasLineBreak(value)) {
        kept.reserve(value.size());
        for (const char c : value)
            if (c != '\r' && c != '\n') kept += c;
        FrmDiag().AddLog("INI " + FFileName + ": line breaks dropped from the value of [" +
                         std::string(section) + "] " + std::string(ident));
        // From here on, value views kept, which lives until the function returns.
        value = kept;
    }
    const std::string_view name = TrimIdent(ident);
    // The section name is used untrimmed, so "[ A ]" and "[A]" are different sections. A new
    // section or key is added after all the existing ones.
    TIniSection* s = findSection(section);
    if (!s) {
        FSectionList.push_back(TIniSection{std::string(section), {}});
        s = &FSectionList.back();
    }
    std::size_t index = 0;
    if (Find(s->Liste, name, index))
        s->Liste[index].Value = std::string(value);
    else
        s->Liste.push_back(TIniValue{std::string(name), std::string(value)});
    // The file is marked changed even when the new value equals the old one.
    FChanged = true;
}

std::int32_t TNewIniFile::ReadInteger(std::string_view section, std::string_view ident,
                                      std::int32_t def) const {
    std::int32_t value = 0;
    // A missing key reads as "", which fails to parse, so it yields def just as a malformed value
    // does.
    return parseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

void TNewIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) {
    WriteString(section, ident, std::to_string(value));
}

bool TNewIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
    // Any non-zero integer is true. A value that is not an integer yields def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TNewIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TNewIniFile::ReadSection(std::string_view section, std::vector<std::string>& strings) const {
    strings.clear();
    if (const TIniSection* s = findSection(section))
        for (const auto& v : s->Liste) strings.push_back(v.Ident);
}

bool TNewIniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

std::vector<TIniValue>* TNewIniFile::GetSectionList(std::string_view section) {
    TIniSection* s = findSection(section);
    return s ? &s->Liste : nullptr;
}

// The section header stays and is written back with no keys; EraseSection removes the header as
// well.
void TNewIniFile::ClearSection(std::string_view section) {
    if (TIniSection* s = findSection(section)) {
        ClearSectionList(s->Liste);
        FChanged = true;
    }
}

void TNewIniFile::EraseSection(std::string_view section) {
    // The loop returns right after the erase, so only the first of several sections with the same
    // name goes, and the invalidated iterator is never used.
    for (auto it = FSectionList.begin(); it != FSectionList.end(); ++it) {
        if (SameName(it->Name, section)) {
            FSectionList.erase(it);
            FChanged = true;
            return;
        }
    }
}

void TNewIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    TIniSection* s = findSection(section);
    std::size_t index = 0;
    if (s && Find(s->Liste, TrimIdent(ident), index)) {
        s->Liste.erase(s->Liste.begin() + static_cast<std::ptrdiff_t>(index));
        FChanged = true;
    }
}

void TNewIniFile::LoadFromStream(const std::string& fileName) {
    std::string bytes;
    FileFailure failure;
    if (!readWholeFile(fileName, bytes, failure)) throw IniReadError(failure);
    LoadFromBytes(bytes);
}

void TNewIniFile::LoadFromBytes(std::string_view bytes) {
    std::string_view body = bytes;
    // The BOM is stripped only for the UTF-16 attempt; decodeDetected gets the full bytes. A
    // UTF-16 file that holds a single line also lands there and is decoded again through its BOM.
    if (startsWith(body, "\xFF\xFE")) body.remove_prefix(2);
    std::vector<std::string> lines = splitLines(utf16leToUtf8(asBytes(body)));
    // A file in a single-byte or UTF-8 encoding holds no UTF-16 line break,
    // so it reads as one line and takes this second road.
    if (lines.size() == 1) lines = splitLines(decodeDetected(bytes));
    parseLines(lines);
}

void TNewIniFile::LoadFromTextfile(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    parseLines(lines);
}

// Lines before the first section header are dropped. Inside a section, any line with "=" is a key,
// even if it holds "[". A line with neither "=" nor "[" is skipped. A header's name runs from the
// first "[" to the next "]", or to the end of the line when no "]" follows.
void TNewIniFile::parseLines(const std::vector<std::string>& lines) {
    TIniSection* current = nullptr;
    for (const std::string& line : lines) {
        const std::size_t eq = line.find('=');
        if (current && eq != std::string::npos) {
            current->Liste.push_back(
                TIniValue{std::string(TrimIdent(std::string_view(line).substr(0, eq))), line.substr(eq + 1)});
            continue;
        }
        const std::size_t open = line.find('[');
        if (open == std::string::npos) continue;
        const std::size_t close = line.find(']', open + 1);
        FSectionList.push_back(TIniSection{
            line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1), {}});
        current = &FSectionList.back();
    }
}

// A section "A" with key x=1 becomes "[A]\r\nx=1\r\n" before conversion. Duplicates are written in
// the order they were read.
std::string TNewIniFile::ToFileBytes() const {
    std::string text;
    for (const auto& s : FSectionList) {
        text += '[' + s.Name + "]\r\n";
        for (const auto& v : s.Liste) text += v.Ident + '=' + v.Value + "\r\n";
    }
    return "\xFF\xFE" + utf8ToUtf16le(text);
}

// "/cfg/a.ini" gives "/cfg/a.bak". In "/cfg.d/a" the dot lies before the last slash, so the result
// is "/cfg.d/a.bak".
std::string TNewIniFile::BackupName(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + ".bak";
    return fileName.substr(0, dot) + ".bak";
}

// The steps run in order: check the folder, copy the current file to the backup, then replace the
// file. A failed backup is only logged and does not stop the save. FChanged is cleared only after
// the replace succeeds, so a failed save is retried by the next flush or by the destructor.
bool TNewIniFile::FlushBuffer() {
    if (!FChanged) return true;
    struct stat st {};
    const std::string folder = folderOf(FFileName);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        FLastError = "INI file not written, folder missing: " + FFileName;
        FLastFailure = {FileFailure::Step::NoFolder, FFileName, {}, FLastError};
        FrmDiag().AddLog(FLastError);
        return false;
    }
    // Keep the version being replaced as the backup. The backup is a copy,
    // so the file itself exists at every moment of the save.
    if (::stat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::string previous, error;
        if (!readWholeFile(FFileName, previous, error) ||
            !writeFileAtomically(BackupName(FFileName), previous, error))
            FrmDiag().AddLog("INI backup not refreshed: " + error);
    }
    if (!writeFileAtomically(FFileName, ToFileBytes(), FLastFailure)) {
        FLastError = "INI file not written: " + FLastFailure.text;
        FrmDiag().AddLog(FLastError);
        return false;
    }
    FLastError.clear();
    FLastFailure = {};
    FChanged = false;
    return true;
}

}  // namespace quorix
