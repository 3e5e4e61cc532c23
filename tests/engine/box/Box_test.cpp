/*
 * Exercises TBoxSet and its boxes end to end. Each test creates boxes on virtual ports in a
 * temporary folder, attaches PortClient objects as the other program, and pumps a headless main
 * loop on a fake clock until the expected lines arrive or a time limit passes. BoxStation answers
 * channel requests through posted tasks, so receiveLines must keep pumping before value lines
 * appear. The second fixture builds the full data module with its own host, the shipped English
 * texts and scripted message boxes, to check what the operator is told when a port cannot be set
 * up.
 */
#include "engine/box/Box.h"

#include <sys/stat.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/box/BoxSet.h"
#include "engine/datamodule/TD.h"
#include "engine/devicelinks/ComPortList.h"
#include "foundation/MessageBoxes.h"
#include "platform/vserial/VirtualSerialPort.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The identification line as BoxIdentLine builds it from BoxStation's default version.
const std::string kIdent = "Quorix professional 4.2-7 / 01.10.2025\r\n";

class BoxTest : public ::testing::Test {
  protected:
    // The station is wired to the box set and the loop once the set exists, so gauge answers can
    // reach the boxes through posted tasks.
    void SetUp() override {
        boxes = std::make_unique<TBoxSet>(station, loop, clock, ports());
        station.boxes = boxes.get();
        station.loop = &loop;
    }
    // Destroying the box set here, ahead of the fixture's members, ends its boxes while the
    // station, the loop and the folder still exist.
    void TearDown() override { boxes.reset(); }

    fs::path ports() const { return fs::path(dir.path()) / "ports"; }
    // Each COM number appears as a link named COMn in the port folder, and clients open that link.
    fs::path link(int com) const { return ports() / ("COM" + std::to_string(com)); }

    // Changes only the settings; nothing is created until CreateBoxes runs.
    void activate(int box, int com) {
        auto& s = boxes->Settings.box[std::size_t(box)];
        s.virtualCom = com;
        s.virtualComActive = true;
    }
    // Creates box `box` on `com` and attaches a client to it.
    std::unique_ptr<test::PortClient> boxWithClient(int box, int com) {
        activate(box, com);
        boxes->CreateBoxes();
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failure still marks the test.
        EXPECT_TRUE(boxes->VirtualComCreated(box));
        auto client = std::make_unique<test::PortClient>(link(com));
        EXPECT_TRUE(client->ok());
        return client;
    }

    // Pumps the main loop until the client has received `lines` lines.
    std::string receiveLines(test::PortClient& client, std::size_t lines) {
        std::string got;
        const auto count = [&] {
            std::size_t n = 0;
            // Counts CR LF pairs and steps past each one: "a\r\nb\r\n" counts 2.
            for (auto pos = got.find("\r\n"); pos != std::string::npos; pos = got.find("\r\n", pos + 2)) ++n;
            return n;
        };
        // Each check drains the client into got. If fewer lines come, the 10 s limit ends the
        // wait, and the caller compares the shorter text.
        loop.pumpUntil(
            [&] {
                got += client.take();
                return count() >= lines;
            },
            10s);
        return got;
    }
    // Pumps a while and returns whatever arrived: for checking that nothing does.
    std::string receiveQuietly(test::PortClient& client) {
        std::string got;
        loop.pumpUntil(
            [&] {
                got += client.take();
                // Never true, so the loop pumps the full 400 ms and collects anything that
                // arrives.
                return false;
            },
            400ms);
        return got;
    }
    // Pumps until box `box` holds `pending` as unused input.
    bool waitPending(int box, const std::string& pending) {
        // InStr is the box's unused input, so this waits until the box has taken the block.
        return loop.pumpUntil([&] { return boxes->Box(box)->InStr() == pending; }, 10s);
    }
    bool waitRequests(std::size_t n) {
        return loop.pumpUntil([&] { return station.requests.size() >= n; }, 10s);
    }

    test::TempDir dir;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
    test::BoxStation station;
    std::unique_ptr<TBoxSet> boxes;
};

TEST_F(BoxTest, IdentifiesItselfOnUpperAndLowerI) {
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("i"));
    // Both cases of i answer with the identification line, and the CR LF after the second one is
    // dropped instead of being taken as commands.
    EXPECT_EQ(receiveLines(*client, 1), kIdent);
    ASSERT_TRUE(client->send("I\r\n"));
    EXPECT_EQ(receiveLines(*client, 1), kIdent);
    // Identification is answered by the box itself and never reaches the station as a request.
    EXPECT_TRUE(station.requests.empty());
}

