#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bluedat/BlueDatApi.h"

namespace quorix {

// The functions of the loaded receiver library. A function the file lacks
// stays null: the caller treats it as unavailable and goes on with the rest.
struct BlueDatFunctions {
#define QUORIX_BLUEDAT_FIELD(name) name##_t name = nullptr;
    QUORIX_BLUEDAT_FUNCTIONS(QUORIX_BLUEDAT_FIELD)
#undef QUORIX_BLUEDAT_FIELD
};

// The blue-DAT receiver library, loaded at run time and bound by name. The
// library is optional: a missing file leaves the program without blue-DAT,
// a missing function leaves only that function unavailable.
class BlueDatLibrary {
  public:
    // The file name looked for in the program folder.
    static constexpr const char* kFileName = "libblueDATInterface.so";

    ~BlueDatLibrary();
    BlueDatLibrary(const BlueDatLibrary&) = delete;
    BlueDatLibrary& operator=(const BlueDatLibrary&) = delete;

    // <programFolder>/libblueDATInterface.so
    static std::filesystem::path defaultFile(const std::filesystem::path& programFolder);

    // Loads `file` and binds every function it has. Only a path naming the
    // file is accepted, never a bare name: a bare name would make the dynamic
    // loader search LD_LIBRARY_PATH and the system folders, so whoever
    // controls those would choose the code that runs. Returns nothing (and
    // says why in `error`) when the file cannot be loaded.
    static std::unique_ptr<BlueDatLibrary> load(const std::filesystem::path& file, std::string& error);

    const BlueDatFunctions& functions() const { return functions_; }
    // The names of the functions the file lacks, in binding order.
    const std::vector<std::string>& missing() const { return missing_; }
    const std::filesystem::path& file() const { return file_; }

  private:
    BlueDatLibrary(void* handle, std::filesystem::path file) : handle_(handle), file_(std::move(file)) {}

    void* handle_;
    std::filesystem::path file_;
    BlueDatFunctions functions_;
    std::vector<std::string> missing_;
};

}  // namespace quorix
