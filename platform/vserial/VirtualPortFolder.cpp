#include "platform/vserial/VirtualPortFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorix {

namespace {

// A folder is ours when it is a real folder (not a link to one), owned by this
// user and not writable by group or others.
bool checkOwnFolder(const std::filesystem::path& path, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path.string() + " is not a folder";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = path.string() + " belongs to another user";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = path.string() + " is writable by other users";
        return false;
    }
    return true;
}

bool makeOwnFolder(const std::filesystem::path& path, std::string& error) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    return checkOwnFolder(path, error);
}

}  // namespace

std::filesystem::path defaultVirtualPortFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "quorix" / "ports";
    return std::filesystem::path("/tmp") / ("quorix-" + std::to_string(::getuid())) / "ports";
}

bool prepareVirtualPortFolder(const std::filesystem::path& folder, std::string& error) {
    if (folder.empty() || !folder.is_absolute()) {
        error = "the port folder must be an absolute path";
        return false;
    }
    // The parent of "ports" is ours too ("quorix" or "quorix-<uid>"); anything
    // above it (the runtime folder, /tmp) belongs to the system.
    const auto parent = folder.parent_path();
    if (parent != folder.root_path() && !std::filesystem::is_directory(parent.parent_path())) {
        error = parent.parent_path().string() + " does not exist";
        return false;
    }
    if (parent != folder.root_path() && !makeOwnFolder(parent, error)) return false;
    return makeOwnFolder(folder, error);
}

}  // namespace quorix
