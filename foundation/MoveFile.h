#pragma once

#include <string>

namespace quorix {

// Moves (renames) a file without ever replacing an existing target, as the
// original platform's move does: POSIX rename() would silently overwrite.
// Falls back to a link-and-unlink when the file system lacks the atomic
// no-replace rename. False when the target exists or the move fails.
bool moveFileNoReplace(const std::string& from, const std::string& to);

}  // namespace quorix
