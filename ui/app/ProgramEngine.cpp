/*
 * Builds the data module engine from the process environment, filling in the program's shared
 * parts and poster, plus a factory for the ANT stick setup.
 */
#include "ui/app/ProgramEngine.h"

#include <string>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/MessagePoster.h"
#include "links/ant/AntUSBStick.h"
#include "platform/ftdi/LibFtdiBus.h"
#include "platform/ant/AntNetworkKey.h"
#include "ui/app/DataModuleEngine.h"

namespace quorix {

std::unique_ptr<StartupEngine> makeProgramEngine(MessagePoster& poster, const ProgramParts& parts) {
    tDataModuleEnv env = tDataModuleEnv::FromProcess();
    env.poster = &poster;
    env.loop = parts.loop;
    env.ftBus = parts.ftBus;
    env.translator = parts.translator;
    env.messageBoxes = parts.messageBoxes;
    // Switch I only sets up the ports: it ends without saving anything, and a
    // data folder it finds empty stays empty.
    env.readOnly = parts.readOnly;
    env.spreadsheet = parts.spreadsheet;
    // Without an opener, the environment's own value stays.
    if (parts.helpOpener) env.helpOpener = parts.helpOpener;
    MainLoop* loop = parts.loop;
    const std::string programDir = env.programDir;
    // Captures the poster by reference and the loop and folder by value; each call makes a fresh
    // setup and reads the network key from the environment at that time.
    env.antStickSetup = [&poster, loop, programDir] {
        tAntUSBStick::Setup setup;
        setup.libraryFolder = programDir;
        setup.poster = &poster;
        setup.clock = &systemClock();
        setup.mainLoop = loop;
        setup.networkKey = AntNetworkKey::fromEnvironment();
        return setup;
    };
    return std::make_unique<DataModuleEngine>(std::move(env));
}

}  // namespace quorix
