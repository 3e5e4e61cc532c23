#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/elvarin/ElvarinMessages.h"
#include "tools/elvarin/SetupStarter.h"

namespace quorix::elvarin {

inline constexpr const char* kSetupExtension = ".SUE";
inline constexpr const char* kPlusFile = "P2240Pars.ini";

// Where Elvarin works: the current folder.
struct ElvarinPlace {
    std::string currentDir;
};

// Places the parameter file into the temporary folder of the setup
// program's environment (the starter's: pkexec passes no TMPDIR of ours on)
// and starts the setup program of the current folder elevated with `args`;
// the exit status.
int ElvarinMain(const std::vector<std::string>& args, const ElvarinPlace& place, SetupStarter& starter,
                ElvarinMessages& messages);

// What placing the parameter file came to.
struct ParameterFilePlacement {
    // Why it could not be placed (the elevated setup must then not start).
    std::optional<std::string> error;
    // The empty file that holds the name while the package has none;
    // empty when nothing is held.
    std::string heldName;
};

// Deletes `tempDir`/P2240Pars.ini and puts a copy of `source` there when
// `source` exists, as a new file of this user's own, never through a link
// and only in a folder nobody else can swap files in. Without `source` the
// name must stay free of others' files until the setup program has read
// it: in a folder others may write in, an empty file of this user's own
// holds it (an INI file without keys reads as no file).
ParameterFilePlacement PlaceParameterFile(const std::string& source, const std::string& tempDir);

// Deletes the empty file that held the name, once the setup program ended.
void ReleaseHeldName(const std::string& held);

// The first file of `folder` in name order whose name ends in ".SUE" (any
// case, as the setup packages spell it either way); empty when none.
std::string FindSetupProgram(const std::string& folder);

// The temporary folder: the variable's value, or /tmp when it is unset or
// empty.
std::string TempFolder(const std::optional<std::string>& tempVar);

// The arguments joined by single blanks and split at blanks again, as the
// setup program receives them: x and "y z" become x, y and z.
std::vector<std::string> HandedOnArguments(const std::vector<std::string>& args);

}  // namespace quorix::elvarin