TEST_F(BoxTest, SpeaksNineThousandSixHundredBaudEightDataBits) {
    auto client = boxWithClient(0, 3);
    struct termios tio {};
    ASSERT_EQ(::tcgetattr(client->fd(), &tio), 0);
    // The line settings seen from the client side: 9600 baud, eight data bits, no parity, one stop
    // bit and no hardware flow control.
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
}

TEST_F(BoxTest, OneChannelRequestsItsGaugesAndSendsTheirValue) {
    station.gauges[{0, 3}] = "-1.234";
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("3"));
    // The gauge's value comes back as a measured line with sign, zero-padding and the mm unit.
    EXPECT_EQ(receiveLines(*client, 1), "3 MW -0001.234 mm    \r\n");
    EXPECT_EQ(station.requests, (std::vector<std::pair<int, int>>{{0, 3}}));
}

TEST_F(BoxTest, AGaugeWithoutValueGivesTheNoDataLine) {
    station.gauges[{0, 5}] = "no data";
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("5"));
    // The gauge's "no data" text yields the TO line instead of a measured value.
    EXPECT_EQ(receiveLines(*client, 1), "5 TO 999999.99 mm    \r\n");
}

TEST_F(BoxTest, AllChannelsRequestsEveryUnblockedChannelInOrder) {
    for (int c = 1; c <= 8; ++c) station.gauges[{0, c}] = std::to_string(c) + ".5";
    auto client = boxWithClient(0, 3);
    // Channel 2 is blocked first, so "0" requests the other seven channels in ascending order and
    // seven lines arrive.
    ASSERT_TRUE(client->send("D2"));
    ASSERT_TRUE(client->send("0"));
    const std::string lines = receiveLines(*client, 7);
    EXPECT_EQ(lines,
              "1 MW +000001.5 mm    \r\n3 MW +000003.5 mm    \r\n4 MW +000004.5 mm    \r\n"
              "5 MW +000005.5 mm    \r\n6 MW +000006.5 mm    \r\n7 MW +000007.5 mm    \r\n"
              "8 MW +000008.5 mm    \r\n");
    EXPECT_EQ(station.requests,
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}));
}

TEST_F(BoxTest, BlockAndUnblockSplitAcrossTwoBlocksWithinTheGap) {
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("D"));
    // The lone "D" stays pending until its second character comes.
    ASSERT_TRUE(waitPending(0, "D"));
    // 400 ms is within the gap, so the "3" sent next completes "D3" and blocks channel 3 instead
    // of making a request.
    clock.advance(400);
    ASSERT_TRUE(client->send("3"));
    ASSERT_TRUE(waitPending(0, ""));
    EXPECT_TRUE(boxes->Box(0)->ChBlocked(3));

    // The first "3" hits the blocked channel and is ignored, "E3" unblocks the channel, and the
    // last "3" makes the only request.
    ASSERT_TRUE(client->send("3"));
    ASSERT_TRUE(client->send("E3"));
    ASSERT_TRUE(client->send("3"));
    ASSERT_TRUE(waitRequests(1));
    EXPECT_EQ(station.requests, (std::vector<std::pair<int, int>>{{0, 3}}))
        << "the blocked request was ignored";
    EXPECT_FALSE(boxes->Box(0)->ChBlocked(3));

    // D0 and E0 act on all eight channels; the test waits on the last and then the first channel,
    // then checks every channel.
    ASSERT_TRUE(client->send("D0"));
    ASSERT_TRUE(loop.pumpUntil([&] { return boxes->Box(0)->ChBlocked(8); }, 10s));
    for (int c = 1; c <= 8; ++c) EXPECT_TRUE(boxes->Box(0)->ChBlocked(c));
    ASSERT_TRUE(client->send("E0"));
    ASSERT_TRUE(loop.pumpUntil([&] { return !boxes->Box(0)->ChBlocked(1); }, 10s));
    for (int c = 1; c <= 8; ++c) EXPECT_FALSE(boxes->Box(0)->ChBlocked(c));
    // Blocking and unblocking send nothing back to the client.
    EXPECT_EQ(receiveQuietly(*client), "");
}

