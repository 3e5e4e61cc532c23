#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorix {

// Where the program INI can be, as the folder functions name it.
struct DataFolderPaths {
    std::string programPath;   // holds the marker files and Language.ini; ends with "/"
    std::string olderIniName;  // the program INI of the older data folder
    std::string personalIniName;
    std::string publicIniName;
};

// The marker files in the program folder; their presence is all that counts.
inline constexpr const char* kMarkerPublic = "Public";
inline constexpr const char* kMarkerPersonal = "Personal";
inline constexpr const char* kMarkerPathQuest = "PathQuest";

struct DataFolderChoice {
    bool usePublicDir = false;
    bool asked = false;  // the data-folder question was shown
};

// Asks where the data goes; gets the current choice, returns true for the
// public folder, or nothing when the question went unanswered (the program
// was told to end meanwhile): then nothing changes and the next start asks.
using AskUsePublicDir = std::function<std::optional<bool>(bool currentlyPublic)>;

// The start-up's handling of the data folder: reads the markers, moves the
// older program INI to the personal one, takes over the language of an old
// Language.ini, asks for the folder when no choice is marked (or the user
// asked to be asked again) and moves the program INI after a changed choice.
// Moves never replace an existing file. With `onlyInit` nothing is asked and
// the language is left alone.
DataFolderChoice SetUpDataFolder(const DataFolderPaths& paths, bool onlyInit, const AskUsePublicDir& ask);

// The language of an old Language.ini ([DEFAULT] LANGUAGE) moves into the
// personal program INI; the old file goes only once that is written.
void MigrateLanguageIni(const DataFolderPaths& paths);

}  // namespace quorix
