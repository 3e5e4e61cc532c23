/*
 * Reads the installation's code words from Installation.INI in the program folder and checks text
 * against the master code word. Read starts from the struct's defaults and replaces only what the
 * file holds; both master checks treat an empty master code word as none.
 */
#include "engine/settings/InstallSettings.h"

#include <filesystem>

#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"

namespace quorix {

std::string tInstallSettings::FileName(const std::string& programDir) {
    return PathResolver::resolve(programDir, "Installation.INI").value_or(programDir + "Installation.INI");
}

tInstallSettings tInstallSettings::Read(const std::string& programDir) {
    tInstallSettings s;
    const std::string name = FileName(programDir);
    std::error_code ec;
    // Only read: the INI class would create a missing file when freed.
    if (!std::filesystem::is_regular_file(name, ec)) return s;
    try {
        const TNewIniFile ini(name);
        s.DefaultCodeWord = ini.ReadString("CodeWord", "DefaultCodeWord", s.DefaultCodeWord);
        s.MasterCodeWord = ini.ReadString("CodeWord", "MasterCodeWord", s.MasterCodeWord);
    } catch (const IniReadError& e) {
        // A file that cannot be read is logged, and whatever values were taken before the error
        // stay.
        FrmDiag().AddLog(std::string("Installation.INI: ") + e.what());
    }
    return s;
}

bool tInstallSettings::IsMasterCodeWord(std::string_view entry) const {
    return !MasterCodeWord.empty() && entry == MasterCodeWord;
}

std::string tInstallSettings::MaskMasterCodeWord(std::string_view text) const {
    std::string out(text);
    if (MasterCodeWord.empty()) return out;
    // The search resumes four characters after each match, past the inserted mask, so the mask
    // itself is never searched; e.g. master "ab" turns "ab12ab" into "****12****".
    for (std::size_t pos = out.find(MasterCodeWord); pos != std::string::npos;
         pos = out.find(MasterCodeWord, pos + 4))
        out.replace(pos, MasterCodeWord.size(), "****");
    return out;
}

}  // namespace quorix
