// The 256-entry COM list built from the COM database text and the serial
// port lines of a prepared machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/devicelinks/ComDbText.h"
#include "engine/devicelinks/ComPortList.h"
#include "foundation/DiagLog.h"
#include "foundation/SystemInfo.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/serial/ComPortMap.h"

namespace quorix::test {
namespace {

// A machine with a COM database text (or none) and serial port lines.
class PreparedMachine final : public SystemInfo {
  public:
    // Only the serial-comm key under LocalMachine yields lines, and an empty serialComm reports
    // failure rather than success with no lines.
    bool GetRegValueList(RegRoot root, std::string_view key, std::vector<std::string>& list) const override {
        list.clear();
        if (root == RegRoot::LocalMachine && key == kSerialCommKey) list = serialComm;
        return !list.empty();
    }
    bool GetRegValueStr(RegRoot root, std::string_view key, std::string_view name,
                        std::string& value) const override {
        // Reading fails while comDb is unset, so "no database" differs from an empty text "",
        // which reads back as success.
        if (root != RegRoot::LocalMachine || key != kComNameArbiterKey || name != "ComDB" || !comDb)
            return false;
        value = *comDb;
        return true;
    }
    void GetServiceList(std::vector<std::string>& list) const override { list.clear(); }

    std::optional<std::string> comDb;
    std::vector<std::string> serialComm;
};

// Counts lines that contain text anywhere, so a phrase embedded in a longer log line still counts.
std::size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; }));
}

// Walks COM 1 to kComPortCount upward, so the result is ascending and compares directly with the
// expected vectors.
std::vector<int> PortsInState(const tComPortList& list, int state) {
    std::vector<int> out;
    for (int com = 1; com <= kComPortCount; ++com)
        if (list.StateOf(com) == state) out.push_back(com);
    return out;
}

class ComPortListTest : public ::testing::Test {
  protected:
    // Diagnose makes the fill write log lines, and draining the window first leaves each test
    // counting only its own lines.
    void SetUp() override {
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
    }
    void TearDown() override { FrmDiag().Diagnose = false; }

    void Fill() { list.FillListComPorts_3_256(machine, tSteuteProbe{}); }

    PreparedMachine machine;
    tComPortList list;
};

// Joins with commas, e.g. Bytes(3, "FF") gives "FF,FF,FF".
std::string Bytes(int count, const std::string& byte) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + byte;
    return text;
}

