/*
 * Maps Windows-style paths onto the Linux file system, matching each name against its folder
 * without regard to case. resolve and resolveInside split the path on both kinds of slash and pass
 * the names to resolveNames. It appends one name at a time, asking findEntryIgnoringCase for the
 * spelling on disk and keeping the given spelling when none is found. A depth floor limits how far
 * ".." may climb above the base.
 */
#include "foundation/PathResolver.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "foundation/CodePage.h"

namespace quorix {
namespace {

char32_t foldCase(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Latin-1 capitals fold by the same +32 as ASCII; U+00D7 is skipped because it is the
    // multiplication sign, not a letter.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    return cp;
}

std::vector<std::string> splitNames(std::string_view path) {
    std::vector<std::string> names;
    std::string current;
    for (const char c : path) {
        // Empty names from doubled or trailing separators are dropped, so "a//b\c\" gives a, b, c.
        if (c == '/' || c == '\\') {
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

bool namesDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

bool isUncPath(std::string_view path) {
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

std::optional<std::string> resolveNames(std::string folder, const std::vector<std::string>& names,
                                        std::size_t floor) {
    // `floor` is the number of levels below which ".." must not go.
    std::size_t depth = floor;
    std::string result = std::move(folder);
    std::vector<std::size_t> marks;  // result length before each appended name
    for (const std::string& name : names) {
        if (name == ".") continue;
        if (name == "..") {
            if (marks.empty()) {
                // Example: base "/data/x/" has floor 2. ".." finds the "/" before "x/" and cuts to
                // "/data/", leaving one more level to climb. With floor 0 the path is refused.
                if (depth == 0) return std::nullopt;
                // Above the base: leave the base's own spelling alone.
                const std::size_t slash =
                    result.find_last_of('/', result.size() >= 2 ? result.size() - 2 : 0);
                if (slash == std::string::npos) return std::nullopt;
                result.resize(slash + 1);
                --depth;
            } else {
                // Going up over a name appended here restores the length recorded before it.
                result.resize(marks.back());
                marks.pop_back();
            }
            continue;
        }
        marks.push_back(result.size());
        // Each name is looked up in the folder built so far. Once a name is missing, it and every
        // name below it keep their given spelling, as nothing can match inside it.
        const auto found = PathResolver::findEntryIgnoringCase(result, name);
        result += found ? *found : name;
        result += '/';
    }
    // The "/" added after each name is dropped at the end, but a bare "/" stays.
    if (!names.empty() && result.size() > 1) result.pop_back();
    return result;
}

}  // namespace

// An empty text becomes "/".
std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool PathResolver::sameNameIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (foldCase(decodeUtf8(a, i)) != foldCase(decodeUtf8(b, j))) return false;
    return i == a.size() && j == b.size();
}

std::optional<std::string> PathResolver::findEntryIgnoringCase(const std::string& folder,
                                                               std::string_view name) {
    std::error_code ignored;
    return findEntryIgnoringCase(folder, name, ignored);
}

std::optional<std::string> PathResolver::findEntryIgnoringCase(const std::string& folder,
                                                               std::string_view name,
                                                               std::error_code& error) {
    error.clear();
    // Not there, as opposed to not searchable.
    const auto absent = [](int err) { return err == ENOENT || err == ENOTDIR; };
    const std::string dirName = folder.empty() ? "." : folder;
    struct stat st {};
    // The exact spelling is tried first, so it wins and no listing is needed. lstat does not
    // follow a final symbolic link, so a dangling link still counts as present.
    if (::lstat((withTrailingSlash(dirName) + std::string(name)).c_str(), &st) == 0) return std::string(name);
    if (!absent(errno)) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    DIR* dir = ::opendir(dirName.c_str());
    if (!dir) {
        if (!absent(errno)) error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    std::vector<std::string> matches;
    // readdir returns null both at the end and on failure, so errno is cleared first to tell them
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        if (sameNameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
    // The end of the folder leaves errno as it was; a read that failed set it.
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) {
        error.assign(listError, std::generic_category());
        return std::nullopt;
    }
    if (matches.empty()) return std::nullopt;
    // Two entries that differ only in case: take the same one every time.
    return *std::min_element(matches.begin(), matches.end());
}

std::optional<std::string> PathResolver::resolve(std::string_view base, std::string_view path) {
    // This is checked first because a "\\server" path also begins with a backslash and would
    // otherwise count as absolute.
    if (isUncPath(path) || namesDrive(path)) return std::nullopt;
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    const std::string folder = absolute ? std::string("/") : withTrailingSlash(std::string(base));
    // A relative path may climb back through every name of the base, up to "/". An absolute one
    // starts at the root with nothing above it.
    const std::size_t depth = absolute ? 0 : splitNames(base).size();
    return resolveNames(folder, splitNames(path), depth);
}

std::optional<std::string> PathResolver::resolveInside(std::string_view base, std::string_view path) {
    // A network path begins with "\" and is refused here too. Floor 0 refuses any ".." that would
    // leave base.
    if (namesDrive(path) || (!path.empty() && (path[0] == '/' || path[0] == '\\'))) return std::nullopt;
    return resolveNames(withTrailingSlash(std::string(base)), splitNames(path), 0);
}

std::string CaseResolvedPath(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::string(path);
    // Backslashes are part of a Linux name here, not separators.
    if (path.find('\\') != std::string_view::npos) return std::string(path);
    auto resolved = PathResolver::resolve("/", path);
    if (!resolved) return std::string(path);
    if (path.back() == '/') *resolved = withTrailingSlash(std::move(*resolved));
    return *resolved;
}

}  // namespace quorix
