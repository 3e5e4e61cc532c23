#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace quorix {

// Where the program is and where its data goes, fixed once at start before
// any thread runs. Folder names end with "/".
struct ProgramFolders {
    std::string ProgramPath;  // folder of the program file
    std::string ExeFileName;  // full path of the program file (/proc/self/exe)
    std::string ExeBaseName;  // file name without extension
    std::string DataDir;      // the older data folder: ProgramPath or DIR.INI's DataDir
    std::string IniName;      // DataDir + ExeBaseName + ".INI"
    std::string PersonalDir;  // documents folder + ExeBaseName + "/"
    std::string PublicDir;    // shared documents folder + ExeBaseName + "/"
    // Set by the start-up; chooses the data folder. Read by the log writer.
    std::atomic<bool> UsePublicDir{false};
    std::atomic<bool> DemoMode{false};
    std::string LngSearchList;  // folder list of the last FindLngFile
};

// What the folders are derived from; fromProcess() reads the real process.
struct FolderEnvironment {
    std::string exeFileName;      // resolved /proc/self/exe
    std::string home;             // $HOME
    std::string xdgConfigHome;    // $XDG_CONFIG_HOME, else $HOME/.config
    std::string publicDocuments;  // $QUORIX_PUBLIC_DOCUMENTS, else kDefaultPublicDocuments
    std::string commonStartup = "/etc/xdg/autostart";  // autostart entries of all users

    static FolderEnvironment fromProcess();
};

// The documents folder shared by all users when nothing else is configured.
inline constexpr std::string_view kDefaultPublicDocuments = "/home/Public/Documents";

struct FolderInitResult {
    bool ok = true;
    // When !ok: the text to show before the program ends with exitCode.
    std::string message;
    int exitCode = 0;
};

// Fixes the folders (reads DIR.INI when the program path holds ".exe",
// creates the data folder). A data folder that cannot be created is a fatal
// start error: the result carries the message and a non-zero exit code.
FolderInitResult InitProgramFolders(const FolderEnvironment& env);

// The process-wide values.
ProgramFolders& Folders();

// The shell folders the program asks for by number, as on the original
// platform.
enum class SpecialFolder : int { Personal = 5, Startup = 7, CommonStartup = 24, CommonDocuments = 46 };

std::string GetProgramDir();
// The folder's path without trailing "/"; empty when unknown.
std::string GetSpecialFolderDir(SpecialFolder folder);
std::string GetPersonalDocumentsDir();
std::string GetCommonDocumentsDir();
// These create the folder with all missing parents (failures show when the
// folder is used).
std::string GetPersonalDir();
std::string GetPublicDir();
std::string GetUserDir();
std::string GetPersonalIniName();
std::string GetPublicIniName();
std::string GetUserIniName();

// The first existing file `fileName` in the ";"-separated folder list; names
// match case-insensitively. Empty when none.
std::string FindFileInDirList(std::string_view fileName, std::string_view dirList);
// Searches program folder, data folder and personal folder, each with and
// without `subFolder` (e.g. "LNG\").
std::string FindLngFile(std::string_view fileName, std::string_view subFolder);

}  // namespace quorix
