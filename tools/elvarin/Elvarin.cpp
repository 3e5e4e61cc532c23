#include "tools/elvarin/Elvarin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/UniqueFd.h"

namespace quorix::elvarin {
namespace {

bool endsWithIgnoringCase(const std::string& name, std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = name[name.size() - suffix.size() + i];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string FindSetupProgram(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (endsWithIgnoringCase(name, kSetupExtension) && !entry.is_directory(ec)) names.push_back(name);
    }
    if (names.empty()) return {};
    return *std::min_element(names.begin(), names.end());
}

std::string TempFolder(const std::optional<std::string>& tempVar) {
    // Without the variable the copy would go to the root folder: /tmp is
    // the temporary folder every user can write.
    if (!tempVar || tempVar->empty()) return "/tmp";
    return *tempVar;
}

std::vector<std::string> HandedOnArguments(const std::vector<std::string>& args) {
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += args[i];
    }
    std::vector<std::string> split;
    std::size_t pos = 0;
    while (pos < joined.size()) {
        const std::size_t start = joined.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        const std::size_t end = joined.find_first_of(" \t", start);
        split.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? joined.size() : end;
    }
    return split;
}

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates `target` as a new file of this user's own, readable by this user
// only: never through a link, never a file that is there already. Its
// descriptor, or -1 with the reason in `error`.
int createOwnFile(const std::string& target, std::optional<std::string>& error) {
    UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        error = "cannot create \"" + target + "\": " + errnoText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1) {
        ::unlink(target.c_str());
        error = "\"" + target + "\" is not a file of this user's own";
        return -1;
    }
    return out.release();
}

// Copies `source` into `target`, a file this call creates.
std::optional<std::string> copyIntoNewFile(const std::string& source, const std::string& target) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return "cannot read \"" + source + "\": " + errnoText(errno);
    std::optional<std::string> error;
    UniqueFd out(createOwnFile(target, error));
    if (out.get() < 0) return error;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        int error = 0;
        if (n < 0)
            error = errno;
        else if (n > 0 && !writeAll(out.get(), buffer, static_cast<std::size_t>(n)))
            error = errno ? errno : EIO;
        if (error != 0) {
            ::unlink(target.c_str());
            return "cannot copy \"" + source + "\" to \"" + target + "\": " + errnoText(error);
        }
        if (n == 0) break;
    }
    return std::nullopt;
}

}  // namespace

ParameterFilePlacement PlaceParameterFile(const std::string& source, const std::string& tempDir) {
    // The setup program reads the file with administrator rights: no other
    // user may have put it there or be able to change or swap it. So the
    // folder belongs to this user or to root, and when others may write
    // into it, it keeps their hands off files that are not theirs (sticky).
    struct stat dir {};
    if (::stat(tempDir.c_str(), &dir) != 0)
        return {"cannot use the folder \"" + tempDir + "\": " + errnoText(errno), {}};
    if (!S_ISDIR(dir.st_mode)) return {"\"" + tempDir + "\" is not a folder", {}};
    if (dir.st_uid != ::geteuid() && dir.st_uid != 0)
        return {"the folder \"" + tempDir + "\" belongs to another user", {}};
    if ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (dir.st_mode & S_ISVTX) == 0)
        return {"other users may replace files in the folder \"" + tempDir + "\"", {}};

    // A stale copy must not reach the setup program, whether or not a new
    // one follows. One this user cannot delete was placed by someone else.
    const std::string target = tempDir + "/" + kPlusFile;
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        return {"cannot delete \"" + target + "\": " + errnoText(errno), {}};
    if (::access(source.c_str(), F_OK) != 0) {
        // Left free, the name could be taken by another user while pkexec
        // asks for the password, and the setup program would read that file
        // with administrator rights. An empty file of ours holds it: read as
        // an INI file it gives every key its default, as no file does.
        if ((dir.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {std::nullopt, {}};
        std::optional<std::string> error;
        if (UniqueFd held(createOwnFile(target, error)); held.get() < 0) return {error, {}};
        return {std::nullopt, target};
    }
    return {copyIntoNewFile(source, target), {}};
}

void ReleaseHeldName(const std::string& held) {
    // Only the empty file this run made goes; in a sticky folder nobody
    // else could have replaced it, but a changed file is left as it is.
    struct stat st {};
    if (::lstat(held.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size == 0)
        ::unlink(held.c_str());
}

int ElvarinMain(const std::vector<std::string>& args, const ElvarinPlace& place, SetupStarter& starter,
                ElvarinMessages& messages) {
    // The setup program reads the file from its own temporary folder: under
    // pkexec that is not ours (its environment has none of our TMPDIR).
    const std::string tempDir = TempFolder(EnvironmentValue(starter.SetupEnvironment(), "TMPDIR"));
    const std::string found = FindSetupProgram(place.currentDir);
    if (found.empty()) {
        messages.ShowMessage("Error copying \"\"");
        return 0;
    }

    // The setup program only starts with the parameter file it finds there
    // being this package's own (or none at all).
    const ParameterFilePlacement placed = PlaceParameterFile(place.currentDir + "/" + kPlusFile, tempDir);
    if (placed.error) {
        messages.ShowError(
            "The parameter file cannot be placed safely, so the setup program is not started: " +
            *placed.error);
        return 1;
    }

    // The start returns once the setup program has ended (or was never
    // started): only then may the held name go.
    const auto error = starter.Start(place.currentDir + "/" + found, HandedOnArguments(args));
    if (!placed.heldName.empty()) ReleaseHeldName(placed.heldName);
    if (error) {
        messages.ShowError(*error);
        return 1;
    }
    return 0;
}

}  // namespace quorix::elvarin
