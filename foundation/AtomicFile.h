#pragma once

#include <string>
#include <string_view>

namespace quorix {

// Replaces a file's content so that a crash or a failed write never leaves
// it half-written: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and the temporary file is renamed over the target.
// Returns false with `error` set when any step fails; the target is then
// untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// The temporary name used beside `path` while it is written.
std::string atomicTempName(const std::string& path);

// Reads a whole file. False with `error` set when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace quorix
