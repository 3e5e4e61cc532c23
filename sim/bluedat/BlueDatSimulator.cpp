/*
 * Loads the simulator library with dlopen and binds each control function listed in
 * QUORIX_BDSIM_FUNCTIONS into the Functions table through dlsym. It also splits the library's call
 * log into lines. The handle stays open for the object's lifetime, so the bound pointers remain
 * usable until the destructor closes it.
 */
#include "sim/bluedat/BlueDatSimulator.h"

#include <dlfcn.h>

#include <sstream>
#include <stdexcept>

namespace quorix::sim {

BlueDatSimulator::BlueDatSimulator(const std::filesystem::path& libraryFile) {
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved reference fails here
    // rather than at its first call.
    handle_ = ::dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        throw std::runtime_error(why ? why : "cannot load " + libraryFile.string());
    }
// Expands once per control function: looks the symbol up by its own name and casts it to the
// matching typedef. The first missing one closes the handle before throwing, because a constructor
// that throws never runs the destructor.
#define QUORIX_BDSIM_BIND(name)                                           \
    f_.name = reinterpret_cast<name##_t>(::dlsym(handle_, #name));        \
    if (!f_.name) {                                                       \
        ::dlclose(handle_);                                               \
        throw std::runtime_error(libraryFile.string() + " lacks " #name); \
    }
    QUORIX_BDSIM_FUNCTIONS(QUORIX_BDSIM_BIND)
#undef QUORIX_BDSIM_BIND
}

BlueDatSimulator::~BlueDatSimulator() {
    if (handle_) ::dlclose(handle_);
}

std::vector<std::string> BlueDatSimulator::Calls() const {
    // A null buffer asks only for the length of the whole text. The second call then has room for
    // the text plus its terminator; a log holding "GetSearchMode()" and its newline has length 16
    // and needs 17 bytes.
    const int length = f_.BDSim_CallLog(nullptr, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    f_.BDSim_CallLog(text.data(), length + 1);
    // Drops the terminator so the stream sees only the text; getline yields no empty entry after
    // the final newline.
    text.resize(static_cast<std::size_t>(length));
    std::vector<std::string> calls;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

}  // namespace quorix::sim
