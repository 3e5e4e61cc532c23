/*
 * Reads the program's version once, at construction, so ExeVersionStr only returns the stored
 * text.
 */
#include "ui/StandInEngine.h"

#include "foundation/ExeVersion.h"

namespace quorix {

StandInEngine::StandInEngine() {
    rExeVersion version;
    GetExeVersion(version);
    versionStr_ = MakeExeVersionStr(version);
}

}  // namespace quorix
