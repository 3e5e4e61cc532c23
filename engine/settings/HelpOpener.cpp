/*
 * Finds and opens the local help page for a context number. HelpFolderName picks the language
 * folder, and HelpPagePath looks there for the context's page, else index.html. HelpPageWanted
 * names the page when nothing is found, NotOpenedText words the failure, and tXdgHelpOpener hands
 * a found page to the viewer.
 */
#include "engine/settings/HelpOpener.h"

#include <cstring>
#include <filesystem>

#include "engine/catalogue/AsciiTextCompare.h"
#include "foundation/DiagLog.h"
#include "foundation/PathResolver.h"
#include "platform/process/Spawn.h"

namespace quorix {

namespace {

std::string HelpFolderName(const std::string& languageName) {
    // Only a name equal to DEUTSCH by AsciiCompareText gets the German folder; any other, an empty
    // one included, gets English.
    const bool german = AsciiCompareText(languageName, "DEUTSCH") == 0;
    return german ? "Help/Quorix_DE" : "Help/Quorix_EN";
}

}  // namespace

std::string HelpPageWanted(const std::string& programDir, const std::string& languageName,
                           std::uint32_t context) {
    // Built by concatenation without looking at the disk, so it names the page even when the
    // folder is absent.
    return withTrailingSlash(programDir) + HelpFolderName(languageName) + "/" + std::to_string(context) +
           ".html";
}

std::string NotOpenedText(const tTranslator& translator, const std::string& target, tNotOpened why) {
    // Any reason other than FileMissing gets the no-program text.
    const char* reason =
        why == tNotOpened::FileMissing ? "~Datei nicht gefunden" : "~Kein Programm zum Öffnen vorhanden";
    return translator.Translate("~Kann nicht geöffnet werden:", "_") + "\n" + target + "\n" +
           translator.Translate(reason, "_");
}

std::string HelpPagePath(const std::string& programDir, const std::string& languageName,
                         std::uint32_t context) {
    const std::string folderName = HelpFolderName(languageName);
    const auto folder = PathResolver::resolve(programDir, folderName);
    if (!folder) return {};
    std::error_code ec;
    // The context page is tried before index.html; e.g. context 65792 tries 65792.html, then
    // index.html.
    for (const std::string& page : {std::to_string(context) + ".html", std::string("index.html")}) {
        const auto path = PathResolver::resolve(*folder, page);
        if (path && std::filesystem::is_regular_file(*path, ec)) return *path;
    }
    return {};
}

bool tXdgHelpOpener::OpenPage(const std::string& path) {
    // An empty path, which HelpPagePath gives when nothing exists, starts no viewer.
    if (path.empty()) return false;
    SpawnOptions options;
    options.searchPath = true;
    pid_t pid = 0;
    if (const int rc = Spawn({program_, path}, options, pid); rc != 0) {
        FrmDiag().AddLog("Help viewer " + program_ + " not started: " + std::strerror(rc));
        return false;
    }
    // The viewer may stay until the browser closes; reap it without making
    // the caller wait.
    ReapWhenDone(pid);
    return true;
}

}  // namespace quorix
