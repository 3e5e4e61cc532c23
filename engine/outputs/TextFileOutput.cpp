/*
 * Appends one line per measured value to the text file a gauge names, and reports any line that
 * could not be written. SaveMwInTextFile maps the gauge's target through ResolveTarget, builds the
 * line with MwTextLine and hands it to appendLine. ResolveTarget checks the target against the
 * data folder, the settings' text-target folder and the folders gathered in allowedFolders_ by
 * AllowTargetFolder and AllowStationTargets. A failure goes through report, which logs it, sets
 * the device's error text and remembers the device in failed_. The next success for that device
 * posts a message that clears the error.
 */
#include "engine/outputs/TextFileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/catalogue/AdditionalItems.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/TranslatedTexts.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/MessagePoster.h"
#include "foundation/PathResolver.h"
#include "foundation/TextFunctions.h"
#include "foundation/WindowMessages.h"

namespace quorix {

namespace {

// A field must not end the line or open another field: control characters
// (TAB, CR, LF above all) become blanks.
std::string FieldText(std::string_view text) {
    std::string out(text);
    // The cast leaves bytes 0x80 and above as they are, so multi-byte UTF-8 characters pass
    // unchanged; only ASCII control bytes and DEL become blanks.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// True for a drive-letter form such as "C:\data\out.txt" and for a share form opening with two
// backslashes; ResolveTarget tests this before IsAbsolute, which would also accept the share form.
bool NamesOriginalPlatformPath(std::string_view path) {
    return (path.size() >= 2 && path[1] == ':') || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// Takes what follows the last slash, backslash or colon: "C:\data\out.txt" gives "out.txt", while
// "C:" or a path ending in a separator gives an empty name.
std::string LastName(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\:");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string Normalised(const std::string& folder) {
    // A folder that cannot be resolved is compared as given; the trailing slash makes the prefix
    // test in insideAllowed stop at a folder boundary, so a root "/data/" does not take
    // "/data2/x.txt".
    const auto resolved = PathResolver::resolve("/", folder);
    return withTrailingSlash(resolved ? *resolved : folder);
}

// The step that failed on the file, with the system's error text.
tTextFileFailure StepFailed(FileFailure::Step step, const std::string& file, const char* english) {
    tTextFileFailure why;
    // errno is read here, so each caller builds the failure right after the failing call, before
    // close or anything else that may set errno.
    why.file = {step, file, std::strerror(errno), {}};
    why.file.text = file + ": " + english + ": " + why.file.systemText;
    return why;
}

}  // namespace

std::string tTextFileFailure::EnglishText() const {
    switch (kind) {
        case Kind::NoFileChosen:
            return "no text file chosen";
        case Kind::NotAFile:
            return "not a file: " + path;
        case Kind::OutsideFolders:
            return "outside the data folder and the chosen folders: " + path;
        case Kind::File:
            break;
    }
    // Only the File kind gets here; the note about a part left in the file is added only when
    // cutting it back failed.
    return file.text + (partStays ? "; part of the line stays in the file" : "");
}

std::string tTextFileFailure::Text(const tTranslatedTexts& texts) const {
    switch (kind) {
        case Kind::NoFileChosen:
            return texts.StrTxtNoFile;
        case Kind::NotAFile:
            return WithDetails(texts.StrTxtNotAFile, {path});
        case Kind::OutsideFolders:
            return WithDetails(texts.StrTxtOutside, {path});
        case Kind::File:
            break;
    }
    return texts.FileFailureText(file) + (partStays ? "; " + texts.StrTxtPartStays : "");
}

tTextFileOutput::tTextFileOutput(tDeviceSet& devices, tTextFileOutputEnv env)
    : devices_(devices), env_(std::move(env)) {}

// Only absolute paths of this platform count, and the folder allowed is the resolved path's
// parent: "/mnt/q/out/a.txt" allows "/mnt/q/out", kept once however often it is confirmed.
void tTextFileOutput::AllowTargetFolder(std::string_view path) {
    if (!IsAbsolute(path) || NamesOriginalPlatformPath(path)) return;
    const auto resolved = PathResolver::resolve("/", path);
    if (!resolved) return;
    const std::size_t slash = resolved->rfind('/');
    // The root itself is no folder an operator chose for values.
    if (slash == std::string::npos || slash == 0) return;
    std::string folder = resolved->substr(0, slash);
    if (std::find(allowedFolders_.begin(), allowedFolders_.end(), folder) == allowedFolders_.end())
        allowedFolders_.push_back(std::move(folder));
}

void tTextFileOutput::AllowStationTargets() {
    for (int i = 0; i < devices_.Count(); ++i) AllowTargetFolder(devices_.At(i).MwTxtZielFile);
}

bool tTextFileOutput::insideAllowed(const std::string& resolved) const {
    std::vector<std::string> roots{Normalised(env_.DataFolder)};
    if (IsAbsolute(env_.Settings.TxtZielFileDir)) roots.push_back(Normalised(env_.Settings.TxtZielFileDir));
    // Resolved now, not when allowed: a folder on a share mounted later is
    // spelt as the file system has it.
    for (const std::string& folder : allowedFolders_) roots.push_back(Normalised(folder));
    return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
        // The path must be longer than the root, so a root folder itself is never taken as the
        // file.
        return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0;
    });
}

std::optional<std::string> tTextFileOutput::ResolveTarget(std::string_view path,
                                                          tTextFileFailure& why) const {
    using Kind = tTextFileFailure::Kind;
    if (path.empty()) {
        why = {Kind::NoFileChosen, {}, {}, false};
        return std::nullopt;
    }
    if (NamesOriginalPlatformPath(path)) {
        // A station file written on the original platform: its folders do
        // not exist here; the file goes to the text-target folder.
        const std::string name = LastName(path);
        // The file lands in the settings' text-target folder when that is absolute, else in the
        // data folder; LastName leaves no separator in the name and "." and ".." are refused, so
        // the result lies directly in that folder without an insideAllowed check.
        const std::string folder =
            IsAbsolute(env_.Settings.TxtZielFileDir) ? env_.Settings.TxtZielFileDir : env_.DataFolder;
        if (name.empty() || name == "." || name == "..") {
            why = {Kind::NotAFile, std::string(path), {}, false};
            return std::nullopt;
        }
        return PathResolver::resolve(folder, name);
    }
    // A relative path is resolved inside the data folder and an absolute one from the root; both
    // must then pass insideAllowed, or the path is refused as OutsideFolders.
    const auto resolved = IsAbsolute(path) ? PathResolver::resolve("/", path)
                                           : PathResolver::resolveInside(env_.DataFolder, path);
    if (!resolved || !insideAllowed(*resolved)) {
        why = {Kind::OutsideFolders, std::string(path), {}, false};
        return std::nullopt;
    }
    return resolved;
}

std::string tTextFileOutput::MwTextLine(const tDevice& device) const {
    if (device.ActMesswertStr.empty()) return {};
    const tProgramSettings& s = env_.Settings;
    // The format and the time are taken once, so every date and time item of one line shows the
    // same instant.
    const FormatSettings format = env_.Format != nullptr ? *env_.Format : formatSettings();
    const LocalTime now = env_.DeviceClock.localNow();
    const auto item = [&](int k) -> std::optional<std::string> {
        if (k == 0) return device.ActMesswertStr;
        return AdditionalItemText(k, device, s, format, now);
    };
    std::string line;
    bool first = true;
    // Item 0 is the value itself; an item for which AdditionalItemText gives nothing gets no field
    // and no TAB, while an empty text still gets its field.
    for (const int k : ItemsInOutputOrder(s.ZusatzSortIdx)) {
        const auto text = item(k);
        if (!text) continue;
        if (!first) line += '\t';
        first = false;
        line += FieldText(*text);
    }
    return ansiCodePage().fromUtf8(line);
}

bool tTextFileOutput::SaveMwInTextFile(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return true;
    tDevice& device = devices_.At(deviceIndex);
    tTextFileFailure why;
    const auto path = ResolveTarget(device.MwTxtZielFile, why);
    // An empty value still appends CR LF, giving an empty line.
    if (!path || !appendLine(*path, MwTextLine(device) + "\r\n", why)) {
        report(device, deviceIndex, why);
        return false;
    }
    // Only a device whose earlier line failed posts WM_ERRORMSG with number 0 here, clearing its
    // shown error once; without a generation function the stamp is 0.
    if (const auto it = std::find(failed_.begin(), failed_.end(), deviceIndex); it != failed_.end()) {
        failed_.erase(it);
        env_.Poster.post(WM_ERRORMSG, 0, deviceIndex, {}, env_.Generation ? env_.Generation() : 0);
    }
    return true;
}

bool tTextFileOutput::appendLine(const std::string& path, std::string_view bytes,
                                 tTextFileFailure& why) const {
    using Step = FileFailure::Step;
    // O_APPEND puts every write at the end of the file; O_CREAT makes a missing file with mode
    // 0666 less the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = StepFailed(Step::Open, path, "open");
        return false;
    }
    // The size before writing is what ftruncate cuts back to when the line fails part way.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = StepFailed(Step::Read, path, "stat");
        ::close(fd);
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; a short write goes on with the rest of the
        // line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO is set to give the message a system
            // text.
            if (n == 0) errno = EIO;
            why = StepFailed(Step::Write, path, "write");
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is forced to storage before success is reported; a failed sync counts as a failed
    // line and is cut back too.
    if (ok && ::fdatasync(fd) != 0) {
        why = StepFailed(Step::Flush, path, "sync");
        ok = false;
    }
    // A line that did not get whole into the file is taken out again, so the
    // file never holds half a value that readers would take for a whole one.
    if (!ok && done > 0 && ::ftruncate(fd, st.st_size) != 0) why.partStays = true;
    // A close failure is reported only after an otherwise good write, so it never replaces the
    // text of an earlier failure.
    if (::close(fd) != 0 && ok) {
        why = StepFailed(Step::Close, path, "close");
        ok = false;
    }
    return ok;
}

void tTextFileOutput::report(tDevice& device, int deviceIndex, const tTextFileFailure& why) {
    // The operator reads it in the language of the moment; the log keeps
    // the English words.
    const tTranslatedTexts& texts = env_.Texts != nullptr ? *env_.Texts : SourceLanguageTexts();
    FrmDiag().AddLog(std::to_string(deviceIndex) + ": Text file not written: " + why.EnglishText());
    device.SetErrorTxt(texts.StrErrTxtDatei + ": " + why.Text(texts));
    if (std::find(failed_.begin(), failed_.end(), deviceIndex) == failed_.end())
        failed_.push_back(deviceIndex);
    env_.Poster.post(WM_ERRORMSG, kErrTextFile, deviceIndex, {}, env_.Generation ? env_.Generation() : 0);
}

}  // namespace quorix
