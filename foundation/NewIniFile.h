#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/AtomicFile.h"

namespace quorix {

// One key of a section: the name trimmed, the value exactly as it stood
// behind the first "=" (blanks kept).
struct TIniValue {
    std::string Ident;
    std::string Value;
};

// One section; its name is kept as read (not trimmed).
struct TIniSection {
    std::string Name;
    std::vector<TIniValue> Liste;
};

// Raised by the constructor when an existing file cannot be read; what()
// is the English reason, failure() the same in pieces.
class IniReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    explicit IniReadError(FileFailure failure)
        : std::runtime_error(failure.text), failure_(std::move(failure)) {}
    const FileFailure& failure() const { return failure_; }

  private:
    FileFailure failure_;
};

// The whole INI file in memory. Lookups compare names with ASCII-only case
// folding; duplicate sections and keys from the file are kept and written
// back, and every operation acts on the first match. Text is UTF-8 in memory;
// the file is written as UTF-16LE with byte-order mark and CR LF, which is
// what the stored files of the original platform hold.
//
// Every stored line stays one line: WriteString drops CR and LF from a
// value (logged), and refuses (logged, nothing written) a section name with
// a line break, "]" or "=" and a key name with a line break or "=", which
// could not be read back under their names. Nothing is escaped, so the files stay
// plain text that other programs and older versions read as before.
//
// The file is written by FlushBuffer() when something changed (or the file
// did not exist), and by the destructor. Writing replaces the file atomically
// and keeps the previous version as "<name>.bak"; a write that fails leaves
// the object changed and the file as it was.
class TNewIniFile {
  public:
    // Loads the file when it exists; throws IniReadError when it exists and
    // cannot be read. A missing file is created when the object is flushed.
    explicit TNewIniFile(std::string fileName);
    virtual ~TNewIniFile();

    TNewIniFile(const TNewIniFile&) = delete;
    TNewIniFile& operator=(const TNewIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    bool Changed() const { return FChanged; }
    const std::vector<TIniSection>& Sections() const { return FSectionList; }

    std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t def) const;
    void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
    bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // Fills `strings` with the key names of the section (empty when missing).
    void ReadSection(std::string_view section, std::vector<std::string>& strings) const;
    bool SectionExists(std::string_view section) const;
    // The key list of the first matching section itself, for walking and
    // editing in place; nullptr when absent. Editing through it does not mark
    // the file changed.
    std::vector<TIniValue>* GetSectionList(std::string_view section);
    void ClearSection(std::string_view section);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);

    static bool Find(const std::vector<TIniValue>& list, std::string_view ident, std::size_t& index);
    static void ClearSectionList(std::vector<TIniValue>& list);

    // Loads a file and appends its sections; throws IniReadError when the
    // file cannot be read.
    void LoadFromStream(const std::string& fileName);
    // The same line rules on an open text stream of UTF-8 lines.
    void LoadFromTextfile(std::istream& in);
    // Appends the sections of file bytes (encoding detected as for a file).
    void LoadFromBytes(std::string_view bytes);

    // Writes the file when it changed. True when nothing needed writing or
    // the write succeeded; false (object still changed, failure logged and
    // kept in LastError()) when the folder is missing or the write failed.
    bool FlushBuffer();
    bool UpdateFile() { return FlushBuffer(); }
    // Forgets the changes not yet written, so neither FlushBuffer nor the
    // destructor writes: for a file that must only be read.
    void DiscardChanges() { FChanged = false; }
    // The English reason, for the log.
    const std::string& LastError() const { return FLastError; }
    // The same in pieces, for the operator's text.
    const FileFailure& LastFailure() const { return FLastFailure; }

    // The exact bytes FlushBuffer writes (UTF-16LE, BOM, CR LF).
    std::string ToFileBytes() const;
    // "<name without extension>.bak".
    static std::string BackupName(const std::string& fileName);

    // Outside input (a peer's id, a cable's text) made fit for a value:
    // control characters dropped, everything else kept.
    static std::string CleanValue(std::string_view value);

    // Name comparison of this class: ASCII letters fold, nothing else does.
    static bool SameName(std::string_view a, std::string_view b);
    // Trims blanks and control characters at both ends.
    static std::string_view TrimIdent(std::string_view s);

  protected:
    TIniSection* findSection(std::string_view section);
    const TIniSection* findSection(std::string_view section) const;
    const TIniValue* findValue(std::string_view section, std::string_view ident) const;

  private:
    void parseLines(const std::vector<std::string>& lines);

    std::string FFileName;
    bool FChanged = false;
    std::vector<TIniSection> FSectionList;
    std::string FLastError;
    FileFailure FLastFailure;
};

// Reads a 32-bit integer the way the INI class does: trimmed; "0x"/"0X" or
// "$" mark hexadecimal (up to 32 bits, taken as two's complement); otherwise
// an optional sign and decimal digits in range. False for anything else.
bool parseIniInteger(std::string_view text, std::int32_t& value);

}  // namespace quorix
