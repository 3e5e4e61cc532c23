#pragma once

// Text-file output of measured values: a gauge with the text target appends
// one line per value to its text file (items joined by TAB, CR LF, in the
// program's ANSI code page), so that other programs can pick the values up.
// The file is opened and closed for every line. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/AtomicFile.h"

namespace quorix {

class Clock;
class MessagePoster;
class tDevice;
class tDeviceSet;
struct FormatSettings;
struct tProgramSettings;
struct tTranslatedTexts;

// WM_ERRORMSG number of a line that could not be written; the device's
// error text says which file and why.
inline constexpr std::int32_t kErrTextFile = 104;

struct tTextFileOutputEnv {
    const tProgramSettings& Settings;  // additional items, the text-target folder
    const Clock& DeviceClock;          // date and time items
    MessagePoster& Poster;
    std::string DataFolder;                  // ends with "/"
    const FormatSettings* Format = nullptr;  // nullptr: the program's format settings
    // Generation of the device set, stamped on the messages posted here.
    std::function<std::uint64_t()> Generation;
    // The texts the row's error is said in, in the language of the moment
    // (nullptr: the source language).
    const tTranslatedTexts* Texts = nullptr;
};

// Why a line was not written: a path refused by this output (what it names
// in `path`), or a step of the write that failed (`file`: the step, the file
// and the system's error text). The operator's text is made from the kind in
// the operator's language; EnglishText() is for the log.
struct tTextFileFailure {
    enum class Kind { NoFileChosen, NotAFile, OutsideFolders, File };
    Kind kind = Kind::File;
    std::string path;
    FileFailure file;
    // A line cut short whose start could not be taken out of the file again.
    bool partStays = false;
    std::string EnglishText() const;
    std::string Text(const tTranslatedTexts& texts) const;
};

class tTextFileOutput {
  public:
    // Everything referred to must outlive the output.
    tTextFileOutput(tDeviceSet& devices, tTextFileOutputEnv env);

    // Appends the line of the device's current value to its file. False when
    // the line could not be written: nothing of it stays in the file, the
    // device's error text is set and WM_ERRORMSG kErrTextFile posted. An
    // index out of range does nothing.
    bool SaveMwInTextFile(int deviceIndex);

    // The line of the device's current value, without CR LF, in the ANSI
    // code page. Every enabled item has its field, so columns stay aligned
    // when an item is empty; an empty value gives an empty line.
    std::string MwTextLine(const tDevice& device) const;

    // Where a target path may write. A relative path (as a station file
    // keeps it) lies inside the data folder; an absolute one must lie inside
    // the data folder, the text-target folder of the settings or a folder
    // the operator confirmed (AllowTargetFolder, AllowStationTargets). A
    // path of the original platform (drive letter or network share) names
    // the file in the text-target folder. Nothing, with the reason in
    // `why`, for anything else.
    std::optional<std::string> ResolveTarget(std::string_view path, tTextFileFailure& why) const;

    // The operator confirmed `path` as a target (the device dialog's OK,
    // typed or chosen): absolute paths into its folder are taken from now
    // on, for the rest of the run.
    void AllowTargetFolder(std::string_view path);
    // The station was loaded (at the start, by the menu or by a rebuild):
    // the folders its devices' text targets name are taken from now on. As
    // the station file keeps what the operator confirmed, a restart allows
    // again what was allowed before.
    void AllowStationTargets();

    // The device set is rebuilt: the failures kept by device number are
    // dropped, so that a later success clears no other device's error.
    void ForgetErrors() { failed_.clear(); }

  private:
    bool appendLine(const std::string& path, std::string_view bytes, tTextFileFailure& why) const;
    void report(tDevice& device, int deviceIndex, const tTextFileFailure& why);
    bool insideAllowed(const std::string& resolved) const;

    tDeviceSet& devices_;
    tTextFileOutputEnv env_;
    std::vector<std::string> allowedFolders_;  // absolute, as given; resolved when used
    std::vector<int> failed_;  // devices whose last line failed, so that success clears their error
};

}  // namespace quorix
