#include "tools/serivox/ComDbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/UniqueFd.h"
#include "platform/files/AtomicFile.h"
#include "tools/serivox/ComDbText.h"

namespace quorix::serivox {
namespace {

bool missingRights(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string errnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string readAll(int fd, const std::string& path) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ComDbError("ComDbReadError", errnoText("cannot read " + path, errno));
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

ComDbWrite SetComDbValue(const std::string& path, std::vector<std::uint8_t> bytes) {
    // Opening for writing is the rights check: without it nothing happens.
    UniqueFd db(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (db.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return ComDbWrite::NoDatabase;
        if (missingRights(error)) return ComDbWrite::NoRights;
        if (error == ELOOP) throw ComDbError("ComDbOpenError", path + " is a symbolic link");
        throw ComDbError("ComDbOpenError", errnoText("cannot open " + path, error));
    }
    struct stat st {};
    if (::fstat(db.get(), &st) != 0)
        throw ComDbError("ComDbOpenError", errnoText("cannot open " + path, errno));
    if (!S_ISREG(st.st_mode)) throw ComDbError("ComDbOpenError", path + " is not a file");

    const std::string present = readAll(db.get(), path);
    const std::size_t presentSize = ParseComDbText(trimmed(present)).size();
    if (bytes.size() > presentSize) bytes.resize(presentSize);
    const std::string text = FormatComDbText(bytes);

    // The owner first: succeeds when elevated, so the file stays its
    // owner's; for anybody else the owner is already right or cannot be
    // given. Then the old file's permission bits only: a database is no
    // program, and a set-user-id, set-group-id or sticky bit someone put on
    // the old file is not carried over by an elevated run.
    AtomicWrite how;
    how.temp = AtomicWrite::Temp::Unique;
    how.keptBits = 0777;
    // Owner and mode of the file opened above, never looked up by the name
    // again: a link swapped in meanwhile would lend its target's.
    how.replaced = AtomicWrite::Replaced{st.st_uid, st.st_gid, st.st_mode};
    const AtomicWriteResult written = replaceFileWhole(path, text, how);
    if (written.step == AtomicWriteResult::Step::Create) {
        if (missingRights(written.error)) return ComDbWrite::NoRights;
        throw ComDbError("ComDbWriteError", errnoText("cannot create " + written.temp, written.error));
    }
    if (!written) throw ComDbError("ComDbWriteError", errnoText("cannot write " + path, written.error));
    return ComDbWrite::Written;
}

}  // namespace quorix::serivox
