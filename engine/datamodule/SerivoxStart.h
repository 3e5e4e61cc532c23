#pragma once

#include <string>
#include <vector>

namespace quorix {

// How the COM database text reaches the database: Serivox of the program
// folder runs in the database's folder with the text as its only argument.
// When the user may not replace the database file, it runs with
// administrator rights through pkexec (polkit action org.quorix.serivox).
struct SerivoxLaunch {
    std::vector<std::string> argv;  // argv[0] is an absolute path
    std::string workingDir;
};

// True when the database exists and this user may not replace it (the file
// or its folder is not writable): only then are administrator rights asked
// for. A missing database is left alone by Serivox anyway.
bool ComDbNeedsRights(const std::string& comDbFile);

// `programDir` ends with "/"; `comDbFile` is the database the COM port list
// reads (ComDB.txt).
SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText, bool needsRights);
SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText);

// Why Serivox could not be started: the program that failed to start
// (Serivox, or pkexec for it) and the system's error text; `text` is both in
// English, for the log.
struct SerivoxStartFailure {
    std::string program;
    std::string systemText;
    std::string text;
};

// Starts it without waiting (never through a shell); false with the reason
// when it could not be started. What Serivox then does is not checked.
bool StartSerivox(const SerivoxLaunch& launch, SerivoxStartFailure& why);
bool StartSerivox(const SerivoxLaunch& launch, std::string& error);

}  // namespace quorix