TEST_F(BoxTest, AHalfCommandOlderThanTheGapIsAnsweredAndDropped) {
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("D"));
    ASSERT_TRUE(waitPending(0, "D"));
    // 600 ms is past the gap, so the pending "D" is answered with "MT" and dropped, and the late
    // "3" stands alone.
    clock.advance(600);
    ASSERT_TRUE(client->send("3"));
    EXPECT_EQ(receiveLines(*client, 1), "MT\r\n");
    // The late "3" is a request of its own.
    ASSERT_TRUE(waitRequests(1));
    EXPECT_EQ(station.requests, (std::vector<std::pair<int, int>>{{0, 3}}));
    // Channel 3 stays unblocked because "D" and "3" were never joined.
    EXPECT_FALSE(boxes->Box(0)->ChBlocked(3));
}

TEST_F(BoxTest, UnusableInputIsAnsweredAtOnceAndLaterInputStillWorks) {
    station.gauges[{0, 1}] = "0.001";
    auto client = boxWithClient(0, 3);
    // An unknown pair is unusable at once: one MT line, and the pending input is cleared so it
    // cannot spoil the next block.
    ASSERT_TRUE(client->send("xy"));
    EXPECT_EQ(receiveLines(*client, 1), "MT\r\n");
    EXPECT_EQ(boxes->Box(0)->InStr(), "");
    // A client that keeps talking is not shut out by the garbage before.
    ASSERT_TRUE(client->send("1"));
    EXPECT_EQ(receiveLines(*client, 1), "1 MW +0000.001 mm    \r\n");
    ASSERT_TRUE(client->send("i"));
    EXPECT_EQ(receiveLines(*client, 1), kIdent);
}

TEST_F(BoxTest, ALoneUnknownCharacterIsAnsweredAfterASecondOfSilence) {
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("x"));
    ASSERT_TRUE(waitPending(0, "x"));
    EXPECT_EQ(receiveQuietly(*client), "") << "still waiting for a second character";
    // Passing the one-second wait with the lone character still pending makes the box answer MT
    // and clear its input.
    clock.advance(1001);
    EXPECT_EQ(receiveLines(*client, 1), "MT\r\n");
    EXPECT_EQ(boxes->Box(0)->InStr(), "");
}

TEST_F(BoxTest, TheFootSwitchFollowsLockAndUnlock) {
    // Only a box whose switch name matches the switch event takes that event.
    boxes->Settings.box[0].virtualComSwitch = "SW1";
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("D4"));
    ASSERT_TRUE(loop.pumpUntil([&] { return boxes->Box(0)->ChBlocked(4); }, 10s));

    // SW2 matches no box, so nothing is requested.
    boxes->SwitchAnforderung("SW2");
    EXPECT_TRUE(station.requests.empty());
    // The matching switch requests every unblocked channel and skips channel 4, which was blocked
    // above.
    boxes->SwitchAnforderung("SW1");
    EXPECT_EQ(station.requests,
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}));

    station.requests.clear();
    // O locks the box against the switch and L unlocks it; after that the seven unblocked channels
    // are requested again.
    ASSERT_TRUE(client->send("O"));
    ASSERT_TRUE(loop.pumpUntil([&] { return boxes->Box(0)->SwitchBlocked(); }, 10s));
    boxes->SwitchAnforderung("SW1");
    EXPECT_TRUE(station.requests.empty());

    ASSERT_TRUE(client->send("L"));
    ASSERT_TRUE(loop.pumpUntil([&] { return !boxes->Box(0)->SwitchBlocked(); }, 10s));
    boxes->SwitchAnforderung("SW1");
    EXPECT_EQ(station.requests.size(), 7u);
}

TEST_F(BoxTest, ClientAttachingAndDetachingAndNoStaleLines) {
    activate(0, 3);
    boxes->CreateBoxes();
    // With no client on the port, the box does not count as opened.
    EXPECT_FALSE(boxes->OneBoxOpened());
    BoxValue value;
    value.channel = 1;
    value.valueText = "1.0";
    // Nobody listens: the line goes nowhere.
    boxes->SendMwToBox(0, value, {});
    {
        // Opening the link is what makes the box count as opened.
        test::PortClient client(link(3));
        ASSERT_TRUE(client.ok());
        EXPECT_TRUE(boxes->OneBoxOpened());
        // The line sent before the client attached is not delivered to it.
        EXPECT_EQ(receiveQuietly(client), "") << "nothing sent before the client came";
        // Sent while attached but never read by this client.
        boxes->SendMwToBox(0, value, {});
    }
    // The client closes at the end of the block, which detaches it.
    EXPECT_FALSE(boxes->OneBoxOpened());

    test::PortClient next(link(3));
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(boxes->OneBoxOpened());
    // The line sent while the first client was attached, and never read, is not delivered to the
    // next client.
    EXPECT_EQ(receiveQuietly(next), "") << "a new client never sees the old client's lines";
    ASSERT_TRUE(next.send("i"));
    EXPECT_EQ(receiveLines(next, 1), kIdent);
}

