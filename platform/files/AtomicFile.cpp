#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/FolderOf.h"

namespace quorix {
namespace {

// The failure of one step on `file`; the English text says the step, the
// file and the system's error text.
FileFailure failed(FileFailure::Step step, const std::string& file, int error) {
    static constexpr const char* kEnglish[] = {"",
                                               "cannot create",
                                               "cannot write",
                                               "cannot flush",
                                               "cannot close",
                                               "cannot replace",
                                               "cannot open",
                                               "cannot read",
                                               "no folder for"};
    FileFailure f{step, file, std::strerror(error), {}};
    f.text = std::string(kEnglish[static_cast<std::size_t>(step)]) + " " + file + ": " + f.systemText;
    return f;
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file, opened for writing; -1 with errno set.
int createTemp(const std::string& path, AtomicWrite::Temp kind, std::string& temp) {
    if (kind == AtomicWrite::Temp::Unique) {
        temp = folderOf(path) + "/." + baseNameOf(path) + ".XXXXXX";
        return ::mkstemp(temp.data());
    }
    temp = atomicTempName(path);
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Mode and owner as `how` asks; 0 or the error number of a mode that was
// asked for and could not be set.
int applyModeAndOwner(int fd, const std::string& path, const AtomicWrite& how) {
    struct stat old {};
    bool replaces = false;
    if (how.replaced) {
        old.st_uid = how.replaced->uid;
        old.st_gid = how.replaced->gid;
        old.st_mode = how.replaced->mode;
        replaces = true;
    } else {
        replaces = (!how.mode || how.keepOwner) && ::stat(path.c_str(), &old) == 0;
    }
    // The owner first: changing it may clear the set-id bits the mode then
    // puts back. Only possible for root or the owner keeping its group; the
    // mode matters more, so a failure here is not an error.
    if (replaces && how.keepOwner) {
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    if (how.mode) return ::fchmod(fd, *how.mode) == 0 ? 0 : errno;
    if (replaces) ::fchmod(fd, old.st_mode & how.keptBits);
    return 0;
}

int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

std::string atomicTempName(const std::string& path) {
    return path + ".tmp~";
}

AtomicWriteResult replaceFileWhole(const std::string& path, std::string_view bytes, const AtomicWrite& how) {
    using Step = AtomicWriteResult::Step;
    AtomicWriteResult result;
    const int fd = createTemp(path, how.temp, result.temp);
    if (fd < 0) {
        result.error = errno;
        result.step = Step::Create;
        return result;
    }
    const auto fail = [&result](Step step, int error) {
        if (error == 0 || result.error != 0) return;
        result.step = step;
        result.error = error;
    };
    if (const int error = applyModeAndOwner(fd, path, how); error != 0) fail(Step::Create, error);
    if (result) fail(Step::Write, writeAll(fd, bytes));
    if (result && ::fsync(fd) != 0) fail(Step::Flush, errno);
    if (::close(fd) != 0) fail(Step::Close, errno);
    if (result && ::rename(result.temp.c_str(), path.c_str()) != 0) fail(Step::Replace, errno);
    if (!result) {
        ::unlink(result.temp.c_str());
        return result;
    }
    // Make the rename itself durable; a failure here leaves a complete file.
    if (const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return result;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, FileFailure& failure) {
    // New files get the umask's choice; a replaced file keeps its mode, so a
    // group-writable file in a shared folder stays writable for the group.
    const AtomicWriteResult result = replaceFileWhole(path, bytes, AtomicWrite{});
    if (result) return true;
    // By step: what failed. The file named is the one asked for, which the
    // operator knows, also where the step failed on the temporary file
    // beside it.
    using Step = FileFailure::Step;
    static constexpr Step kStep[] = {Step::None,  Step::Create, Step::Write,
                                     Step::Flush, Step::Close,  Step::Replace};
    const auto step = static_cast<std::size_t>(result.step);
    failure = failed(kStep[step], path, result.error);
    return false;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    FileFailure failure;
    if (writeFileAtomically(path, bytes, failure)) return true;
    error = failure.text;
    return false;
}

bool readWholeFile(const std::string& path, std::string& bytes, FileFailure& failure) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure = failed(FileFailure::Step::Open, path, errno);
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = failed(FileFailure::Step::Read, path, errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    FileFailure failure;
    if (readWholeFile(path, bytes, failure)) return true;
    error = failure.text;
    return false;
}

}  // namespace quorix
