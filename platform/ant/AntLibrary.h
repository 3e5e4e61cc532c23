#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ant/AntApi.h"

namespace quorix {

// The functions of one loaded ANT stick library.
struct AntFunctions {
#define QUORIX_ANT_FIELD(name) name##_t name = nullptr;
    QUORIX_ANT_FUNCTIONS(QUORIX_ANT_FIELD)
#undef QUORIX_ANT_FIELD
};

// One loaded copy of the ANT stick library, bound by name. The library is
// optional: when the file or one of its functions is missing, load() returns
// nothing and says why, and the program runs on without ANT.
class AntLibrary {
  public:
    static constexpr int kMaxSticks = 4;

    ~AntLibrary();
    AntLibrary(const AntLibrary&) = delete;
    AntLibrary& operator=(const AntLibrary&) = delete;

    // The file of stick n in folder: libquorix_ant.so for stick 0,
    // libquorix_antN.so for sticks 1 to 3.
    static std::filesystem::path stickFile(const std::filesystem::path& folder, int stick);

    // Loads a library file with its own symbols (RTLD_LOCAL).
    static std::unique_ptr<AntLibrary> load(const std::filesystem::path& file, std::string& error);

    // Loads the copy for one stick. The dynamic loader hands out a library
    // only once per file, so every stick needs a file of its own; a missing
    // copy is made from the stick 0 file first (never overwriting one).
    static std::unique_ptr<AntLibrary> loadForStick(const std::filesystem::path& folder, int stick,
                                                    std::string& error);

    // The number of sticks, 0 when the library cannot be loaded.
    static unsigned deviceCount(const std::filesystem::path& folder);

    const AntFunctions& functions() const { return functions_; }
    const std::filesystem::path& file() const { return file_; }
    void* handle() const { return handle_; }

  private:
    AntLibrary(void* handle, std::filesystem::path file) : handle_(handle), file_(std::move(file)) {}

    void* handle_;
    std::filesystem::path file_;
    AntFunctions functions_;
};

}  // namespace quorix
