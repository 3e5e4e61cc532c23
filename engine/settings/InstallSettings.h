#pragma once

// Settings of the installation, kept by the administrator in the program
// folder's Installation.INI (section [CodeWord]) and only read: the code word
// a new installation starts with, and the master code word, which always
// opens the settings lock and which some amplifiers expect in their identity
// write commands. Neither is built into the program.

#include <string>
#include <string_view>

namespace quorix {

struct tInstallSettings {
    std::string DefaultCodeWord = "5096";
    // Empty: no master code word is configured, so it opens nothing.
    std::string MasterCodeWord;

    static std::string FileName(const std::string& programDir);
    // Missing file or keys give the defaults above.
    static tInstallSettings Read(const std::string& programDir);

    bool IsMasterCodeWord(std::string_view entry) const;
    // `text` with every occurrence of the master code word replaced by
    // "****", for log lines.
    std::string MaskMasterCodeWord(std::string_view text) const;
};

}  // namespace quorix
