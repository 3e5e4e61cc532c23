/*
 * Checks the device command builders at two levels. The formatting helpers are tested on their
 * own: zero padding, part and serial number texts, and the 8-byte ANT identity messages. Then, on
 * CycleRig devices, the tests check which commands reach an FTDI cable, a serial line or an ANT
 * stick for each gauge type, description id and action. Most senders set AnforderStartTick even
 * when they write nothing, so the worker's timeout still runs; the tests pin down where that holds
 * and where it does not.
 */
#include <gtest/gtest.h>

#include "engine/cycle/DeviceCommands.h"
#include "engine/device/LedState.h"
#include "tests/engine/cycle/CycleRig.h"

namespace quorix {
namespace {

using test::CycleRig;
using test::TextGauge;

// Pads to the width but never cuts digits: 4294967295 at width 9 stays 10 digits, and width 0
// leaves the bare number.
TEST(DeviceCommandTexts, NumbersArePaddedWithLeadingZeros) {
    struct Case {
        std::uint32_t number;
        int width;
        const char* text;
    };
    for (const Case c : {Case{815, 9, "000000815"}, Case{0, 9, "000000000"}, Case{17, 8, "00000017"},
                         Case{123456789, 9, "123456789"}, Case{4294967295u, 9, "4294967295"},
                         Case{123456789, 8, "123456789"}, Case{5, 0, "5"}}) {
        EXPECT_EQ(ZeroPadded(c.number, c.width), c.text) << c.number;
    }
}

// The part number is padded to 9 digits and the serial number to 8. The code word is appended only
// when the flag is true.
TEST(DeviceCommandTexts, NumberWritesFollowTheGaugesFormat) {
    EXPECT_EQ(TeileNrCommand(815, false, "4711"), "T 000000815");
    EXPECT_EQ(TeileNrCommand(815, true, "4711"), "T 000000815 4711");
    EXPECT_EQ(SerNrCommand(17, false, "4711"), "S 00000017");
    EXPECT_EQ(SerNrCommand(17, true, "0815"), "S 00000017 0815");
}

// The first two bytes are zero, then the letter's byte, then the number least significant byte
// first, then a zero: 0x12345678 gives 78 56 34 12.
TEST(DeviceCommandTexts, AntIdentityWritesCarryTheNumberLeastSignificantByteFirst) {
    using M = std::array<std::uint8_t, 8>;
    EXPECT_EQ(AntIdWriteMessage('S', 17), (M{0x00, 0x00, 0x53, 0x11, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(AntIdWriteMessage('T', 0x12345678), (M{0x00, 0x00, 0x54, 0x78, 0x56, 0x34, 0x12, 0x00}));
}

class DeviceCommandsTest : public CycleRig {
  protected:
    // An FTDI gauge of description id 15 that can do everything but what
    // its type leaves out.
    tDevice& Gauge15(std::string type) {
        rDeviceDescr d = TextGauge();
        d.DeviceId = 15;
        d.NullenString = "Z\r";
        d.PresetString = "P\r";
        d.AbsolutString = "A\r";
        d.GetIdString = "ID?\r";
        d.GetSerNrString = "SN?\r";
        return Ftdi(d, std::move(type));
    }
    std::string Written() { return cable->written(); }
};

TEST_F(DeviceCommandsTest, NumberWritesReachAnFtdiGaugeWithCrAndTheCodeWordMasked) {
    // Diagnosis is on, and the window lines are drained first, so the final check sees only lines
    // from these sends.
    env.MasterCodeWord = "4711";
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    struct Case {
        const char* type;
        bool teileNr;
        std::string written;
    };
    // One type takes the code word after the number; the other gets the number alone.
    for (const Case& c : {Case{"Brakenol 3485R (Touch)", true, "T 000000815\r"},
                          Case{"Vastigon K7305", true, "T 000000815 4711\r"},
                          Case{"Brakenol 3485R (Touch)", false, "S 00000017\r"},
                          Case{"Vastigon K7305", false, "S 00000017 4711\r"}}) {
        SCOPED_TRACE(std::string(c.type) + (c.teileNr ? " part" : " serial"));
        tDevice& d = Gauge15(c.type);
        d.NewIdTeileNr = 815;
        d.NewIdSerienNr = 17;
        // Opening may already have written to the cable, so only the suffix after those bytes is
        // compared.
        const std::string before = Written();
        if (c.teileNr)
            SendSetTeileNr(d, 0, env);
        else
            SendSetSerNr(d, 0, env);
        EXPECT_EQ(Written().substr(before.size()), c.written);
        // The timeout start is set to the current tick.
        EXPECT_EQ(d.AnforderStartTick, Now());
    }
    // The code word was written to the cable but must never appear in a diagnostic line.
    for (const auto& l : FrmDiag().takeWindowLines()) EXPECT_EQ(l.find("4711"), std::string::npos) << l;
}

TEST_F(DeviceCommandsTest, NumberWritesGoOnlyWhereTheGaugeTakesThem) {
    // An RS-232 gauge has no number write; over FTDI a K7305 has both numbers.
    rDeviceDescr d = TextGauge();
    d.DeviceId = 15;
    tDevice& serial = Serial(d);
    serial.DeviceType = "Vastigon K7305";  // only its serial number over RS-232
    SendSetTeileNr(serial, 0, env);
    SendSetSerNr(serial, 0, env);
    EXPECT_EQ(line->written(), "");
    // Nothing is written, yet AnforderStartTick is still set.
    EXPECT_EQ(serial.AnforderStartTick, Now()) << "the timeout runs, so the worker reports it";
}

TEST_F(DeviceCommandsTest, AntIdentityWritesAreSentAsEightByteMessages) {
    rDeviceDescr descr = TextGauge();
    tDevice& d = Ant(descr);
    d.GeraeteOption = 1;  // the gauge has an identity
    d.NewIdSerienNr = 17;
    d.NewIdTeileNr = 0x01020304;
    SendSetSerNr(d, 0, env);
    tBufBytes sent = ant->SendedBytes();
    // Any further bytes of the send buffer are 0.
    std::vector<std::uint8_t> expected(sent.size(), 0);
    expected[2] = 0x53;
    expected[3] = 0x11;
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()), expected);
    SendSetTeileNr(d, 0, env);
    sent = ant->SendedBytes();
    // Only the first 8 bytes are compared; 0x01020304 appears as 04 03 02 01.
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 8),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x54, 0x04, 0x03, 0x02, 0x01, 0x00}));
    EXPECT_EQ(d.ANT_WaitStartTick, Now());
    EXPECT_EQ(d.LastFunkConnectTick, Now());
}

