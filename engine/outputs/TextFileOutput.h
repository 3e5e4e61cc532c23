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

namespace quorix {

class Clock;
class MessagePoster;
class tDevice;
class tDeviceSet;
struct FormatSettings;
struct tProgramSettings;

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
    // Start of the error text (translated by the caller).
    std::string StrErrTextFile = "Text file not written";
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
    // the operator chose (AllowFolder). A path of the original platform
    // (drive letter or network share) names the file in the text-target
    // folder. Nothing, with the reason in `error`, for anything else.
    std::optional<std::string> ResolveTarget(std::string_view path, std::string& error) const;

    // The operator chose a file in `folder` (file dialog): absolute paths
    // into it are taken from now on.
    void AllowFolder(const std::string& folder);

    // The device set is rebuilt: the failures kept by device number are
    // dropped, so that a later success clears no other device's error.
    void ForgetErrors() { failed_.clear(); }

  private:
    bool appendLine(const std::string& path, std::string_view bytes, std::string& error) const;
    void report(tDevice& device, int deviceIndex, const std::string& text);
    bool insideAllowed(const std::string& resolved) const;

    tDeviceSet& devices_;
    tTextFileOutputEnv env_;
    std::vector<std::string> allowedFolders_;
    std::vector<int> failed_;  // devices whose last line failed, so that success clears their error
};

}  // namespace quorix
