#pragma once

#include <string>

namespace quorix {

// Copies a file; an existing `dest` is replaced only when `overwrite` is set.
// False when the source is missing, the target exists (without overwrite)
// or the copy fails.
bool CopyOneFile(const std::string& source, const std::string& dest, bool overwrite);

}  // namespace quorix
