#pragma once

#include <filesystem>
#include <string>

#include "foundation/language/LanguageEngine.h"
#include "tests/foundation/TempDir.h"

namespace quorix::test {

// A program folder with language files and a data folder with the program
// INI and the change file, below one temporary folder.
class LanguageFolders {
  public:
    LanguageFolders() {
        std::filesystem::create_directories(dir.file("prog"));
        std::filesystem::create_directories(dir.file("data"));
    }

    // A language file as UTF-8 with byte-order mark.
    void writeLng(const std::string& name, std::string_view utf8) const {
        writeBytes(lngPath(name), "\xEF\xBB\xBF" + std::string(utf8));
    }
    std::string lngPath(const std::string& name) const { return dir.file("prog/" + name + ".LLNG"); }
    // The shipped language file of that name, copied into the program folder.
    void copyShipped(const std::string& name) const {
        std::filesystem::copy_file(std::string(QUORIX_SOURCE_DIR) + "/lng/" + name + ".LLNG", lngPath(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string iniName() const { return dir.file("data/QuorixProf.INI"); }
    std::string changeFileName() const { return dir.file("data/QuorixProf.TMP"); }

    tLanguagePlaces places() const {
        tLanguagePlaces p;
        p.programDir = dir.file("prog/");
        const std::string prog = p.programDir;
        p.findLngFile = [prog](const std::string& name) {
            const std::string path = prog + name;
            return std::filesystem::exists(path) ? path : std::string();
        };
        const std::string ini = iniName();
        const std::string older = dir.file("prog/QuorixProf.INI");
        const std::string change = changeFileName();
        p.userIniName = [ini] { return ini; };
        p.olderIniName = [older] { return older; };
        p.changeFileName = [change] { return change; };
        return p;
    }

    TempDir dir;
};

}  // namespace quorix::test