TEST_F(BoxTest, TwoBoxesOnTwoComNumbersAtOnce) {
    station.gauges[{0, 2}] = "2.000";
    station.gauges[{1, 2}] = "-7.000";
    activate(0, 3);
    activate(1, 12);
    boxes->CreateBoxes();
    test::PortClient first(link(3));
    test::PortClient second(link(12));
    ASSERT_TRUE(first.ok() && second.ok());

    // Box 1 answers its own client only, with its own gauge value for channel 2.
    ASSERT_TRUE(second.send("2"));
    EXPECT_EQ(receiveLines(second, 1), "2 MW -0007.000 mm    \r\n");
    // The identification is written while the block is handled, and the value arrives later
    // through the station's posted task, so the identification comes first.
    ASSERT_TRUE(first.send("2i"));
    // The identity is answered at once; the gauge's value comes when it answers.
    EXPECT_EQ(receiveLines(first, 2), kIdent + "2 MW +0002.000 mm    \r\n");
    EXPECT_EQ(receiveQuietly(second), "");
    EXPECT_EQ(station.requests, (std::vector<std::pair<int, int>>{{1, 2}, {0, 2}}));

    // Both ports are marked in the COM database text and registered once.
    EXPECT_EQ(station.comDb, "04,08,00,00");
    EXPECT_EQ(station.registered, (std::vector<std::string>{"04,08,00,00"}));
    EXPECT_EQ(station.infoShown, 1);
    EXPECT_EQ(station.infoClosed, 1);
    EXPECT_TRUE(station.messages.empty());
}

TEST_F(BoxTest, APluggedPortIsRefusedAndTheBoxSwitchedOff) {
    // COM 5 is reported as plugged, so the box is switched off, no link is made, the operator gets
    // one message and nothing is registered.
    station.plugged = {5};
    activate(2, 5);
    boxes->CreateBoxes();
    EXPECT_FALSE(boxes->VirtualComCreated(2));
    EXPECT_FALSE(boxes->Settings.box[2].virtualComActive);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link(5))));
    EXPECT_EQ(station.messages,
              (std::vector<std::string>{
                  "Virtuelle COM-Ports werden installiert!\n\rSchnittstelle bereits belegt: Com 5"}));
    EXPECT_TRUE(station.registered.empty());
}

// A number another virtual port holds (the program of the user's other
// session, which shares the port folder) is said as a taken number; the box
// stays switched on, without port.
TEST_F(BoxTest, APortHeldByAnotherVirtualPortLeavesABoxWithoutPort) {
    std::string error;
    // A port created beforehand in the same folder holds COM 6.
    auto other = VirtualSerialPort::create(6, ports(), error);
    ASSERT_TRUE(other) << error;
    activate(0, 6);
    boxes->CreateBoxes();
    ASSERT_TRUE(boxes->VirtualComCreated(0));
    // The box exists without a working port; PortTaken tells this case apart from other port
    // failures, and the box stays active.
    EXPECT_FALSE(boxes->Box(0)->VSPortAxOk());
    EXPECT_TRUE(boxes->Box(0)->PortTaken());
    EXPECT_FALSE(boxes->Box(0)->PortError().empty());
    EXPECT_FALSE(boxes->OneBoxOpened());
    EXPECT_TRUE(boxes->Settings.box[0].virtualComActive);
    EXPECT_EQ(station.messages,
              (std::vector<std::string>{
                  "Virtuelle COM-Ports werden installiert!\n\rSchnittstelle bereits belegt: Com 6"}));
    // Sending to a box without port does nothing.
    boxes->SendMwToBox(0, BoxValue{1, "1.0", false, "", 0, 0}, {});
}

// A port that cannot be made for another reason (here the port folder is a
// file) still names the driver, once for all such boxes.
TEST_F(BoxTest, APortThatCannotBeMadeOtherwiseNamesTheDriver) {
    // A file where the port folder should be makes every port creation fail for a reason other
    // than a taken number.
    std::ofstream(ports()) << "no folder";
    activate(0, 6);
    activate(1, 7);
    boxes->CreateBoxes();
    ASSERT_TRUE(boxes->VirtualComCreated(0));
    EXPECT_FALSE(boxes->Box(0)->VSPortAxOk());
    EXPECT_FALSE(boxes->Box(0)->PortTaken());
    // Two boxes fail, yet the driver message is shown only once.
    EXPECT_EQ(station.messages, (std::vector<std::string>{"VCP-Treiber nicht installiert!"}));
}

