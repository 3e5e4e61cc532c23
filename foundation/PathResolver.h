#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quorix {

// Turns the Windows-style relative paths that configuration files and
// language lists carry ("DAT\Default.xlt", "LNG\") into Linux paths. Stored
// files were written on a file system that ignores case, so each name is
// looked up case-insensitively in its folder: "DAT" and "dat" are one folder.
// A name that does not exist yet keeps the spelling given, so it is created
// that way.
class PathResolver {
  public:
    // `path` relative to `base` (a folder, with or without trailing "/"), or
    // absolute when it begins with "/" or "\". Backslashes and slashes both
    // separate names; "." is dropped and ".." goes up. Empty when the path
    // names a drive ("C:\...") or a network share ("\\server\..."), which
    // have no meaning here.
    static std::optional<std::string> resolve(std::string_view base, std::string_view path);

    // As resolve(), but only for relative paths that stay inside `base`: for
    // names taken from loaded files, which must not reach outside the data
    // folder.
    static std::optional<std::string> resolveInside(std::string_view base, std::string_view path);

    // The entry of `folder` whose name equals `name` ignoring case (exact
    // spelling preferred); empty when there is none.
    static std::optional<std::string> findEntryIgnoringCase(const std::string& folder, std::string_view name);
    // The same for a caller that must tell "not there" from "could not be
    // looked for": `error` is set when the folder could not be searched (it
    // cannot be listed, a name on the way loops), where the entry may well
    // exist in another spelling; a folder that does not exist has no entry
    // and is no error.
    static std::optional<std::string> findEntryIgnoringCase(const std::string& folder, std::string_view name,
                                                            std::error_code& error);

    // Case-insensitive name equality: ASCII and Latin-1 letters fold.
    static bool sameNameIgnoringCase(std::string_view a, std::string_view b);
};

// An absolute path with each name spelled as the file system has it where
// that name exists (a data folder's "DAT" for a composed "dat/"), so that
// what is shown, stored and opened is the one real file. Relative paths, and
// paths that cannot be resolved, come back as given; a trailing "/" stays.
std::string CaseResolvedPath(std::string_view path);

// Appends "/" unless the text already ends with one.
std::string withTrailingSlash(std::string path);

}  // namespace quorix