TEST_F(ComPortListTest, ComDatabaseBitmapTable) {
    struct Case {
        const char* name;
        std::optional<std::string> comDb;
        std::vector<int> reserved;
        std::size_t errorLines;  // "Error: ComPort Number > 256"
    };
    std::vector<int> all(kComPortCount);
    for (int i = 0; i < kComPortCount; ++i) all[static_cast<std::size_t>(i)] = i + 1;
    // Worked bits: in "01,00,80" byte 0 bit 0 is COM 1 and byte 2 bit 7 is 8*2+7+1 = 24. In
    // "00,00,00,00,40" byte 4 bit 6 is 32+6+1 = 39. A 33rd byte starts at COM 257, so FF logs
    // eight errors and 15 (three set bits) logs three.
    const Case cases[] = {
        {"03: COM1 and COM2", "03", {1, 2}, 0},
        {"bytes 1, 0, 128", "01,00,80", {1, 24}, 0},
        {"bit j of byte k is COM 8k + j + 1", "00,00,00,00,40", {39}, 0},
        {"empty text", "", {}, 0},
        {"32 bytes all set", Bytes(32, "FF"), all, 0},
        {"33rd byte lies above 256", Bytes(32, "00") + ",FF", {}, 8},
        {"33rd byte with three bits", Bytes(32, "00") + ",15", {}, 3},
        {"a last byte of one digit counts as none", "01,8", {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.comDb = c.comDb;
        // Resets the list so reservations from the previous case cannot leak into this one.
        list = {};
        Fill();
        ASSERT_EQ(list.Entries.size(), 256u);
        EXPECT_EQ(PortsInState(list, cpsReserved), c.reserved);
        EXPECT_EQ(list.ComDBStr, c.comDb.value_or(""));
        const auto lines = FrmDiag().takeWindowLines();
        EXPECT_EQ(CountLines(lines, "Error: ComPort Number > 256"), c.errorLines);
        // The length line is logged once per fill and gives the length of the stored text.
        EXPECT_EQ(CountLines(lines, "ComDB Str Lenght: " + std::to_string(list.ComDBStr.size())), 1u);
    }
    machine.comDb = "03";
    Fill();
    EXPECT_EQ(list.Entries[0], (tComPortEntry{"COM 1 (occupied)", cpsReserved}));
    EXPECT_EQ(list.Entries[1], (tComPortEntry{"COM 2 (occupied)", cpsReserved}));
    EXPECT_EQ(list.Entries[2], (tComPortEntry{"COM 3", cpsFree}));
    EXPECT_EQ(list.Entries[255], (tComPortEntry{"COM 256", cpsFree}));
}

TEST_F(ComPortListTest, MissingDatabaseKeepsThePreviousTextAndEditsNeverLengthenIt) {
    // The second fill finds no database and keeps "03,00", and the reservations are still read
    // from that kept text.
    machine.comDb = "03,00";
    Fill();
    machine.comDb.reset();
    Fill();
    EXPECT_EQ(list.ComDBStr, "03,00");
    EXPECT_EQ(PortsInState(list, cpsReserved), (std::vector<int>{1, 2}));

    // A box claims COM 12 and then COM 17: only the first fits the text.
    std::string text = list.ComDBStr;
    // COM 12 is byte 1 bit 3 (8+3+1), turning "00" into "08". COM 17 needs a third byte the text
    // lacks, so the call fails and the length stays 5.
    EXPECT_TRUE(ComDbMarkPort(text, 12));
    EXPECT_FALSE(ComDbMarkPort(text, 17));
    EXPECT_EQ(text, "03,08");
    machine.comDb = text;
    Fill();
    EXPECT_EQ(PortsInState(list, cpsReserved), (std::vector<int>{1, 2, 12}));
    EXPECT_EQ(list.ComDBStr.size(), 5u);
}

TEST_F(ComPortListTest, SerialPortLinesTable) {
    // COM 1, 5 and 7 are both listed and reserved, and the test expects them marked plugged. COM
    // 20 and COM 256 are listed but not reserved, so they stay free.
    machine.comDb = "FF,FF";  // COM1 to COM16 reserved
    machine.serialComm = {
        "\\Device\\Serial0|COM1",       "\\Device\\BthModem0|COM5",
        "\\Device\\BthModem1",     // no "|": listed without a number
        "\\Device\\VCP0|COM20",    // present but not reserved
        "\\Device\\Serial1|COM0",  // numbers outside 1..256
        "\\Device\\Serial2|COM300",     "\\Device\\Serial3|COMx",
        "\\Device\\Parallel0|LPT1",      // not a COM entry
        "\\Device\\USBSER000|COM7junk",  // the leading number counts
        "\\Device\\BthModem2|COM256x",
    };
    Fill();
    EXPECT_EQ(PortsInState(list, cpsPlugged), (std::vector<int>{1, 5, 7}));
    EXPECT_EQ(list.Entries[4], (tComPortEntry{"COM 5 (plugged)", cpsPlugged}));
    EXPECT_EQ(list.Entries[19], (tComPortEntry{"COM 20", cpsFree}));
    EXPECT_EQ(list.StateOf(256), cpsFree);
    // Each BthModem line is kept without its device prefix, with the leading number of its COM
    // part, or 0 when there is none.
    EXPECT_EQ(list.BthPorts, (std::vector<tBthComPort>{
                                 {"BthModem0|COM5", 5}, {"BthModem1", 0}, {"BthModem2|COM256x", 256}}));
    const auto lines = FrmDiag().takeWindowLines();
    // The three errors are COM0, COM300 and COMx. The LPT1 line is not a COM entry and logs
    // nothing.
    EXPECT_EQ(CountLines(lines, "Error: ComPort Number not in 1..256"), 3u);
    EXPECT_EQ(CountLines(lines, " plugged"), 3u);
    EXPECT_EQ(CountLines(lines, "COM5 plugged"), 1u);

    // Filled once: asked again without `again` it stays as it is.
    tComPortList once;
    // A fresh list fills on the first call. The later call with false ignores the changed
    // database, and the call with true refills, so COM 1, no longer reserved, turns free.
    once.GetComPorts(false, machine, {});
    EXPECT_TRUE(once.Filled);
    machine.comDb = "00";
    once.GetComPorts(false, machine, {});
    EXPECT_EQ(once.StateOf(1), cpsPlugged);
    once.GetComPorts(true, machine, {});
    EXPECT_EQ(once.StateOf(1), cpsFree);
}

// Each line stands alone: a bridge line without a number must not be taken
// for the port of the line before it.
TEST_F(ComPortListTest, NoPortNumberCarriesOverToTheNextLine) {
    machine.comDb = "00";
    machine.serialComm = {"\\Device\\VCP0|COM7", "\\Device\\Silabser0", "\\Device\\Silabser1|LPT2"};
    std::vector<int> probed;
    std::unique_ptr<tSteuteReceiver> receiver;
    // The probe records every COM it is asked about, so an empty record shows no line was probed
    // with a number borrowed from an earlier line.
    tSteuteProbe probe{&receiver,
                       [&](int com) {
                           probed.push_back(com);
                           return std::unique_ptr<tSteuteReceiver>();
                       },
                       {}};
    list.FillListComPorts_3_256(machine, probe);
    EXPECT_TRUE(probed.empty());
    EXPECT_EQ(CountLines(FrmDiag().takeWindowLines(), "not in 1..256"), 0u);
}

// Only COM 1 and 2 are considered. COM 2 maps to a missing path and is never passed to the open
// check, and COM 3 is skipped although it maps to /dev/null.
TEST(EnumComPorts12, OnlyPortsOneAndTwoThatTheMapNamesExistAndOpen) {
    ComPortMap map;
    map.erase(1);
    map.erase(2);
    EXPECT_TRUE(EnumComPorts_1_2(map, [](int) { return true; }).empty());

    ASSERT_TRUE(map.set(1, "/dev/null"));
    ASSERT_TRUE(map.set(2, "/nonexistent/ttyS1"));
    ASSERT_TRUE(map.set(3, "/dev/null"));
    std::vector<int> asked;
    const auto opened = EnumComPorts_1_2(map, [&](int com) {
        asked.push_back(com);
        return true;
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"COM1"}));
    EXPECT_EQ(asked, (std::vector<int>{1}));
    // With an open check that always fails, COM 1 is dropped as well, so the result is empty.
    EXPECT_TRUE(EnumComPorts_1_2(map, [](int) { return false; }).empty());
}

}  // namespace
}  // namespace quorix::test
