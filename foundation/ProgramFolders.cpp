/*
 * Works out the program, data and documents folders at start and keeps them in process-wide state.
 * InitProgramFolders must run first. It stores the FolderEnvironment that GetSpecialFolderDir
 * later reads, and takes the program path and base name from the program file. It may redirect the
 * data folder through DIR.INI, then fills the personal and public folder names. The getters read
 * that state and create folders on demand, and FindLngFile searches a folder list built from it.
 */
#include "foundation/ProgramFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "foundation/PathResolver.h"
#include "foundation/PgIniFile.h"

namespace quorix {
namespace {

// Both are filled by InitProgramFolders, which the getters below rely on.
ProgramFolders gFolders;
FolderEnvironment gEnv;

std::string envOr(const char* name, std::string fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? std::string(v) : std::move(fallback);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string createdFolder(const std::string& folder) {
    std::error_code ec;
    // Errors are ignored and the folder is returned either way.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// The documents folder of the XDG user folders file: a line
// XDG_DOCUMENTS_DIR="$HOME/Documents". Without one, $HOME/Documents.
std::string xdgDocumentsDir(const FolderEnvironment& env) {
    std::ifstream in(env.xdgConfigHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        // Example: XDG_DOCUMENTS_DIR="$HOME/Docs/" with home "/home/u" gives "/home/u/Docs". Only
        // a leading "$HOME" is expanded; a value that is still not absolute is skipped and later
        // lines are tried.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = env.home + value.substr(5);
        if (!value.empty() && value.front() == '/') {
            while (value.size() > 1 && value.back() == '/') value.pop_back();
            return value;
        }
    }
    return env.home.empty() ? std::string() : env.home + "/Documents";
}

}  // namespace

FolderEnvironment FolderEnvironment::fromProcess() {
    FolderEnvironment env;
    std::error_code ec;
    // A failure is ignored and leaves exeFileName empty, so ProgramPath becomes "./".
    env.exeFileName = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    env.home = envOr("HOME", "");
    // With HOME unset this falls back to "/.config".
    env.xdgConfigHome = envOr("XDG_CONFIG_HOME", env.home + "/.config");
    env.publicDocuments = envOr("QUORIX_PUBLIC_DOCUMENTS", std::string(kDefaultPublicDocuments));
    return env;
}

ProgramFolders& Folders() {
    return gFolders;
}

FolderInitResult InitProgramFolders(const FolderEnvironment& env) {
    gEnv = env;
    ProgramFolders& f = gFolders;
    f.ExeFileName = env.exeFileName;
    const std::size_t slash = f.ExeFileName.rfind('/');
    // Example: "/opt/q/app.bin" gives ProgramPath "/opt/q/" and ExeBaseName "app"; dot > 0 keeps a
    // name like ".app" whole.
    f.ProgramPath = slash == std::string::npos ? std::string("./") : f.ExeFileName.substr(0, slash + 1);
    f.ExeBaseName = f.ExeFileName.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const std::size_t dot = f.ExeBaseName.rfind('.'); dot != std::string::npos && dot > 0)
        f.ExeBaseName.resize(dot);

    f.DataDir = f.ProgramPath;
    // DIR.INI redirects the data folder only for a program folder whose path
    // holds ".exe"; other installations never read it.
    if (f.ProgramPath.find(".exe") != std::string::npos && isDirectory(f.ProgramPath)) {
        const auto dirIni = PathResolver::findEntryIgnoringCase(f.ProgramPath, "DIR.INI");
        if (dirIni && isFile(f.ProgramPath + *dirIni)) {
            std::string value;
            // A DIR.INI that cannot be read counts as having no DataDir.
            try {
                tPgIniFile ini(f.ProgramPath + *dirIni);
                value = ini.ReadString("DEFAULT", "DataDir", "");
            } catch (const IniReadError&) {
                value.clear();
            }
            if (!value.empty()) {
                // A relative DataDir starts from the program folder. A drive or network path, or
                // one climbing above "/", cannot be resolved and ends the start with exit code 1.
                const auto resolved = PathResolver::resolve(f.ProgramPath, value);
                f.DataDir = resolved ? *resolved : value;
                if (!resolved) {
                    return {false,
                            "Directory not exists: " + value +
                                "\rWrong Konfiguration in DIR.INI\rProgram termination",
                            1};
                }
            }
        }
    }
    f.DataDir = withTrailingSlash(f.DataDir);
    // Creation errors are ignored here; the directory check that follows decides.
    createdFolder(f.DataDir);
    if (!isDirectory(f.DataDir))
        return {
            false,
            "Directory not exists: " + f.DataDir + "\rWrong Konfiguration in DIR.INI\rProgram termination",
            1};
    f.IniName = f.DataDir + f.ExeBaseName + ".INI";
    f.UsePublicDir = false;
    // With no documents folder known, these become "/" plus the base name.
    f.PersonalDir = GetPersonalDocumentsDir() + "/" + f.ExeBaseName + "/";
    f.PublicDir = GetCommonDocumentsDir() + "/" + f.ExeBaseName + "/";
    f.DemoMode = false;
    f.LngSearchList.clear();
    return {};
}

std::string GetProgramDir() {
    return gFolders.ProgramPath;
}

std::string GetSpecialFolderDir(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::Personal:
            return xdgDocumentsDir(gEnv);
        case SpecialFolder::CommonDocuments:
            return gEnv.publicDocuments;
        case SpecialFolder::Startup:
            return gEnv.xdgConfigHome.empty() ? std::string() : gEnv.xdgConfigHome + "/autostart";
        case SpecialFolder::CommonStartup:
            return gEnv.commonStartup;
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

std::string GetPersonalDocumentsDir() {
    return GetSpecialFolderDir(SpecialFolder::Personal);
}
std::string GetCommonDocumentsDir() {
    return GetSpecialFolderDir(SpecialFolder::CommonDocuments);
}
std::string GetPersonalDir() {
    return createdFolder(gFolders.PersonalDir);
}
std::string GetPublicDir() {
    return createdFolder(gFolders.PublicDir);
}
std::string GetUserDir() {
    // UsePublicDir is read at each call, so a later switch changes where user files go. Each call
    // also creates the folder again if it is missing.
    return createdFolder(gFolders.UsePublicDir ? gFolders.PublicDir : gFolders.PersonalDir);
}
std::string GetPersonalIniName() {
    return GetPersonalDir() + gFolders.ExeBaseName + ".INI";
}
std::string GetPublicIniName() {
    return GetPublicDir() + gFolders.ExeBaseName + ".INI";
}
std::string GetUserIniName() {
    return GetUserDir() + gFolders.ExeBaseName + ".INI";
}

std::string FindFileInDirList(std::string_view fileName, std::string_view dirList) {
    std::size_t pos = 0;
    while (pos < dirList.size()) {
        // Empty entries are skipped one ";" at a time.
        if (dirList[pos] == ';') {
            ++pos;
            continue;
        }
        // find gives npos for the last entry, which min turns into the list's end.
        const std::size_t end = std::min(dirList.find(';', pos), dirList.size());
        const std::string_view folder = dirList.substr(pos, end - pos);
        pos = end;
        // Folder and file name are looked up together, so "LNG\" finds "lng".
        const auto candidate = PathResolver::resolve(".", std::string(folder) + "/" + std::string(fileName));
        if (candidate && isFile(*candidate)) return *candidate;
    }
    return {};
}

std::string FindLngFile(std::string_view fileName, std::string_view subFolder) {
    const ProgramFolders& f = gFolders;
    const std::string personal = GetPersonalDir();
    const std::string sub(subFolder);
    // The order sets precedence: program folder, then data folder, then personal folder, each
    // before its subfolder. GetPersonalDir above also creates the personal folder.
    gFolders.LngSearchList = f.ProgramPath + ";" + f.ProgramPath + sub + ";" + f.DataDir + ";" + f.DataDir +
                             sub + ";" + personal + ";" + personal + sub;
    return FindFileInDirList(fileName, gFolders.LngSearchList);
}

}  // namespace quorix
