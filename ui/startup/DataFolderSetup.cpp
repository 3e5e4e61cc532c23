/*
 * Sets up where the program INI lives at start-up. SetUpDataFolder reads the marker files in the
 * program folder and moves the older program INI to the personal one. It takes over the language
 * of an old Language.ini and may ask the operator through a callback. After a changed answer it
 * rewrites the markers and moves the INI between the personal and public paths. Every move goes
 * through moveIni, which creates the target folder and never replaces an existing file.
 */
#include "ui/startup/DataFolderSetup.h"

#include <filesystem>
#include <fstream>

#include "foundation/DiagLog.h"
#include "foundation/MoveFile.h"
#include "foundation/PathResolver.h"
#include "foundation/PgIniFile.h"

namespace quorix {
namespace fs = std::filesystem;
namespace {

// Errors are swallowed, so a path that cannot be checked counts as missing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void createMarker(const std::string& path) {
    // Append mode creates an empty file when there is none and leaves an existing one's content
    // untouched.
    std::ofstream out(path, std::ios::app);
}

void removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The move fails, unreported, when the target exists or the source is
// missing: an existing program INI is never overwritten by an older one.
void moveIni(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty() || !exists(from)) return;
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    moveFileNoReplace(from, to);
}

}  // namespace

void MigrateLanguageIni(const DataFolderPaths& paths) {
    // The returned name is the entry's real spelling, so "LANGUAGE.INI" is found too; programPath
    // ends with "/", so joining gives the full path.
    const auto name = PathResolver::findEntryIgnoringCase(paths.programPath, "Language.ini");
    if (!name) return;
    const std::string langIni = paths.programPath + *name;
    try {
        std::string language;
        {
            // The inner block closes the old file before the personal INI is written and before
            // the old file is removed.
            tPgIniFile old(langIni);
            language = old.ReadString("DEFAULT", "LANGUAGE", "Deutsch");
        }
        std::error_code ec;
        fs::create_directories(fs::path(paths.personalIniName).parent_path(), ec);
        tPgIniFile personal(paths.personalIniName);
        personal.WriteString("DEFAULT", "LANGUAGE", language);
        // Only a written language lets the old file go.
        if (!personal.UpdateFile()) return;
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("Language.ini not taken over: ") + e.what());
        return;
    }
    // Reached only after UpdateFile succeeded; after a read error or a failed write the old file
    // stays and the next non-init start tries again.
    removeFile(langIni);
}

DataFolderChoice SetUpDataFolder(const DataFolderPaths& paths, bool onlyInit, const AskUsePublicDir& ask) {
    const std::string publicMarker = paths.programPath + kMarkerPublic;
    const std::string personalMarker = paths.programPath + kMarkerPersonal;
    const std::string questMarker = paths.programPath + kMarkerPathQuest;

    DataFolderChoice choice;
    choice.usePublicDir = exists(publicMarker);
    // Example: no Public and no Personal marker means ask; a Public marker together with PathQuest
    // also means ask, with the current choice public.
    const bool mustAsk = (!exists(publicMarker) && !exists(personalMarker)) || exists(questMarker);

    // Runs on every start, onlyInit or not; it does nothing once the older INI is gone or the
    // personal one exists.
    moveIni(paths.olderIniName, paths.personalIniName);
    if (!onlyInit) MigrateLanguageIni(paths);

    // Without asking, the choice is just whether the Public marker exists.
    if (!mustAsk || onlyInit || !ask) return choice;

    const bool wasPublic = choice.usePublicDir;
    const std::optional<bool> answer = ask(wasPublic);
    choice.asked = true;
    // An unanswered question leaves every marker, PathQuest included, so the next start asks
    // again, though asked is already true.
    if (!answer) return choice;
    removeFile(questMarker);
    choice.usePublicDir = *answer;
    if (choice.usePublicDir) {
        createMarker(publicMarker);
        removeFile(personalMarker);
        // The INI moves only when the choice changed to public and no public INI exists; the
        // personal INI is preferred, the older one is the fallback.
        if (!exists(paths.publicIniName) && !wasPublic)
            moveIni(exists(paths.personalIniName) ? paths.personalIniName : paths.olderIniName,
                    paths.publicIniName);
    } else {
        createMarker(personalMarker);
        removeFile(publicMarker);
        // The mirror case: only a change from public to personal moves an INI, and only when no
        // personal one exists yet.
        if (!exists(paths.personalIniName) && wasPublic)
            moveIni(exists(paths.publicIniName) ? paths.publicIniName : paths.olderIniName,
                    paths.personalIniName);
    }
    return choice;
}

}  // namespace quorix
