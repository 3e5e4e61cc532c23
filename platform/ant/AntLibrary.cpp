/*
 * Loads the ANT stick library and binds every exported function by name through dlopen and dlsym.
 * Each stick needs its own file, so loadForStick first creates a missing per-stick copy from the
 * stick 0 file. The copy is written under a temporary name and hard-linked into place, which never
 * replaces an existing file. An AntLibrary owns its dlopen handle and closes it when destroyed.
 */
#include "platform/ant/AntLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quorix {
namespace {

// Copies source to target without ever replacing an existing target and
// without showing a half-written file under the target name: the copy is
// written under a temporary name and linked into place.
bool copyWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string& error) {
    std::filesystem::path temp = target;
    // The process id in the temporary name keeps two processes that copy at once from writing the
    // same file.
    temp += ".tmp." + std::to_string(::getpid());
    std::error_code ec;
    // Overwriting only touches the temporary name, for example one left over from an earlier run
    // with the same process id.
    std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + source.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    // link fails with EEXIST instead of replacing a target that already exists.
    const int rc = ::link(temp.c_str(), target.c_str());
    // errno is saved before remove can change it.
    const int linkErrno = errno;
    std::filesystem::remove(temp, ec);
    // An existing target counts as success, and that file is used as it is.
    if (rc != 0 && linkErrno != EEXIST) {
        error = "cannot create " + target.string() + ": " + std::strerror(linkErrno);
        return false;
    }
    return true;
}

}  // namespace

AntLibrary::~AntLibrary() {
    if (handle_) ::dlclose(handle_);
}

std::filesystem::path AntLibrary::stickFile(const std::filesystem::path& folder, int stick) {
    // Stick 2 in folder gives folder/libquorix_ant2.so.
    return folder /
           (stick == 0 ? std::string("libquorix_ant.so") : "libquorix_ant" + std::to_string(stick) + ".so");
}

std::unique_ptr<AntLibrary> AntLibrary::load(const std::filesystem::path& file, std::string& error) {
    // RTLD_LOCAL keeps one copy's symbols from serving another's lookups.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + file.string();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. If a binding then fails, the
    // unique_ptr destroys the object, which closes the handle.
    std::unique_ptr<AntLibrary> library(new AntLibrary(handle, file));
// Each function named in QUORIX_ANT_FUNCTIONS is looked up. The first missing one ends the load
// with an error that names it.
#define QUORIX_ANT_BIND(name)                                                      \
    library->functions_.name = reinterpret_cast<name##_t>(::dlsym(handle, #name)); \
    if (!library->functions_.name) {                                               \
        error = file.string() + " lacks " #name;                                   \
        return nullptr;                                                            \
    }
    QUORIX_ANT_FUNCTIONS(QUORIX_ANT_BIND)
#undef QUORIX_ANT_BIND
    return library;
}

std::unique_ptr<AntLibrary> AntLibrary::loadForStick(const std::filesystem::path& folder, int stick,
                                                     std::string& error) {
    if (stick < 0 || stick >= kMaxSticks) {
        error = "stick number " + std::to_string(stick) + " out of range";
        return nullptr;
    }
    const auto file = stickFile(folder, stick);
    std::error_code ec;
    // Stick 0 is never copied. A missing file for it is reported by load.
    if (stick > 0 && !std::filesystem::exists(file, ec)) {
        const auto base = stickFile(folder, 0);
        if (!std::filesystem::exists(base, ec)) {
            error = base.string() + " is missing";
            return nullptr;
        }
        if (!copyWithoutOverwrite(base, file, error)) return nullptr;
    }
    return load(file, error);
}

unsigned AntLibrary::deviceCount(const std::filesystem::path& folder) {
    std::string error;
    const auto library = load(stickFile(folder, 0), error);
    // The library loaded here is unloaded again when the function returns.
    return library ? library->functions().ANT_GetNumDevices() : 0;
}

}  // namespace quorix
