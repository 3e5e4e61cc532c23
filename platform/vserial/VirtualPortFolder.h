#pragma once

#include <filesystem>
#include <string>

namespace quorix {

// The per-user folder in which virtual COM ports are published as symlinks
// ("COM3" -> /dev/pts/N): $XDG_RUNTIME_DIR/quorix/ports, or
// /tmp/quorix-<uid>/ports when no runtime folder is set. Other programs (and
// the COM port map) find a virtual port there by its COM name.
std::filesystem::path defaultVirtualPortFolder();

// Creates `folder` and its missing parents below the runtime folder with mode
// 0700 and checks that it is a real folder of this user that nobody else may
// write to, so no other user can plant or swap a port link. Returns false and
// a reason in `error` when the folder cannot be used.
bool prepareVirtualPortFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace quorix
