#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorix {

// A language file or the change file in memory: sections of "key=value"
// lines ("\n" in a key or value is a line break). Reading trims keys and
// values at the "=", skips lines that begin
// with ";" and decides the encoding by the byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE), without one by the program's ANSI code page. Sections and keys
// are found without regard to case (ASCII and Latin-1 letters); the first of
// two equal keys wins. Text is UTF-8 in memory.
class tLanguageFile {
  public:
    // Replaces the content by the file's; false (content empty, `error` set)
    // when the file cannot be read.
    bool Load(const std::string& fileName, std::string& error);
    void LoadFromBytes(std::string_view bytes);

    // The value of a key, as read (trimmed); nothing when there is none.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Sets a key (its first occurrence), appending section or key as needed;
    // false when the key held that value already.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    void Clear();
    bool Empty() const { return sections_.empty(); }

    struct Entry {
        std::string Key;
        std::string Value;
    };
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
    };
    const std::vector<Section>& Sections() const { return sections_; }

    // UTF-8 with byte-order mark and CR LF, the form the change file is written in.
    std::string ToBytes() const;
    // Writes ToBytes() atomically; false with `error` set on failure.
    bool Save(const std::string& fileName, std::string& error) const;

    // The name comparison of these files: ASCII and Latin-1 letters fold.
    static std::string FoldCase(std::string_view text);
    // A line break inside a key or value stands as "\n" in the file (texts
    // of labels with several lines); a CR is dropped.
    static std::string EscapeLineBreaks(std::string_view text);
    static std::string UnescapeLineBreaks(std::string_view text);
    // Blanks and control characters off both ends.
    static std::string_view Trim(std::string_view text);

  private:
    struct Index {
        std::size_t section;
        std::unordered_map<std::string, std::size_t> keys;  // folded key -> entry index
    };
    Section& sectionFor(std::string_view name, Index*& index);

    std::vector<Section> sections_;
    std::unordered_map<std::string, Index> index_;  // folded section name
};

}  // namespace quorix
