/*
 * Loads the receiver library from an absolute path with dlopen and binds each function named in
 * QUORIX_BLUEDAT_FUNCTIONS through dlsym. A name that cannot be found is recorded in missing_ and
 * does not fail the load. The object owns the handle and closes it in its destructor, so the bound
 * pointers are usable only while the object lives.
 */
#include "platform/bluedat/BlueDatLibrary.h"

#include <dlfcn.h>

#include <system_error>

namespace quorix {

BlueDatLibrary::~BlueDatLibrary() {
    if (handle_) ::dlclose(handle_);
}

std::filesystem::path BlueDatLibrary::defaultFile(const std::filesystem::path& programFolder) {
    return programFolder / kFileName;
}

std::unique_ptr<BlueDatLibrary> BlueDatLibrary::load(const std::filesystem::path& file, std::string& error) {
    // "libblueDATInterface.so" alone is rejected, while "./libblueDATInterface.so" passes.
    if (file.empty() || !file.has_parent_path()) {
        error = "no folder given for the blue-DAT library \"" + file.string() + "\"";
        return nullptr;
    }
    std::error_code ec;
    // A relative path is resolved against the current working directory.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) {
        error = "cannot resolve " + file.string() + ": " + ec.message();
        return nullptr;
    }
    // RTLD_LOCAL: the library's names never serve another library's lookups.
    void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror can return null, in which case the path itself is reported.
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + absolute.string();
        return nullptr;
    }
    // From here the object owns the handle, so dlclose runs on every later exit.
    std::unique_ptr<BlueDatLibrary> library(new BlueDatLibrary(handle, absolute));
// For GetState this assigns a GetState_t from dlsym, or appends "GetState" to missing_ when the
// symbol is absent.
#define QUORIX_BLUEDAT_BIND(name)                                                  \
    library->functions_.name = reinterpret_cast<name##_t>(::dlsym(handle, #name)); \
    if (!library->functions_.name) library->missing_.emplace_back(#name);
    QUORIX_BLUEDAT_FUNCTIONS(QUORIX_BLUEDAT_BIND)
#undef QUORIX_BLUEDAT_BIND
    return library;
}

}  // namespace quorix
