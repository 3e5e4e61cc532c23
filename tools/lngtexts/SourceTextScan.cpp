/*
 * Collects the program's texts that begin with "~" from the repository's source folders and tells
 * which of them a language file lacks. Designer forms are searched for their string elements, and
 * the form's name is the block. Code files go through a small scanner that skips comments,
 * character literals and raw strings and joins adjacent string literals; a "Language block:"
 * comment sets the block for every later text in that file. Each text is stored with the key
 * tLanguageEngine::SourceKey gives it, or becomes a problem line when it has no block.
 * MissingTexts then compares the collected texts with one loaded language file.
 */
#include "tools/lngtexts/SourceTextScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/CodePage.h"
#include "foundation/language/LanguageEngine.h"
#include "foundation/language/LanguageFile.h"

namespace quorix::lngtexts {
namespace fs = std::filesystem;
namespace {

// The text needs more than its "~", and a key of just "~" is rejected as well.
bool isSourceText(std::string_view text) {
    // A lone "~" is code looking for the mark, not a text.
    return text.size() > 1 && text.front() == '~' && tLanguageEngine::SourceKey(text) != "~";
}

// Counts the line breaks before `pos`; a position on the third line has two before it, so the
// result is 3.
std::size_t lineAt(std::string_view content, std::size_t pos) {
    return 1 + static_cast<std::size_t>(
                   std::count(content.begin(), content.begin() + static_cast<long>(pos), '\n'));
}

void add(ScanResult& out, const std::string& block, std::string text, const std::string& origin) {
    // The key is taken before `text` is moved into the entry, so it is built from the full text.
    std::string key = tLanguageEngine::SourceKey(text);
    out.texts.push_back({block, std::move(text), std::move(key), origin});
}

// Decodes the five named entities and numeric ones; an unknown entity is copied whole, semicolon
// included, and an "&" with no ";" after it is copied as it stands.
std::string decodeXml(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t semi = s.find(';', i);
        if (semi == std::string_view::npos) {
            out += s[i];
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (!name.empty() && name[0] == '#') {
            // For "&#x41;" the name is "#x41", the digits "41" are read in base 16, and 65 is
            // appended as UTF-8, which gives "A".
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            appendUtf8(out, static_cast<char32_t>(
                                std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10)));
        } else {
            out.append(s.substr(i, semi - i + 1));
        }
        // Moves to the semicolon; the loop's increment then steps past it.
        i = semi;
    }
    return out;
}

std::string attribute(std::string_view tag, std::string_view name) {
    // The leading space keeps "name" from matching inside a longer attribute name such as
    // "objectname".
    const std::string needle = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(needle);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + needle.size();
    const std::size_t end = tag.find('"', start);
    return decodeXml(tag.substr(start, end - start));
}

// The block named in a comment, if it names one.
bool blockInComment(std::string_view comment, std::string& block) {
    static constexpr std::string_view kMarker = "language block:";
    std::string lower(comment);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find(kMarker);
    if (at == std::string::npos) return false;
    std::size_t p = at + kMarker.size();
    while (p < comment.size() && comment[p] == ' ') ++p;
    std::size_t e = p;
    while (e < comment.size() && !std::isspace(static_cast<unsigned char>(comment[e])) && comment[e] != '*')
        ++e;
    // A marker with no name after it leaves `block` as it was.
    if (e == p) return false;
    block = std::string(comment.substr(p, e - p));
    return true;
}

// The C++ escapes a source text may use.
std::string unescape(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash that is the last character is kept as it is.
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            // "\x" reads every hex digit that follows, so "\x41" gives 'A'.
            case 'x': {
                unsigned value = 0;
                while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])))
                    value =
                        value * 16 + static_cast<unsigned>(std::stoi(std::string(1, body[++i]), nullptr, 16));
                out += static_cast<char>(value);
                break;
            }
            default:
                // Up to three octal digits: "\101" gives 65, 'A'.
                if (c >= '0' && c <= '7') {
                    unsigned value = static_cast<unsigned>(c - '0');
                    for (int n = 0; n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
                         ++n)
                        value = value * 8 + static_cast<unsigned>(body[++i] - '0');
                    out += static_cast<char>(value);
                } else {
                    out += c;  // \" \\ \' \?
                }
        }
    }
    return out;
}