TEST_F(BoxTest, AFailedRegistrationLeavesTheBoxAndAMarkedPortIsNotRegisteredAgain) {
    // Registration fails, but the box is still created, and the message carries the host's error
    // text.
    station.registerOk = false;
    activate(0, 3);
    boxes->CreateBoxes();
    EXPECT_TRUE(boxes->VirtualComCreated(0));
    ASSERT_EQ(station.messages.size(), 1u);
    EXPECT_NE(station.messages[0].find("COM database not writable"), std::string::npos);

    // A port already marked needs no registration.
    station.registerOk = true;
    station.registered.clear();
    // After DestroyBoxes and a new CreateBoxes the port is already marked in the COM database
    // text, so RegisterComDB is not called.
    boxes->DestroyBoxes(false);
    boxes->CreateBoxes();
    EXPECT_TRUE(station.registered.empty());
}

TEST_F(BoxTest, DestroyRemovesThePortsAndCreateSkipsInactiveOrPortlessBoxes) {
    activate(0, 3);
    // COM 0 counts as no port, so box 1 is skipped even though it is active.
    activate(1, 0);                         // active without a COM number
    boxes->Settings.box[2].virtualCom = 9;  // not active
    boxes->CreateBoxes();
    EXPECT_TRUE(boxes->VirtualComCreated(0));
    EXPECT_FALSE(boxes->VirtualComCreated(1));
    EXPECT_FALSE(boxes->VirtualComCreated(2));
    EXPECT_TRUE(fs::exists(fs::symlink_status(link(3))));
    // A second call creates nothing twice.
    TBox* first = boxes->Box(0);
    // A second CreateBoxes leaves the existing box object in place.
    boxes->CreateBoxes();
    EXPECT_EQ(boxes->Box(0), first);

    boxes->DestroyBoxes(false);
    EXPECT_FALSE(boxes->VirtualComCreated(0));
    // DestroyBoxes removes the link from the folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link(3))));
}

TEST_F(BoxTest, ValuesGoOnlyToAnActiveCreatedBox) {
    auto client = boxWithClient(0, 3);
    const BoxValue value{4, "1.0", true, "", 0, 0};
    // -1, 8 and 99 lie outside the boxes, and box 1 was never created, so none of these sends
    // produce output.
    for (int index : {-1, 1, 8, 99}) boxes->SendMwToBox(index, value, {});
    EXPECT_EQ(receiveQuietly(*client), "");
    // Switching the box off in the settings stops sending even though the box still exists.
    boxes->Settings.box[0].virtualComActive = false;
    boxes->SendMwToBox(0, value, {});
    EXPECT_EQ(receiveQuietly(*client), "");
    boxes->Settings.box[0].virtualComActive = true;
    boxes->SendMwToBox(0, value, {});
    // The value's inch flag gives the inch unit.
    EXPECT_EQ(receiveLines(*client, 1), "4 MW +000001.0 inch  \r\n");
}

TEST_F(BoxTest, AnotherBoxTypeAnswersNothing) {
    // With this type set, neither commands nor values produce output or requests.
    boxes->Settings.box[0].virtualComBoxType = static_cast<TBoxType>(1);
    auto client = boxWithClient(0, 3);
    ASSERT_TRUE(client->send("i3xy"));
    boxes->SendMwToBox(0, BoxValue{3, "1.0", false, "", 0, 0}, {});
    EXPECT_EQ(receiveQuietly(*client), "");
    EXPECT_TRUE(station.requests.empty());
}

// A program nobody here wrote opens the COM link and asks for the identity.
TEST_F(BoxTest, AnExternalProgramReadsTheIdentification) {
    // Skipped when socat is not installed on the machine.
    if (const auto missing = test::MissingProgram("socat", "socat"); !missing.empty())
        GTEST_SKIP() << missing;
    activate(0, 7);
    boxes->CreateBoxes();
    // socat writes "i" to the link in raw mode and prints what comes back. timeout caps the whole
    // command at 20 s, and -t 3 lets socat keep reading for three seconds after its input ends.
    const std::string command = "printf i | timeout 20 socat -t 3 - '" + link(7).string() + ",rawer' 2>&1";
    std::string output;
    std::atomic<bool> done{false};
    // The command runs on another thread so that this thread can keep pumping the main loop until
    // the command ends.
    std::thread runner([&] {
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            ::pclose(pipe);
        }
        done = true;
    });
    loop.pumpUntil([&] { return done.load(); }, 30s);
    runner.join();
    EXPECT_EQ(output, kIdent);
}

