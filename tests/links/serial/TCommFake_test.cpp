/*
 * Tests TComm over FakeSerialPort, whose shared FakeSerialLine records opens, written bytes, line
 * events, configure calls and purges. The line also lets a test feed input, script the modem lines
 * and force failures. The fixture maps COM5 and COM256, selects COM5, and counts OnTimeout calls,
 * which the tests use as the component's failure signal. Free tests at the end cover the event
 * mask, the error texts and the baud rate values.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/FakeSerialPort.h"

namespace quorix {
namespace {

using Event = FakeSerialLine::LineEvent;
using Line = FakeSerialLine::LineEvent::Line;

// The component on a scripted port: what a pty cannot show.
class TCommOnFake : public ::testing::Test {
  protected:
    // COM256 is mapped as well because PortNumbers treats it as the highest number that opens.
    TCommOnFake() {
        map.set(5, "/dev/ttyFAKE5");
        map.set(256, "/dev/ttyFAKE256");
        comm.SetPort(5);
        comm.OnTimeout = [this](TComm&) { ++timeouts; };
    }

    // line and map come before comm because members are built in declaration order and comm is
    // constructed from both.
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    ComPortMap map;
    TComm comm{std::make_unique<FakeSerialPort>(line), map};
    int timeouts = 0;
};

TEST_F(TCommOnFake, DefaultsOfANewComponent) {
    // A second component on the same line. Port 1 is its default even though the fixture map
    // leaves 1 unmapped.
    TComm c(std::make_unique<FakeSerialPort>(line), map);
    EXPECT_EQ(c.Port(), 1);
    EXPECT_EQ(c.Baudrate(), bd_9600);
    EXPECT_EQ(c.EnterTimeout(), 1000);
    EXPECT_EQ(c.OutputTimeout(), 1000);
    EXPECT_EQ(c.ByteSize(), bs_8);
    EXPECT_EQ(c.StopBits(), sb_1);
    EXPECT_EQ(c.Parity(), pNone);
    EXPECT_EQ(c.EOT(), 13);
    EXPECT_FALSE(c.UseDTR() || c.UseRTS() || c.UseCTS() || c.UseDSR() || c.NullDel() || c.ParityCheck() ||
                 c.XOnXOffIn() || c.XOnXOffOut());
    EXPECT_EQ(c.Language(), TLanguage::German);
    EXPECT_EQ(c.BufferInSize(), 1024);
    EXPECT_EQ(c.BufferOutSize(), 1024);
    EXPECT_EQ(c.Events(), 0);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(c.IsClose());
}

TEST_F(TCommOnFake, LinesOffInTheSettingsAreLoweredRightAfterOpen) {
    ASSERT_TRUE(comm.Open());
    // The system raised both on open; the settings take them down at once.
    const std::vector<Event> expected{
        {Line::Dtr, true}, {Line::Rts, true}, {Line::Dtr, false}, {Line::Rts, false}};
    EXPECT_EQ(line->lineEvents(), expected);
    EXPECT_FALSE(line->dtr());
    EXPECT_FALSE(line->rts());
}

TEST_F(TCommOnFake, LinesOnInTheSettingsStayRaised) {
    comm.SetUseDTR(true);
    comm.SetUseRTS(true);
    ASSERT_TRUE(comm.Open());
    EXPECT_TRUE(line->dtr());
    EXPECT_TRUE(line->rts());
}

TEST_F(TCommOnFake, DtrPulseAndRtsFollowTheCalls) {
    ASSERT_TRUE(comm.Open());
    // Only the events after Open are compared, so the raise and lower done at open are left out.
    const auto before = line->lineEvents().size();
    comm.SetDTRStat(false);
    comm.SetDTRStat(true);
    comm.SetRTSStat(true);
    comm.Break(true);
    // Reset ends the break and leaves DTR and RTS raised, as the last event and the checks below
    // show.
    comm.Reset();
    auto events = line->lineEvents();
    events.erase(events.begin(), events.begin() + static_cast<long>(before));
    const std::vector<Event> expected{
        {Line::Dtr, false}, {Line::Dtr, true}, {Line::Rts, true}, {Line::Break, true}, {Line::Break, false}};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(line->dtr());
    EXPECT_TRUE(line->rts());
    EXPECT_FALSE(line->breakOn());
}

TEST_F(TCommOnFake, LineCallsOnAClosedPortDoNothing) {
    comm.SetDTRStat(true);
    comm.SetRTSStat(true);
    comm.Break(true);
    EXPECT_TRUE(line->lineEvents().empty());
    std::uint32_t mask = 1;
    EXPECT_FALSE(comm.ReadCommModemStat(mask));
    TComStat stat;
    EXPECT_FALSE(comm.ReadCommStat(stat));
}

TEST_F(TCommOnFake, ModemStatusBitsPerLine) {
    struct Case {
        ModemLines lines;
        std::uint32_t mask;
    };
    // ModemLines lists CTS, DSR, ring and carrier in that order; with all four up, the bits OR to
    // 0xF0.
    const Case cases[] = {
        {{false, false, false, false}, 0},         {{true, false, false, false}, MS_CTS_ON},
        {{false, true, false, false}, MS_DSR_ON},  {{false, false, true, false}, MS_RING_ON},
        {{false, false, false, true}, MS_RLSD_ON}, {{true, true, true, true}, 0xF0},
    };
    ASSERT_TRUE(comm.Open());
    for (const auto& c : cases) {
        line->setModemLines(c.lines);
        // Starting from 0xFFFF shows that the call overwrites the mask instead of adding bits to
        // it.
        std::uint32_t mask = 0xFFFF;
        EXPECT_TRUE(comm.ReadCommModemStat(mask));
        EXPECT_EQ(mask, c.mask);
    }
}

TEST_F(TCommOnFake, ModemStatusThatCannotBeReadIsNotReportedAsLinesLow) {
    ASSERT_TRUE(comm.Open());
    line->setModemLines({true, true, false, false});
    line->setModemStatusFails(true);
    std::uint32_t mask = 0xFFFF;
    EXPECT_FALSE(comm.ReadCommModemStat(mask));
    // A failed status read returns false and clears the mask rather than leaving old bits in it.
    EXPECT_EQ(mask, 0u);
}

TEST_F(TCommOnFake, SevenDataBitsCutTheEighthBitBothWays) {
    comm.SetByteSize(bs_7);
    comm.SetParity(pEven);
    ASSERT_TRUE(comm.Open());
    // Each fed byte loses its top bit (0xB1 becomes 0x31, '1'), and 0x8D becomes 13, the default
    // EOT; output is cut the same way.
    line->feed("\xB1\xB2\x8D");
    std::string text;
    EXPECT_TRUE(comm.Enter(text));
    EXPECT_EQ(text, "12\r");
    EXPECT_EQ(comm.Output("\xBF\x8D"), 2);
    EXPECT_EQ(line->written(), "?\r");
}

TEST_F(TCommOnFake, NullDelDropsNulBytes) {
    comm.SetNullDel(true);
    ASSERT_TRUE(comm.Open());
    // The explicit length keeps both NUL bytes in the string; Enter drops them and keeps the rest.
    line->feed(std::string("1\0\0002\r", 5));
    std::string text;
    EXPECT_TRUE(comm.Enter(text));
    EXPECT_EQ(text, "12\r");
}

TEST_F(TCommOnFake, TimeoutsReachThePortAtOpen) {
    comm.SetEnterTimeout(250);
    comm.SetOutputTimeout(30);
    ASSERT_TRUE(comm.Open());
    std::uint8_t b = 0;
    comm.EnterByte(b);
    EXPECT_EQ(line->lastReadTimeoutMs(), 250);
    comm.Output("abcd");
    // The write timeout is the output timeout times the byte count: 4 bytes at 30 ms give 120.
    EXPECT_EQ(line->lastWriteTimeoutMs(), 4 * 30);  // per byte

    comm.SetEnterTimeout(20);
    comm.SetOutputTimeout(5);
    comm.EnterByte(b);
    comm.Output("ab");
    // Timeouts set while the port is open are not applied yet: reads still wait 250 ms and writes
    // 30 ms per byte.
    EXPECT_EQ(line->lastReadTimeoutMs(), 250);
    EXPECT_EQ(line->lastWriteTimeoutMs(), 2 * 30);
    // Opening again on the open component succeeds and takes up the new values, 20 ms and 2 × 5
    // ms.
    ASSERT_TRUE(comm.Open());
    comm.EnterByte(b);
    comm.Output("ab");
    EXPECT_EQ(line->lastReadTimeoutMs(), 20);
    EXPECT_EQ(line->lastWriteTimeoutMs(), 2 * 5);
}

TEST_F(TCommOnFake, InvalidTimeoutsKeepThePreviousOnes) {
    comm.SetEnterTimeout(300);
    // A negative enter timeout is ignored while 0 is taken; for the output timeout, both 0 and
    // negatives are ignored.
    comm.SetEnterTimeout(-5);
    EXPECT_EQ(comm.EnterTimeout(), 300);
    comm.SetEnterTimeout(0);
    EXPECT_EQ(comm.EnterTimeout(), 0);
    comm.SetOutputTimeout(200);
    comm.SetOutputTimeout(0);
    comm.SetOutputTimeout(-1);
    EXPECT_EQ(comm.OutputTimeout(), 200);
}

TEST_F(TCommOnFake, FailingReadIsAFailureButATimeoutIsNot) {
    comm.SetEnterTimeout(10);
    ASSERT_TRUE(comm.Open());
    std::uint8_t b = 7;
    // No input within 10 ms: EnterByte fails, yet neither TimeOutFlag nor OnTimeout marks it.
    EXPECT_FALSE(comm.EnterByte(b));
    EXPECT_FALSE(comm.TimeOutFlag());
    EXPECT_EQ(timeouts, 0);

    line->setReadFails(true);
    EXPECT_FALSE(comm.EnterByte(b));
    // A read error zeroes the output byte, sets TimeOutFlag and fires OnTimeout.
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(comm.TimeOutFlag());
    std::string c;
    EXPECT_FALSE(comm.EnterChar(c));
    EXPECT_TRUE(comm.TimeOutFlag());
    EXPECT_EQ(timeouts, 2);

    // Each read starts with the flag cleared.
    line->setReadFails(false);
    line->feed("x");
    EXPECT_TRUE(comm.EnterByte(b));
    EXPECT_FALSE(comm.TimeOutFlag());
}

TEST_F(TCommOnFake, HangUpWhileWaitingEndsTheWaitAsAFailure) {
    comm.SetEnterTimeout(10'000);
    ASSERT_TRUE(comm.Open());
    line->feed("12");
    std::thread device([&] {
        // Let the reader take the two bytes and wait for more.
        for (int i = 0; i < 5000 && line->pendingInput() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        line->hangUp();
    });
    std::string text;
    EXPECT_FALSE(comm.Enter(text));
    device.join();
    // The partial "12" is discarded, and the hang-up counts as one failure.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(comm.TimeOutFlag());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(TCommOnFake, FailingOrIncompleteWritesFireOnTimeout) {
    ASSERT_TRUE(comm.Open());
    line->setWriteCapacity(3);
    // With room for 3 bytes, Output reports the 3 it wrote, and the incomplete write fires
    // OnTimeout.
    EXPECT_EQ(comm.Output("12345"), 3);
    EXPECT_EQ(timeouts, 1);
    // After those three bytes, a further single byte is not taken either; SendByte fails and fires
    // again.
    EXPECT_FALSE(comm.SendByte(1));
    EXPECT_EQ(timeouts, 2);
    line->setWriteCapacity(-1);
    line->setWriteFails(true);
    const std::uint8_t bytes[] = {1, 2};
    // A failing write reports 0 bytes and fires once for the whole call.
    EXPECT_EQ(comm.SendBytes(bytes, 2), 0);
    EXPECT_EQ(timeouts, 3);
}

TEST_F(TCommOnFake, ClosedPortOperationsReturnNothingWithoutTouchingThePort) {
    std::string text = "x";
    std::uint8_t b = 9;
    const std::uint8_t bytes[] = {1};
    // Without Open, each call returns an empty result and clears its out parameter; none opens the
    // port or fires OnTimeout.
    EXPECT_EQ(comm.Output("?\r"), 0);
    EXPECT_FALSE(comm.SendByte(1));
    EXPECT_EQ(comm.SendBytes(bytes, 1), 0);
    EXPECT_FALSE(comm.Enter(text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(comm.EnterByte(b));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(line->openCount(), 0);
    EXPECT_EQ(line->written(), "");
    EXPECT_EQ(timeouts, 0);
}

TEST_F(TCommOnFake, PortNumbers) {
    struct Case {
        std::uint16_t set;
        std::uint16_t stored;
        bool opens;
        std::string path;
    };
    const Case cases[] = {
        {0, 1, false, ""},  // port 1 is not mapped in this map
        {5, 5, true, "/dev/ttyFAKE5"},
        {256, 256, true, "/dev/ttyFAKE256"},
        // Above the range: kept and refused, never bent onto another port.
        {257, 257, false, ""},
        {300, 300, false, ""},
    };
    // With 1 unmapped, a 0 that the setter turns into 1 must fail to open rather than reach some
    // other device.
    map.erase(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // A fresh line for each case, so openCount and openedPath reflect this case only.
        auto l = std::make_shared<FakeSerialLine>();
        TComm t(std::make_unique<FakeSerialPort>(l), map);
        t.SetPort(c.set);
        EXPECT_EQ(t.Port(), c.stored);
        EXPECT_EQ(t.Open(), c.opens);
        EXPECT_EQ(l->openedPath(), c.path);
        EXPECT_EQ(l->openCount(), c.opens ? 1 : 0);
        if (!c.opens) {
            // An unmapped or out-of-range number leaves GetError at ceClosed, and the line is
            // never opened.
            EXPECT_EQ(t.GetError(), ceClosed);
        }
    }
}

TEST_F(TCommOnFake, LineSettingsReachAnOpenPortAtOnceAndOthersAtTheNextOpen) {
    ASSERT_TRUE(comm.Open());
    const auto count = line->configureCount();
    comm.SetBaudrate(bd_4800);
    comm.SetByteSize(bs_7);
    comm.SetParity(pEven);
    comm.SetStopBits(sb_2);
    // Each of the four setters reconfigures the open port once.
    EXPECT_EQ(line->configureCount(), count + 4);
    auto s = line->settings();
    EXPECT_EQ(s.baud, 4800u);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.parity, SerialParity::Even);
    EXPECT_EQ(s.stopBits, SerialStopBits::Two);

    comm.SetUseCTS(true);
    comm.SetXOnXOffIn(true);
    // CTS flow and XON/XOFF are not pushed to an open port; the next Open carries them.
    EXPECT_FALSE(line->settings().ctsFlow);
    ASSERT_TRUE(comm.Open());
    s = line->settings();
    EXPECT_TRUE(s.ctsFlow);
    EXPECT_TRUE(s.xonIn);
    EXPECT_FALSE(s.xonOut);
}

TEST_F(TCommOnFake, RefusedLineSettingsStillSetTheLines) {
    comm.SetUseDTR(true);
    line->setConfigureFails(true);
    // Open still succeeds when the line refuses its settings, and DTR and RTS follow the
    // component's settings.
    ASSERT_TRUE(comm.Open());
    EXPECT_TRUE(line->dtr());
    EXPECT_FALSE(line->rts());
}

TEST_F(TCommOnFake, FlushAndQueueStatus) {
    ASSERT_TRUE(comm.Open());
    line->feed("abc");
    TComStat stat;
    ASSERT_TRUE(comm.ReadCommStat(stat));
    EXPECT_EQ(stat.cbInQue, 3u);
    comm.FlushBuffers();
    EXPECT_EQ(line->purgeCount(), 2);  // transmit queue, then receive queue
    ASSERT_TRUE(comm.ReadCommStat(stat));
    EXPECT_EQ(stat.cbInQue, 0u);
}

TEST_F(TCommOnFake, OpenFailureLeavesTheComponentClosed) {
    // EACCES from the port makes Open fail with ceClosed; once it is cleared, the same component
    // opens.
    line->setOpenError(EACCES);
    EXPECT_FALSE(comm.Open());
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(comm.IsClose());
    EXPECT_EQ(comm.GetError(), ceClosed);
    line->setOpenError(0);
    EXPECT_TRUE(comm.Open());
}

TEST_F(TCommOnFake, EnterGivesUpOnEndlessInputWithoutTheEndByte) {
    comm.SetEnterTimeout(10);
    ASSERT_TRUE(comm.Open());
    // kMaxEnterLength + 10 digits before the CR: Enter gives up, returns empty text and sets the
    // flag.
    line->feed(std::string(TComm::kMaxEnterLength + 10, '5') + "\r");
    std::string text;
    EXPECT_FALSE(comm.Enter(text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(comm.TimeOutFlag());
}

TEST(CommEvents, MaskBitsOfTheEventSet) {
    EXPECT_EQ(CommEventMask(0), 0u);
    // RxChar is bit 0, PErr together with Ring gives bits 8 and 9, and all ten events fill the low
    // ten bits.
    EXPECT_EQ(CommEventMask(CommEventSet({tceRxChar})), 0x01u);
    EXPECT_EQ(CommEventMask(CommEventSet({tceBreak, tceCts, tceDsr, tceErr, tcePErr, tceRing, tceRlsd,
                                          tceRxChar, tceRxFlag, tceTxEmpty})),
              0x3FFu);
    EXPECT_EQ(CommEventMask(CommEventSet({tcePErr, tceRing})), 0x300u);
}

TEST(CommErrors, TextsOfEveryNumber) {
    struct Case {
        int number;
        const char* german;
        const char* english;
    };
    // Numbers 1 to 11 each have a German and an English text; 0, 12 and -1 give an empty string in
    // both languages.
    const Case cases[] = {
        {1, "Schnittstelle bereits offen", "Interface already open"},
        {2, "Schnittstelle bereits geschlossen", "Interface already close"},
        {3, "Schnittstelle geschlossen", "Interface closed"},
        {4, "Unterbrechungsanforderung empfangen", "Break detected"},
        {5, "Rahmenfehler", "Framing error"},
        {6, "Modus wird nicht unterstützt", "Mode not supported"},
        {7, "Zeichen verloren", "Characters lost"},
        {8, "Paritätsfehler", "Parity error"},
        {9, "Überlauf der Empfangswarteschlange", "In queue overload"},
        {10, "Überlauf der Sendewarteschlange", "Out queue overload"},
        {11, "Schnittstelle kann nicht geöffnet werden", "Can\xC2\xB4t open Interface"},
        {0, "", ""},
        {12, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommErrorText(c.number, TLanguage::German), c.german) << c.number;
        EXPECT_EQ(CommErrorText(c.number, TLanguage::English), c.english) << c.number;
    }
}

TEST(Baudrates, EveryMemberHasItsRate) {
    const std::uint32_t rates[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                   19200, 38400, 57600, 115200, 230400, 460800, 921600};
    // rates[i] is indexed by the enum value, so this relies on bd_110 being 0 and the members
    // running contiguously in this order up to bd_921600.
    for (int i = bd_110; i <= bd_921600; ++i) {
        EXPECT_EQ(BaudrateValue(static_cast<TBaudrate>(i)), rates[i]);
    }
}

}  // namespace
}  // namespace quorix