// Whether the <string> at `pos` is the text of a plain-text or rich-text
// box (the property it stands in).
bool isMemoText(std::string_view content, std::size_t pos) {
    // The nearest property tag before the string; this is true only when that tag closes before
    // `pos` and its name is "plainText".
    const std::size_t property = content.rfind("<property ", pos);
    if (property == std::string_view::npos) return false;
    const std::size_t end = content.find('>', property);
    if (end == std::string_view::npos || end > pos) return false;
    // Only blanks between the property's tag and its string.
    for (std::size_t i = end + 1; i < pos; ++i)
        if (!std::isspace(static_cast<unsigned char>(content[i]))) return false;
    const std::string name = attribute(content.substr(property, end - property), "name");
    return name == "plainText";
}

// Splits at "\n" and drops one trailing "\r" from each line. "a\r\nb" gives {"a","b"}, a text that
// ends in a line break gives an empty last line, and an empty text gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) return lines;
        start = nl + 1;
    }
}

std::string readFile(const fs::path& path) {
    // Binary mode keeps "\r" bytes, which splitLines and the scanners handle themselves.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

const std::vector<std::string>& ProgramSourceFolders() {
    static const std::vector<std::string> folders{"foundation", "engine", "links", "platform", "ui"};
    return folders;
}

void ScanUiText(std::string_view content, const std::string& origin, ScanResult& out) {
    std::string form;
    // The form's name comes from the first widget tag, which is the top-level object.
    const std::size_t widget = content.find("<widget ");
    if (widget != std::string_view::npos)
        form = attribute(content.substr(widget, content.find('>', widget) - widget), "name");
    std::size_t pos = 0;
    while ((pos = content.find("<string", pos)) != std::string_view::npos) {
        const std::size_t open = content.find('>', pos);
        const std::size_t close = content.find("</string>", open);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        // A "/" just before ">" marks "<string/>", which has no text.
        const bool selfClosed = content[open - 1] == '/';
        if (!selfClosed) {
            const std::string text = decodeXml(content.substr(open + 1, close - open - 1));
            // A text box's text is translated line by line, as the run time
            // asks for it; any other text whole.
            std::vector<std::string> texts{text};
            if (isMemoText(content, pos)) texts = splitLines(text);
            for (std::string& t : texts) {
                if (!isSourceText(t)) continue;
                // Every line of a split text gets the line of its string element.
                const std::string where = origin + ":" + std::to_string(lineAt(content, pos));
                if (form.empty())
                    out.problems.push_back(where + ": source text \"" + t + "\" in a form without a name");
                else
                    add(out, form, std::move(t), where);
            }
        }
        // After an empty element the search goes on from its ">", so the "</string>" found for it,
        // which belongs to a later element, is not skipped.
        pos = selfClosed ? open : close;
    }
}

void ScanCodeText(std::string_view content, const std::string& origin, const std::string& defaultBlock,
                  ScanResult& out) {
    // A block named in a comment stays in force for all later texts of the file, until another
    // comment names a different one.
    std::string block = defaultBlock;
    std::size_t i = 0;
    const std::size_t n = content.size();
    while (i < n) {
        const char c = content[i];
        if (c == '/' && i + 1 < n && content[i + 1] == '/') {
            // find gives npos at the end of the content; min turns that into `n`.
            const std::size_t end = std::min(content.find('\n', i), n);
            blockInComment(content.substr(i, end - i), block);
            i = end;
        } else if (c == '/' && i + 1 < n && content[i + 1] == '*') {
            const std::size_t end = std::min(content.find("*/", i + 2), n);
            blockInComment(content.substr(i, end - i), block);
            i = std::min(end + 2, n);
        } else if (c == '\'') {
            // A character literal; '"' must not open a string.
            ++i;
            while (i < n && content[i] != '\'') i += content[i] == '\\' ? 2 : 1;
            // Steps past the closing quote.
            ++i;
        } else if (c == 'R' && i + 1 < n && content[i + 1] == '"') {
            const std::size_t paren = content.find('(', i);
            // R"x(...)x" gives the end mark ")x\"". Raw strings are skipped whole, so they are
            // never taken as texts.
            const std::string delim = ")" + std::string(content.substr(i + 2, paren - i - 2)) + "\"";
            const std::size_t end = content.find(delim, paren);
            i = end == std::string_view::npos ? n : end + delim.size();
        } else if (c == '"') {
            // Adjacent literals are one text.
            const std::size_t start = i;
            std::string text;
            // Literals separated only by whitespace are joined: "~A" "b" gives "~Ab". A literal
            // also ends at a line break.
            while (i < n && content[i] == '"') {
                std::size_t j = i + 1;
                while (j < n && content[j] != '"' && content[j] != '\n') j += content[j] == '\\' ? 2 : 1;
                text += unescape(content.substr(i + 1, j - i - 1));
                i = j + 1;
                std::size_t k = i;
                while (k < n && std::isspace(static_cast<unsigned char>(content[k]))) ++k;
                // Only when another literal follows does the outer loop go on; otherwise `i` stays
                // just after the closing quote.
                if (k < n && content[k] == '"') i = k;
            }
            if (isSourceText(text)) {
                const std::string where = origin + ":" + std::to_string(lineAt(content, start));
                if (block.empty())
                    out.problems.push_back(where + ": source text \"" + text +
                                           "\" has no language block; name it in a comment above, "
                                           "\"Language block: <form name, MESSAGE or _>\"");
                else
                    add(out, block, std::move(text), where);
            }
        } else {
            ++i;
        }
    }
}

// Folders that are not directories are skipped, and a walk error ends that folder's walk. Files
// are sorted so that the texts come out in the same order on every run.
ScanResult ScanSources(const std::string& root, const std::vector<std::string>& folders) {
    ScanResult out;
    for (const std::string& folder : folders) {
        const fs::path base = fs::path(root) / folder;
        std::error_code ec;
        if (!fs::is_directory(base, ec)) continue;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string ext = path.extension().string();
            // The origin is relative to the root, which keeps the messages short.
            const std::string origin = fs::relative(path, root, ec).string();
            if (ext == ".ui") {
                ScanUiText(readFile(path), origin, out);
            } else if (ext == ".cpp" || ext == ".h") {
                // The data module translates its texts in block "_".
                ScanCodeText(readFile(path), origin, folder == "engine" ? "_" : "", out);
            }
        }
    }
    return out;
}

std::vector<SourceText> MissingTexts(const std::vector<SourceText>& texts, const std::string& lngFile,
                                     std::string& error) {
    tLanguageFile file;
    // When the file cannot be loaded, every text counts as missing and `error` holds the reason.
    if (!file.Load(lngFile, error)) return texts;
    std::vector<SourceText> missing;
    std::set<std::pair<std::string, std::string>> seen;
    for (const SourceText& t : texts) {
        // Block and key are compared with case folded, so only the first text of each pair is
        // checked and reported.
        if (!seen.emplace(tLanguageFile::FoldCase(t.block), tLanguageFile::FoldCase(t.key)).second) continue;
        const auto value = file.Find(t.block, t.key);
        // A value of "?" is a line still to be filled in, so it counts as missing.
        if (!value || *value == "?") missing.push_back(t);
    }
    return missing;
}

}  // namespace quorix::lngtexts
