#pragma once

// The data module's set-up of the simulated ANT stick (sim/ant): the ANT
// library built with the tests (QUORIX_ANT_LIBRARY_DIR of the test binary),
// which the simulator serves, and the network key it expects.

#include <string>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/MessagePoster.h"
#include "links/ant/AntUSBStick.h"
#include "platform/ant/AntNetworkKey.h"

namespace quorix::test {

// The private key of ANT network 1 the tests' stations use.
inline AntNetworkKey TestAntNetworkKey() {
    return *AntNetworkKey::parse("C3-5E-71-0D-9A-24-B6-F8");
}

#ifdef QUORIX_ANT_LIBRARY_DIR
// What the data module's `antStickSetup` gives for a stick of the simulator:
// its messages posted to `poster`, its link events on `loop`.
inline tAntUSBStick::Setup SimulatedStickSetup(MessagePoster& poster, MainLoop& loop,
                                               const Clock* clock = nullptr) {
    tAntUSBStick::Setup setup;
    setup.libraryFolder = QUORIX_ANT_LIBRARY_DIR;
    setup.poster = &poster;
    setup.clock = clock;
    setup.mainLoop = &loop;
    setup.networkKey = TestAntNetworkKey();
    return setup;
}
#endif

}  // namespace quorix::test
