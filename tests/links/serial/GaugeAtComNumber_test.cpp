/*
 * Runs a simulated Opto Duplex gauge behind a pseudo-terminal and enters its slave path as COM5 in
 * PORTS.INI in a temporary data folder. That file is loaded into a ComPortMap, and the gauge is
 * read through TComm over a real termios port. The tests cover a normal request and answer, a
 * gauge that stays silent, and one that hangs up.
 */
#include <gtest/gtest.h>

#include <string>

#include "links/serial/ComPortMapFile.h"
#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// A simulated gauge entered at a COM number in PORTS.INI, read the way a
// device link reads it: line settings of the gauge kind, request text, answer
// up to CR.
class GaugeAtComNumber : public ::testing::Test {
  protected:
    // The map must hold COM5 before Open, because the component reaches its port number through
    // the map it was built with.
    void SetUp() override {
        gauge = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        ASSERT_TRUE(WriteComPortEntry(dataDir.path(), 5, sim.slavePath(gauge)));
        ASSERT_TRUE(LoadComPortMap(map, dataDir.path()));
        comm.SetPort(5);
        // 4800 baud, 7 data bits, even parity and 2 stop bits: the line settings this gauge kind
        // expects.
        comm.SetBaudrate(bd_4800);
        comm.SetByteSize(bs_7);
        comm.SetParity(pEven);
        comm.SetStopBits(sb_2);
        comm.SetLanguage(TLanguage::English);
        comm.SetEnterTimeout(3000);
    }

    test::TempDir dataDir;
    GaugeSimulator sim;
    std::size_t gauge = 0;
    ComPortMap map;
    // comm is built from map, and members are constructed in declaration order, so map must be
    // declared first.
    TComm comm{std::make_unique<TermiosSerialPort>(), map};
};

TEST_F(GaugeAtComNumber, OptoDuplexAnswersItsRequest) {
    ASSERT_TRUE(comm.Open());
    comm.SetUseDTR(true);
    comm.SetDTRStat(true);
    EXPECT_EQ(comm.Output("?\r"), 2);
    std::string text;
    EXPECT_TRUE(comm.Enter(text));
    EXPECT_EQ(text, "12.5\r");

    sim.setValue(gauge, "-0.75");
    EXPECT_EQ(comm.Output("?\r"), 2);
    EXPECT_TRUE(comm.Enter(text));
    EXPECT_EQ(text, "-0.75\r");
    EXPECT_EQ(sim.requestCount(gauge), 2u);
}

TEST_F(GaugeAtComNumber, ASilentGaugeLeavesTheReadToItsTimeout) {
    sim.setSilent(gauge, true);
    comm.SetEnterTimeout(200);
    ASSERT_TRUE(comm.Open());
    comm.Output("?\r");
    // Waiting until the gauge has seen the request makes the 200 ms read start after the request
    // went out, so the read fails through silence alone.
    ASSERT_TRUE(sim.waitForRequests(gauge, 1, 5000));
    std::string text;
    EXPECT_FALSE(comm.Enter(text));
    EXPECT_TRUE(comm.TimeOutFlag());
}

TEST_F(GaugeAtComNumber, AGaugeThatHangsUpIsAFailure) {
    comm.SetEnterTimeout(5000);
    ASSERT_TRUE(comm.Open());
    sim.hangUp(gauge);
    std::uint8_t b = 0;
    EXPECT_FALSE(comm.EnterByte(b));
    EXPECT_TRUE(comm.TimeOutFlag());
}

}  // namespace
}  // namespace quorix
