/*
 * Holds an INI-like language file as ordered sections of key/value entries, with a case-folded
 * index beside them for lookup. LoadFromBytes decodes the bytes to UTF-8 by their byte-order mark
 * and splits them into lines. Section headers and keys pass through sectionFor and the index, so
 * sections_ keeps the order of first appearance while index_ maps folded names to positions in it.
 * Find and Set use the same folded index, ToBytes writes the sections back in stored order, and
 * Save hands that text to an atomic write. Clear must empty both containers together, since index
 * entries hold positions into sections_.
 */
#include "foundation/language/LanguageFile.h"

#include <span>

#include "foundation/CodePage.h"
#include "platform/files/AtomicFile.h"

namespace quorix {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::span<const unsigned char> asBytes(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Only the three marks are recognised, and a mark is stripped before conversion; anything without
// one, empty input included, goes through the ANSI conversion.
std::string decode(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (startsWith(bytes, "\xFF\xFE")) return utf16leToUtf8(asBytes(bytes.substr(2)));
    if (startsWith(bytes, "\xFE\xFF")) return utf16beToUtf8(asBytes(bytes.substr(2)));
    return ansiToUtf8(bytes);
}

}  // namespace

// Every byte up to and including the space (0x20) is cut, tabs and other control bytes among them;
// bytes of 0x80 and above are kept, so UTF-8 sequences at the ends stay intact.
std::string_view tLanguageFile::Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string tLanguageFile::FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        // ASCII folds directly: 'Q' (0x51) plus 32 gives 'q' (0x71).
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++pos;
            continue;
        }
        char32_t cp = decodeUtf8(text, pos);
        // Latin-1 capitals (without the multiplication sign) fold to small.
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
        // So U+00C9 becomes U+00E9, while code points outside that range are re-encoded unchanged.
        appendUtf8(out, cp);
    }
    return out;
}

bool tLanguageFile::Load(const std::string& fileName, std::string& error) {
    // Clearing first means a failed read leaves the object empty rather than holding the previous
    // file's content.
    Clear();
    std::string bytes;
    if (!readWholeFile(fileName, bytes, error)) return false;
    LoadFromBytes(bytes);
    return true;
}

std::string tLanguageFile::UnescapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only backslash followed by 'n' turns back into a line break; a backslash before any
        // other character, or as the last character, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string tLanguageFile::EscapeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Dropping CR means a value holding CR LF is written as a single "\n" escape.
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

void tLanguageFile::LoadFromBytes(std::string_view bytes) {
    const std::string text = decode(bytes);
    std::string_view rest = text;
    Section* current = nullptr;
    Index* currentIndex = nullptr;
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            rest = {};
        } else {
            // CR, LF or CR LF ends a line, and a CR LF pair is consumed as one break.
            rest.remove_prefix(
                end + ((rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1));
        }
        line = Trim(line);
        // ';' marks a comment only at the start of the trimmed line; one after a value stays part
        // of that value.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // sectionFor also points currentIndex at the section's key map, so the keys that
            // follow go to it; a repeated header reopens the existing section instead of adding a
            // second one.
            current = &sectionFor(Trim(line.substr(1, line.size() - 2)), currentIndex);
            continue;
        }
        if (!current) continue;  // lines before the first section belong to none
        // For a line without '=', eq is npos, so the whole line becomes the key and the value is
        // empty.
        const std::size_t eq = line.find('=');
        const std::string key = UnescapeLineBreaks(Trim(line.substr(0, eq)));
        const std::string value = UnescapeLineBreaks(eq == std::string_view::npos ? std::string_view{}
                                                                                  : Trim(line.substr(eq + 1)));
        // Lines such as "=x" have an empty key and are dropped.
        if (key.empty()) continue;
        // The first of two equal keys is the one found.
        if (currentIndex->keys.emplace(FoldCase(key), current->Entries.size()).second)
            current->Entries.push_back({key, value});
    }
}

// Finds the section by folded name or appends it, keeping the spelling of its first appearance. It
// sets index to that section's Index and returns a reference into sections_, which a later append
// of a new section can invalidate.
tLanguageFile::Section& tLanguageFile::sectionFor(std::string_view name, Index*& index) {
    const std::string folded = FoldCase(name);
    auto it = index_.find(folded);
    if (it == index_.end()) {
        sections_.push_back({std::string(name), {}});
        it = index_.emplace(folded, Index{sections_.size() - 1, {}}).first;
    }
    index = &it->second;
    return sections_[it->second.section];
}

std::optional<std::string> tLanguageFile::Find(std::string_view section, std::string_view key) const {
    const auto s = index_.find(FoldCase(section));
    if (s == index_.end()) return std::nullopt;
    const auto k = s->second.keys.find(FoldCase(key));
    if (k == s->second.keys.end()) return std::nullopt;
    return sections_[s->second.section].Entries[k->second].Value;
}

bool tLanguageFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    Index* index = nullptr;
    Section& s = sectionFor(section, index);
    // emplace inserts only when the folded key is new, so one call both tests for the key and
    // reserves the next entry position; for an existing key the stored key spelling is kept and
    // only the value changes.
    const auto [it, added] = index->keys.emplace(FoldCase(key), s.Entries.size());
    if (added) {
        s.Entries.push_back({std::string(key), std::string(value)});
        return true;
    }
    std::string& held = s.Entries[it->second].Value;
    // false reports that the stored value already matched, so nothing changed.
    if (held == value) return false;
    held = std::string(value);
    return true;
}

void tLanguageFile::Clear() {
    sections_.clear();
    index_.clear();
}

std::string tLanguageFile::ToBytes() const {
    // Each section is followed by a blank line; one section "A" holding x=1 gives the mark, then
    // "[A]\r\n", "x=1\r\n" and "\r\n".
    std::string out = "\xEF\xBB\xBF";
    for (const Section& s : sections_) {
        out += "[" + s.Name + "]\r\n";
        for (const Entry& e : s.Entries) out += EscapeLineBreaks(e.Key) + "=" + EscapeLineBreaks(e.Value) + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool tLanguageFile::Save(const std::string& fileName, std::string& error) const {
    return writeFileAtomically(fileName, ToBytes(), error);
}

}  // namespace quorix