// Each case gives the text per gauge type, description id and action; a null text means the cable
// gets nothing.
TEST_F(DeviceCommandsTest, FunctionCommandsPerActionAndCapability) {
    struct Case {
        const char* type;
        int id;
        tDeviceAction action;
        const char* text;  // nullptr: nothing is sent
    };
    const std::vector<Case> cases{
        {"Vastigon K7305", 15, daMeister, "PRE"},
        {"Vastigon K7305", 15, daResetExtrem, "RST"},
        {"Vastigon K7305", 15, daStart, "START"},
        {"Vastigon K7305", 15, daStop, "STOP"},
        {"Vastigon K7305", 15, daPause, "PAUSE"},
        {"Vastigon K7305", 15, daMax, nullptr},
        {"Brakenol 3485BR (Touch)", 15, daStart, "START"},
        {"Brakenol 3485BR (Touch)", 15, daMeister, nullptr},
        {"Brakenol 3485BR (Touch)", 15, daMax, "MAX"},
        {"Brakenol 3485BR (Touch)", 15, daMin, "MIN"},
        {"Brakenol 3485BR (Touch)", 15, daDif, "DIF"},
        {"Brakenol 3485BR (Touch)", 15, daNor, "NOR"},
        {"Bolvane 730HKR", 10, daDif, "DEL"},
        {"Bolvane 730HKR", 10, daMax, "MAX"},
        {"Dornatrix 5300W", 15, daMax, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::string(ActionName(c.action)));
        rDeviceDescr d = TextGauge();
        d.DeviceId = c.id;
        tDevice& dev = Ftdi(d, c.type);
        SendFunctionCmd(dev, 0, env, c.action);
        // A CR is appended to every command text that is sent.
        EXPECT_EQ(Written(), c.text ? std::string(c.text) + "\r" : std::string());
        // The timeout start is set whether or not a command was sent.
        EXPECT_EQ(dev.AnforderStartTick, Now());
    }
}

// AntFunctionCmd gives the command and parameter for type 13, and nullopt where the type or action
// has none.
TEST_F(DeviceCommandsTest, FunctionCommandsOverAnt) {
    struct Case {
        std::uint8_t typeId;
        tDeviceAction action;
        std::optional<tAntCmd> cmd;
    };
    const std::vector<Case> cases{
        {13, daStart, tAntCmd{'J', 1}}, {13, daStop, tAntCmd{'J', 0}}, {13, daPause, std::nullopt},
        {13, daMax, tAntCmd{'B', 1}},   {13, daMin, tAntCmd{'B', 2}},  {13, daDif, tAntCmd{'B', 3}},
        {13, daNor, tAntCmd{'B', 0}},   {13, daMeister, std::nullopt}, {13, daResetExtrem, std::nullopt},
        {5, daStart, std::nullopt},     {5, daMax, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.typeId) + " " + std::string(ActionName(c.action)));
        // A fresh ANT device per case, so its send buffer holds only this case's bytes, or zeros
        // when nothing went out.
        tDevice& d = Ant(TextGauge());
        d.TypeID = c.typeId;
        EXPECT_EQ(AntFunctionCmd(d, c.action), c.cmd);
        AntSendFunctionCmd(d, 0, env, c.action);
        const tBufBytes sent = ant->SendedBytes();
        if (c.cmd) {
            EXPECT_EQ(sent[2], c.cmd->Cmd);
            EXPECT_EQ(sent[3], c.cmd->Par);
        } else {
            EXPECT_EQ(sent[2], 0) << "nothing was sent";
        }
    }
}

