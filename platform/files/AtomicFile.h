#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// How a file whose content is replaced whole comes out.
struct AtomicWrite {
    enum class Temp {
        // "<path>.tmp~": one known name, so a stale one is found and replaced.
        BesideTarget,
        // ".<name>.XXXXXX" in the target's folder, made new for this write:
        // never a file or link someone else put there (folders others write).
        Unique,
    };
    Temp temp = Temp::BesideTarget;
    // The permission bits of the written file. None: those of the file
    // replaced (`keptBits` of them); a new file gets 0666 less the umask,
    // or 0600 with a unique temporary file.
    std::optional<mode_t> mode;
    mode_t keptBits = 07777;
    // The replaced file's owner and group, where the rights allow.
    bool keepOwner = true;
    // The replaced file's owner, group and mode as the caller read them from
    // the descriptor it holds open. Without them they are looked up by the
    // path, which follows whatever is at the name by then (a link someone
    // swapped in); an elevated caller gives them.
    struct Replaced {
        uid_t uid = 0;
        gid_t gid = 0;
        mode_t mode = 0;
    };
    std::optional<Replaced> replaced;
};

// The step a replacement failed at, the error number and the temporary file.
struct AtomicWriteResult {
    enum class Step { None, Create, Write, Flush, Close, Replace };
    Step step = Step::None;
    int error = 0;
    std::string temp;
    explicit operator bool() const { return error == 0; }
};

// Replaces a file's content so that a crash or a failed write never leaves
// it half-written: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and the temporary file is renamed over the target.
// On a failure the target is untouched and the temporary file removed.
AtomicWriteResult replaceFileWhole(const std::string& path, std::string_view bytes, const AtomicWrite& how);

// Why a file could not be written or read, in pieces, so that the layers
// above (this one has no language) can say it in the operator's language:
// the step that failed, the file (the one asked for, never a temporary
// file beside it) and the system's error text, which is shown as it is.
// `text` is the same in English, for the log.
// NoFolder: the folder the file belongs in does not exist (no system text).
struct FileFailure {
    enum class Step { None, Create, Write, Flush, Close, Replace, Open, Read, NoFolder };
    Step step = Step::None;
    std::string file;
    std::string systemText;
    std::string text;
    explicit operator bool() const { return step != Step::None; }
};
// Number of steps, for tables by step.
inline constexpr std::size_t kFileFailureSteps = static_cast<std::size_t>(FileFailure::Step::NoFolder) + 1;

// The same with a replaced file's mode and owner kept; false with `error`
// set when any step fails.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error);
bool writeFileAtomically(const std::string& path, std::string_view bytes, FileFailure& failure);

// The temporary name used beside `path` while it is written.
std::string atomicTempName(const std::string& path);

// Reads a whole file. False with `error` set when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error);
bool readWholeFile(const std::string& path, std::string& bytes, FileFailure& failure);

}  // namespace quorix
