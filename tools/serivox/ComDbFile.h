#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorix::serivox {

// A failure of the database access other than missing rights; `kind` names
// it in the one line the program prints.
class ComDbError : public std::runtime_error {
  public:
    ComDbError(std::string kind, const std::string& message)
        : std::runtime_error(message), kind_(std::move(kind)) {}
    const std::string& kind() const { return kind_; }

  private:
    std::string kind_;
};

enum class ComDbWrite {
    Written,
    NoDatabase,  // the file does not exist: nothing is created
    NoRights,    // the caller may not change it: nothing is written
};

// The database file in the folder Serivox runs in.
inline constexpr const char* kComDbFileName = "ComDB.txt";

// Writes `bytes` as the value of the COM database file `path`, never longer
// than the value already there (extra bytes are dropped). The file is
// replaced whole: a crash leaves the old or the new value, never a part. The
// replaced file keeps its owner and mode. A symbolic link is refused (a
// ComDbError), so an elevated run only ever replaces the file itself.
ComDbWrite SetComDbValue(const std::string& path, std::vector<std::uint8_t> bytes);

}  // namespace quorix::serivox