TEST_F(DeviceCommandsTest, DescriptionCommandsByRequestMode) {
    rDeviceDescr bytes = TextGauge();
    bytes.DeviceId = 5;
    bytes.AnforderMode = afBytes_;
    // In byte mode, the first NullenByteCnt bytes of _NullenBytes are sent.
    bytes._NullenBytes = {0x10, 0x20};
    bytes.NullenByteCnt = 2;
    tDevice& b = Serial(bytes);
    SendNullen(b, 0, env);
    // The length is passed explicitly so the expected bytes form an exact two-byte string.
    EXPECT_EQ(line->written(), std::string("\x10\x20", 2));

    tDevice& g = Gauge15("Brakenol 3485R (Touch)");
    SendNullen(g, 0, env);
    SendPreset(g, 0, env);
    SendAbsolut(g, 0, env);
    SendNullenAnalog(g, 0, env);
    SendGetDeviceType(g, 0, env);
    SendGetSerNr(g, 0, env);
    // Zero, preset and absolute come from the description's strings. The analog zero, device type
    // and serial texts are fixed ones, apart from the description's strings.
    EXPECT_EQ(Written(), "Z\rP\rA\rANA RST\rDES?\rSN?\r");

    // A K7305 cannot be zeroed or preset here.
    tDevice& k = Gauge15("Vastigon K7305");
    SendNullen(k, 0, env);
    SendPreset(k, 0, env);
    SendAbsolut(k, 0, env);
    EXPECT_EQ(Written(), "");

    tDevice& a = Ant(TextGauge());
    a.TypeID = 13;
    // Each sender is paired with the command and parameter bytes expected at positions 2 and 3 of
    // the ANT send buffer.
    const std::vector<std::pair<void (*)(tDevice&, int, tDeviceWorkEnv&), std::array<std::uint8_t, 2>>>
        antCmds{{SendNullen, {'0', 0}},
                {SendNullenAnalog, {'0', 1}},
                {SendPreset, {'P', 1}},
                {SendAbsolut, {'A', 0}}};
    for (const auto& [send, cmd] : antCmds) {
        send(a, 0, env);
        EXPECT_EQ(ant->SendedBytes()[2], cmd[0]);
        EXPECT_EQ(ant->SendedBytes()[3], cmd[1]);
    }
    // With TestStep 1 the test command byte at position 2 is 'N'.
    a.TestStep = 1;
    SendTest(a, 0, env);
    EXPECT_EQ(ant->SendedBytes()[2], 'N');
}

TEST_F(DeviceCommandsTest, IdentityRequestsAndTheNoIdSwitch) {
    tDevice& g = Gauge15("Brakenol 3485R (Touch)");
    // Moves into a later 2-second slot: 100000 / 2000 = 50 becomes 103000 / 2000 = 51.
    context.clock.advance(3000);
    SendGetId(g, 0, env);
    EXPECT_EQ(Written(), "ID?\r");
    EXPECT_EQ(g.OldSek, Now() / 2000) << "the refresh does not ask again in this slot";
    EXPECT_EQ(g.AnforderStartTick, Now());

    // With NoId set, nothing is sent and no timeout is started.
    env.NoId = true;
    tDevice& n = Gauge15("Brakenol 3485R (Touch)");
    SendGetId(n, 0, env);
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(n.AnforderStartTick, 0u) << "no timeout: no missing identity is reported";
}

TEST_F(DeviceCommandsTest, VersionRequests) {
    tDevice& g = Gauge15("Brakenol 3485R (Touch)");
    SendGetVersion(g, 0, env);
    EXPECT_EQ(Written(), "VER?\r");
    EXPECT_EQ(g.AnforderStartTick, 0u) << "the version answer is recognised by its content";

    rDeviceDescr other = TextGauge();
    other.DeviceId = 10;
    // A gauge of another type and description id 10 gets no version request.
    tDevice& o = Ftdi(other, "Bolvane 730HKR");
    SendGetVersion(o, 0, env);
    EXPECT_EQ(Written(), "");

    // Over ANT the version request starts both the timeout and the radio wait.
    tDevice& a = Ant(TextGauge());
    SendGetVersion(a, 0, env);
    EXPECT_EQ(ant->SendedBytes()[2], 'V');
    EXPECT_EQ(a.AnforderStartTick, Now());
    EXPECT_EQ(a.ANT_WaitStartTick, Now());
}

}  // namespace
}  // namespace quorix