// ---- The program's boxes ----------------------------------------------------

// The boxes as the program makes them: the data module's own box host, its
// texts from the shipped English file, its message boxes (the operator's
// answers scripted), the registrar of the COM database not installed in
// the program folder.
class DataModuleBoxes : public test::DataModuleTest {
  protected:
    // The data module gets this test's loop, port folder, English translator and scripted message
    // boxes. Its COM port list is marked filled with kComPortCount default entries, which
    // individual tests then edit.
    DataModuleBoxes() {
        tDataModuleEnv e = env();
        e.loop = &loop;
        e.boxPortFolder = ports();
        e.translator = &english.translator;
        e.messageBoxes = &operatorBoxes;
        d = std::make_unique<TD>(std::move(e));
        d->ComPorts.Entries.assign(kComPortCount, tComPortEntry{});
        d->ComPorts.Filled = true;
    }
    ~DataModuleBoxes() override {
        // The boxes are destroyed first, and only if the data module was created.
        if (d) d->DestroyBoxes(false);
        d.reset();
    }
    fs::path ports() const { return fs::path(dir.path()) / "ports"; }
    void activate(int box, int com) {
        // The data module keeps the box settings in parallel arrays instead of a BoxSettings
        // object.
        d->Settings.VirtualCom[std::size_t(box)] = com;
        d->Settings.VirtualComActive[std::size_t(box)] = true;
    }

    test::ShippedLanguage english{"English"};
    HeadlessMainLoop loop{clock};
    ScriptedMessageBoxes operatorBoxes;
    std::unique_ptr<TD> d;
};

// What could not be set up reaches the operator in a message box, and the
// box is not shown as one other programs can open.
TEST_F(DataModuleBoxes, APortPresentInHardwareIsSaidAndTheBoxSwitchedOff) {
    // Entry 4 stands for COM 5, since the list starts at COM 1.
    d->ComPorts.Entries[4].State = cpsPlugged;  // COM 5
    activate(2, 5);
    d->CreateBoxes();
    EXPECT_EQ(
        operatorBoxes.shown,
        (std::vector<std::string>{"Virtual COM ports are being installed!\n\rPort already in use: Com 5"}));
    // As in the box set test, the box is switched off, but here the message reaches the operator
    // translated, through a message box.
    EXPECT_FALSE(d->Settings.VirtualComActive[2]);
    EXPECT_FALSE(d->VirtualComCreated[2]);
}

TEST_F(DataModuleBoxes, APortThatCannotBeMadeIsSaidAndTheBoxHasNoPort) {
    std::string error;
    auto other = VirtualSerialPort::create(6, ports(), error);
    ASSERT_TRUE(other) << error;
    activate(0, 6);
    d->CreateBoxes();
    EXPECT_EQ(
        operatorBoxes.shown,
        (std::vector<std::string>{"Virtual COM ports are being installed!\n\rPort already in use: Com 6"}));
    EXPECT_TRUE(d->Settings.VirtualComActive[0]);
    // Unlike TBoxSet, the data module reports the box as not created when its port could not be
    // made, and BoxesSetUp is false.
    EXPECT_FALSE(d->VirtualComCreated[0]) << "no port path to offer";
    EXPECT_FALSE(d->BoxesSetUp());
}

TEST_F(DataModuleBoxes, AFailedRegistrationIsSaidWithItsReasonAndTheBoxWorks) {
    // An unmarked COM database text forces registration, which fails because the registrar is not
    // in the program folder; the message names the path and the system's no-such-file text.
    d->ComPorts.ComDBStr = "00,00,00,00";
    activate(0, 3);
    d->CreateBoxes();
    ASSERT_EQ(operatorBoxes.shown.size(), 1u);
    EXPECT_EQ(operatorBoxes.shown[0], "Virtual COM ports are being installed!\n\r" + programDir() +
                                          "Serivox cannot be started: " + std::strerror(ENOENT));
    // The box still works: its port exists and the boxes count as set up.
    EXPECT_TRUE(d->VirtualComCreated[0]);
    EXPECT_TRUE(d->BoxesSetUp());
}

}  // namespace
}  // namespace quorix
