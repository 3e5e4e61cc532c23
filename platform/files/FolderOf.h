#pragma once

// The folder part of a path, by Linux separators only. Header-only, so the
// helper programs' 32-bit builds use it as it is.

#include <string>

namespace quorix {

// What comes before the last "/" ("/" for a file in the root), or
// `otherwise` when the path names no folder (a bare name, or one written
// with another platform's separators).
inline std::string folderOf(const std::string& path, const std::string& otherwise) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return otherwise;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folder to open for `path`: a bare name lies in the current one (".").
inline std::string folderOf(const std::string& path) {
    return folderOf(path, ".");
}

}  // namespace quorix
