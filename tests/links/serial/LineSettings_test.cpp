#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/FakeSerialPort.h"
#include "platform/serial/Termios2Speed.h"
#include "platform/serial/TermiosLineSettings.h"
#include "platform/serial/TermiosSerialPort.h"
#include "tests/links/serial/PtyPair.h"

namespace quorix {
namespace {

struct LineCase {
    std::string name;
    std::function<void(TComm&)> set;
    std::uint32_t baud;
    bool customSpeed;  // no termios constant: set through termios2
    tcflag_t cflagSet;
    tcflag_t cflagClear;
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

void line(TComm& c, TBaudrate b, TByteSize s, TParity p, TStopBits st) {
    c.SetBaudrate(b);
    c.SetByteSize(s);
    c.SetParity(p);
    c.SetStopBits(st);
}

constexpr tcflag_t kParity = PARENB | PARODD | CMSPAR;
constexpr tcflag_t kFlowIn = IXON | IXOFF | INPCK;

const LineCase kCases[] = {
    {"Defaults9600_8N1", [](TComm&) {}, 9600, false, CS8, kParity | CSTOPB | CRTSCTS, 0, kFlowIn},
    {"Gauge4800_7E2", [](TComm& c) { line(c, bd_4800, bs_7, pEven, sb_2); }, 4800, false,
     CS7 | PARENB | CSTOPB, PARODD | CMSPAR, 0, 0},
    {"Odd57600_8O1", [](TComm& c) { line(c, bd_57600, bs_8, pOdd, sb_1); }, 57600, false,
     CS8 | PARENB | PARODD, CMSPAR | CSTOPB, 0, 0},
    {"Mark", [](TComm& c) { line(c, bd_19200, bs_7, pMark, sb_1); }, 19200, false,
     CS7 | PARENB | CMSPAR | PARODD, CSTOPB, 0, 0},
    {"Space", [](TComm& c) { line(c, bd_38400, bs_7, pSpace, sb_1); }, 38400, false, CS7 | PARENB | CMSPAR,
     PARODD | CSTOPB, 0, 0},
    {"FiveBitsOneAndAHalfStop", [](TComm& c) { line(c, bd_110, bs_5, pNone, sb_1_5); }, 110, false,
     CS5 | CSTOPB, kParity, 0, 0},
    {"SixBits", [](TComm& c) { line(c, bd_300, bs_6, pNone, sb_1); }, 300, false, CS6, kParity | CSTOPB, 0,
     0},
    {"NonStandardSpeed14400", [](TComm& c) { c.SetBaudrate(bd_14400); }, 14400, true, CS8, kParity, 0, 0},
    {"Speed600", [](TComm& c) { c.SetBaudrate(bd_600); }, 600, false, CS8, 0, 0, 0},
    {"Speed1200", [](TComm& c) { c.SetBaudrate(bd_1200); }, 1200, false, CS8, 0, 0, 0},
    {"Speed2400", [](TComm& c) { c.SetBaudrate(bd_2400); }, 2400, false, CS8, 0, 0, 0},
    {"Speed115200", [](TComm& c) { c.SetBaudrate(bd_115200); }, 115200, false, CS8, 0, 0, 0},
    {"Speed230400", [](TComm& c) { c.SetBaudrate(bd_230400); }, 230400, false, CS8, 0, 0, 0},
    {"Speed460800", [](TComm& c) { c.SetBaudrate(bd_460800); }, 460800, false, CS8, 0, 0, 0},
    {"Speed921600", [](TComm& c) { c.SetBaudrate(bd_921600); }, 921600, false, CS8, 0, 0, 0},
    {"RtsCtsHandshake", [](TComm& c) { c.SetUseCTS(true); }, 9600, false, CS8 | CRTSCTS, 0, 0, 0},
    // No termios flag holds output on DSR; the setting changes nothing.
    {"DsrFlowHasNoTermiosBit", [](TComm& c) { c.SetUseDSR(true); }, 9600, false, CS8, CRTSCTS, 0, kFlowIn},
    {"XonXoffIn", [](TComm& c) { c.SetXOnXOffIn(true); }, 9600, false, CS8, 0, IXOFF, IXON},
    {"XonXoffOut", [](TComm& c) { c.SetXOnXOffOut(true); }, 9600, false, CS8, 0, IXON, IXOFF},
    {"ParityCheck",
     [](TComm& c) {
         c.SetParity(pEven);
         c.SetParityCheck(true);
     },
     9600, false, CS8 | PARENB, 0, INPCK, 0},
    {"ParityCheckWithoutParity", [](TComm& c) { c.SetParityCheck(true); }, 9600, false, CS8, 0, 0, INPCK},
};

std::string caseName(const ::testing::TestParamInfo<LineCase>& info) {
    return info.param.name;
}

// A termios record as a tty holds it before anyone configured it: cooked,
// echoing, with newline translation.
termios cookedTermios() {
    termios t{};
    t.c_iflag = ICRNL | IXON | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | IEXTEN;
    cfsetospeed(&t, B38400);
    cfsetispeed(&t, B38400);
    return t;
}

class LineSettingBits : public ::testing::TestWithParam<LineCase> {};

// Each setting of the component, as it leaves for the port, becomes the
// termios bits a serial driver acts on.
TEST_P(LineSettingBits, OfEverySetting) {
    const auto& c = GetParam();
    auto wire = std::make_shared<FakeSerialLine>();
    // The fake port opens any path; COM1 only has to stand for a device.
    ComPortMap map;
    map.set(1, "/dev/ttyS0");
    TComm comm(std::make_unique<FakeSerialPort>(wire), map);
    c.set(comm);
    ASSERT_TRUE(comm.Open());

    termios t = cookedTermios();
    bool custom = false;
    ASSERT_TRUE(applyLineSettings(wire->settings(), t, custom));
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(custom, c.customSpeed);
    if (c.customSpeed) {
        EXPECT_EQ(wire->settings().baud, c.baud);
    } else {
        EXPECT_EQ(cfgetospeed(&t), *standardSpeed(c.baud));
        EXPECT_EQ(cfgetispeed(&t), *standardSpeed(c.baud));
    }
}

INSTANTIATE_TEST_SUITE_P(TComm, LineSettingBits, ::testing::ValuesIn(kCases), caseName);

class LineSettingsOnATty : public ::testing::TestWithParam<LineCase> {};

// The same settings through a real tty, read back on the pty's master side,
// which reports the settings of its slave: the port holds the slave
// exclusively, so a second open of it is refused to any user but root.
// Ptys carry 8 bits without parity whatever is asked for, so data bits and
// parity are checked above only; speed, flow control and the raw line are
// checked here.
TEST_P(LineSettingsOnATty, AreWhatTheTtyHolds) {
    const auto& c = GetParam();
    testing::PtyPair pty;
    // The fake port opens any path; COM1 only has to stand for a device.
    ComPortMap map;
    map.set(1, "/dev/ttyS0");
    ASSERT_TRUE(map.set(1, pty.slavePath()));
    TComm comm(std::make_unique<TermiosSerialPort>(), map);
    c.set(comm);
    ASSERT_TRUE(comm.Open());

    const int fd = pty.master();
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    const tcflag_t held = CRTSCTS | CSTOPB;
    EXPECT_EQ(t.c_cflag & c.cflagSet & held, c.cflagSet & held);
    EXPECT_EQ(t.c_cflag & c.cflagClear & held, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(t.c_iflag & c.iflagClear & ~INPCK, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(readSpeed(fd), c.baud);
}

INSTANTIATE_TEST_SUITE_P(TComm, LineSettingsOnATty, ::testing::ValuesIn(kCases), caseName);

TEST(LineSettingsOnATty, ALineSettingWrittenWhileOpenAppliesAtOnce) {
    testing::PtyPair pty;
    // The fake port opens any path; COM1 only has to stand for a device.
    ComPortMap map;
    map.set(1, "/dev/ttyS0");
    ASSERT_TRUE(map.set(1, pty.slavePath()));
    TComm comm(std::make_unique<TermiosSerialPort>(), map);
    ASSERT_TRUE(comm.Open());
    const int fd = pty.master();  // reports the slave's settings, as above
    comm.SetBaudrate(bd_14400);
    EXPECT_EQ(readSpeed(fd), 14400u);
    comm.SetStopBits(sb_2);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(readSpeed(fd), 14400u);  // a later change keeps the odd speed
    comm.SetBaudrate(bd_9600);
    EXPECT_EQ(readSpeed(fd), 9600u);
}

TEST(TermiosLineSettings, WhatTermiosCannotExpressIsRefusedAndChangesNothing) {
    termios t = cookedTermios();
    const termios before = t;
    bool custom = false;
    SerialLineSettings s;
    s.dataBits = 4;
    EXPECT_FALSE(applyLineSettings(s, t, custom));
    s.dataBits = 8;
    s.baud = 0;
    EXPECT_FALSE(applyLineSettings(s, t, custom));
    EXPECT_EQ(t.c_cflag, before.c_cflag);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
}

TEST(TermiosLineSettings, FourDataBitsLeaveThePortAsItWas) {
    auto wire = std::make_shared<FakeSerialLine>();
    // The fake port opens any path; COM1 only has to stand for a device.
    ComPortMap map;
    map.set(1, "/dev/ttyS0");
    TComm comm(std::make_unique<FakeSerialPort>(wire), map);
    comm.SetByteSize(bs_7);
    ASSERT_TRUE(comm.Open());
    comm.SetByteSize(bs_4);
    EXPECT_EQ(wire->settings().dataBits, 7);
    EXPECT_TRUE(comm.IsOpen());
}

}  // namespace
}  // namespace quorix
