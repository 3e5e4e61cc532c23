/*
 * Tests TComm end to end on the slave side of a pseudo-terminal, so open, write and read go
 * through TermiosSerialPort to a real tty. SetUp maps COM 7 to the slave path in a ComPortMap
 * before any test builds a TComm. Each TComm from makeComm is given that port number and opens
 * whatever the map names for it. Tests write with Output and SendBytes and check what the pty
 * master receives, then feed the master and check Enter, EnterByte, EnterChar, the timeout flag,
 * the OnTimeout and OnError handlers, and error codes, which GetError clears when read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "tests/links/serial/PtyPair.h"
#include "tests/support/CaseName.h"

namespace quorix {
namespace {

using testing::PtyPair;

// The COM number every fixture test uses; SetUp maps it to the pty slave and makeComm selects it
// with SetPort.
constexpr std::uint16_t kCom = 7;

// A TComm on a real tty (the slave of a pty) reached through a COM number.
class TCommOnPty : public ::testing::Test {
  protected:
    // An ASSERT here stops the test if the map rejects the path, so no test body runs against an
    // unmapped port.
    void SetUp() override { ASSERT_TRUE(map.set(kCom, pty.slavePath())); }

    // Each call builds an independent TComm with its own TermiosSerialPort over the shared map, so
    // two of them can contend for the same tty as the busy-port tests need; the comm is returned
    // unopened.
    std::unique_ptr<TComm> makeComm() {
        auto comm = std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map);
        comm->SetPort(kCom);
        return comm;
    }

    PtyPair pty;
    ComPortMap map;
};

// Output returns the count written, 2 for "?\r". With no end byte configured, Enter reads through
// the carriage return and keeps it in the text, leaving no timeout and no error.
TEST_F(TCommOnPty, EnterReturnsTheTextThroughTheEndByte) {
    auto comm = makeComm();
    ASSERT_TRUE(comm->Open());
    EXPECT_EQ(comm->DevicePath(), pty.slavePath());
    EXPECT_EQ(comm->Output("?\r"), 2);
    EXPECT_EQ(pty.receive(2), "?\r");
    pty.send("12.5\r");
    std::string text;
    EXPECT_TRUE(comm->Enter(text));
    EXPECT_EQ(text, "12.5\r");
    EXPECT_FALSE(comm->TimeOutFlag());
    EXPECT_EQ(comm->GetError(), 0);
}

// With ';' as end byte, Enter stops after "1.23;" and the rest, "4.56\r", stays unread, so the
// next EnterByte yields '4'.
TEST_F(TCommOnPty, EnterStopsAtTheConfiguredEndByteAndLeavesTheRest) {
    auto comm = makeComm();
    comm->SetEOT(';');
    ASSERT_TRUE(comm->Open());
    pty.send("1.23;4.56\r");
    std::string text;
    EXPECT_TRUE(comm->Enter(text));
    EXPECT_EQ(text, "1.23;");
    std::uint8_t b = 0;
    EXPECT_TRUE(comm->EnterByte(b));
    EXPECT_EQ(b, '4');
}

// Text with no end byte makes Enter wait the 100 ms, set TimeOutFlag, call OnTimeout once and
// empty the output string, so both "stale" and the partial "12.5" are gone.
TEST_F(TCommOnPty, EnterWithoutEndByteTimesOutAndDropsWhatCame) {
    auto comm = makeComm();
    comm->SetEnterTimeout(100);
    int timeouts = 0;
    comm->OnTimeout = [&](TComm&) { ++timeouts; };
    ASSERT_TRUE(comm->Open());
    pty.send("12.5");
    std::string text = "stale";
    EXPECT_FALSE(comm->Enter(text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(comm->TimeOutFlag());
    EXPECT_EQ(timeouts, 1);
    // Running out of time is no sign of a line that went away.
    EXPECT_FALSE(comm->LineFailed());
}

// Single-byte reads behave differently from Enter. With no input they wait the timeout (checked
// against 100 ms to leave slack under the 150 set), zero or empty their output, return false, set
// no timeout flag and call no OnTimeout.
TEST_F(TCommOnPty, ReadsWithoutInputWaitTheTimeoutAndAreNoFailure) {
    auto comm = makeComm();
    comm->SetEnterTimeout(150);
    int timeouts = 0;
    comm->OnTimeout = [&](TComm&) { ++timeouts; };
    ASSERT_TRUE(comm->Open());

    const auto start = std::chrono::steady_clock::now();
    std::uint8_t b = 0xAA;
    EXPECT_FALSE(comm->EnterByte(b));
    // The bound is 100 ms rather than 150 so that timer granularity cannot fail the check.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(b, 0);
    std::string c = "x";
    EXPECT_FALSE(comm->EnterChar(c));
    EXPECT_EQ(c, "");
    EXPECT_FALSE(comm->TimeOutFlag());
    EXPECT_EQ(timeouts, 0);

    pty.send("A");
    EXPECT_TRUE(comm->EnterChar(c));
    EXPECT_EQ(c, "A");
}

// A zero timeout makes each read a poll that returns false at once when nothing is buffered. The
// loop below allows about 2000 tries, 1 ms apart, for the byte to cross the pty.
TEST_F(TCommOnPty, ZeroEnterTimeoutReturnsAtOnce) {
    auto comm = makeComm();
    comm->SetEnterTimeout(0);
    ASSERT_TRUE(comm->Open());
    std::uint8_t b = 0;
    EXPECT_FALSE(comm->EnterByte(b));
    pty.send("Z");
    // The byte is there once the pty has passed it on; a bounded number of
    // immediate reads must find it.
    bool got = false;
    for (int i = 0; i < 2000 && !got; ++i) {
        got = comm->EnterByte(b);
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(b, 'Z');
}

// SendBytes writes the smaller of the count and the vector size: 3 of 4, then all 4 for 99, then
// none for 0. The master therefore receives 3 + 4 + 0 + 1 = 8 bytes in that order.
TEST_F(TCommOnPty, SendBytesWritesOnlyTheCountAskedFor) {
    auto comm = makeComm();
    ASSERT_TRUE(comm->Open());
    const std::vector<std::uint8_t> frame{0x02, 0x0E, 0xC0, 0xFF};
    EXPECT_EQ(comm->SendBytes(frame, 3), 3);
    EXPECT_EQ(comm->SendBytes(frame, 99), 4);  // never past the array
    EXPECT_EQ(comm->SendBytes(frame, 0), 0);
    EXPECT_TRUE(comm->SendByte(0x55));
    EXPECT_EQ(pty.receive(8), std::string("\x02\x0E\xC0\x02\x0E\xC0\xFF\x55", 8));
}

// One language and the three texts ErrorText must return in it, compared byte for byte.
struct ErrorCase {
    TLanguage language;
    std::string cannotOpen;
    std::string closed;
    std::string alreadyClosed;
};

// Reuses the pty fixture and runs each test once per ErrorCase.
class TCommErrors : public TCommOnPty, public ::testing::WithParamInterface<ErrorCase> {};

// While holder owns the tty, Open on a second comm fails with two errors in order: cannot-open,
// then closed. With no handler set, only the last one, ceClosed, remains for ErrorText and
// GetError. With OnError set, both errors go to the handler and none remain.
TEST_P(TCommErrors, BusyPortIsRefusedWithCannotOpenThenClosed) {
    const auto& c = GetParam();
    auto holder = makeComm();
    ASSERT_TRUE(holder->Open());

    auto second = makeComm();
    second->SetLanguage(c.language);
    EXPECT_FALSE(second->Open());
    EXPECT_FALSE(second->IsOpen());
    EXPECT_TRUE(second->IsClose());
    EXPECT_EQ(second->ErrorText(), c.closed);
    EXPECT_EQ(second->GetError(), ceClosed);
    EXPECT_EQ(second->GetError(), 0);  // reading clears it

    std::vector<std::pair<int, std::string>> seen;
    second->OnError = [&](TComm&, int e, const std::string& t) { seen.emplace_back(e, t); };
    EXPECT_FALSE(second->Open());
    const std::vector<std::pair<int, std::string>> expected{{ceCannotOpen, c.cannotOpen},
                                                            {ceClosed, c.closed}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(second->GetError(), 0);  // a handler takes the error away

    // Once the holder lets go, the port opens.
    holder->Close();
    EXPECT_TRUE(second->Open());
}

// The first Close leaves no error; only the second Close records ceAlreadyClosed and its text.
TEST_P(TCommErrors, ClosingTwiceReportsAlreadyClosed) {
    const auto& c = GetParam();
    auto comm = makeComm();
    comm->SetLanguage(c.language);
    ASSERT_TRUE(comm->Open());
    comm->Close();
    EXPECT_EQ(comm->GetError(), 0);
    comm->Close();
    EXPECT_EQ(comm->ErrorText(), c.alreadyClosed);
    EXPECT_EQ(comm->GetError(), ceAlreadyClosed);
    EXPECT_TRUE(comm->IsClose());
    // No harm done: the port opens again.
    EXPECT_TRUE(comm->Open());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TCommErrors,
    ::testing::Values(ErrorCase{TLanguage::German, "Schnittstelle kann nicht geöffnet werden",
                                "Schnittstelle geschlossen", "Schnittstelle bereits geschlossen"},
                      ErrorCase{TLanguage::English, "Can\u00B4t open Interface", "Interface closed",
                                "Interface already close"}), quorix::test::CaseName());

// A hang-up differs from a quiet line. EnterByte fails well inside the 2000 ms timeout, checked at
// 1900, and sets both TimeOutFlag and LineFailed while still calling OnTimeout once. The following
// Enter fails the same way and counts a second timeout.
TEST_F(TCommOnPty, PeerHangUpIsAFailureAndThePortCanBeOpenedAgain) {
    // The port is reached through a link, as USB adapters are through
    // /dev/serial/by-id; after the hang-up the link leads to a new device.
    const auto dir = std::filesystem::temp_directory_path() / ("quorix-serial-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto link = dir / "gauge";
    // This removes a link left by an earlier run, since create_symlink fails if the path already
    // exists.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty.slavePath(), link);
    ASSERT_TRUE(map.set(kCom, link.string()));

    auto comm = makeComm();
    comm->SetEnterTimeout(2000);
    int timeouts = 0;
    comm->OnTimeout = [&](TComm&) { ++timeouts; };
    ASSERT_TRUE(comm->Open());
    pty.send("1");
    std::uint8_t b = 0;
    ASSERT_TRUE(comm->EnterByte(b));
    EXPECT_FALSE(comm->LineFailed());

    pty.hangUp();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(comm->EnterByte(b));
    EXPECT_TRUE(comm->TimeOutFlag());
    EXPECT_TRUE(comm->LineFailed());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));  // not a timeout
    EXPECT_EQ(timeouts, 1);
    std::string text;
    EXPECT_FALSE(comm->Enter(text));
    EXPECT_TRUE(comm->TimeOutFlag());
    EXPECT_EQ(timeouts, 2);

    PtyPair replacement;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(replacement.slavePath(), link);
    // Close after a failed line reports no error. The Open that follows resolves the link to the
    // replacement pty and clears LineFailed.
    comm->Close();
    EXPECT_EQ(comm->GetError(), 0);
    ASSERT_TRUE(comm->Open());
    EXPECT_FALSE(comm->LineFailed());
    replacement.send("12.5\r");
    EXPECT_TRUE(comm->Enter(text));
    EXPECT_EQ(text, "12.5\r");
    comm->Close();
    std::filesystem::remove_all(dir);
}

// A second Open on an open port succeeds with no error. The other comm's failed Open shows that
// the tty is still held exclusively.
TEST_F(TCommOnPty, OpenOnAnOpenPortReopensIt) {
    auto comm = makeComm();
    ASSERT_TRUE(comm->Open());
    ASSERT_TRUE(comm->Open());
    EXPECT_EQ(comm->GetError(), 0);
    // Still exclusive: the reopened port holds the lock again.
    auto other = makeComm();
    EXPECT_FALSE(other->Open());
}

// Three ways to fail: COM 3 names a regular file, COM 4 a path that does not exist, and COM 9 is
// not in the map. In each case Open fails and ceClosed is the error left behind.
TEST(TCommOpen, WhatIsNoSerialDeviceDoesNotOpen) {
    const auto file =
        std::filesystem::temp_directory_path() / ("quorix-notatty-" + std::to_string(::getpid()));
    // The temporary stream is closed at the end of the statement, so the file exists with its
    // content before any Open.
    std::ofstream(file) << "x";
    ComPortMap map;
    ASSERT_TRUE(map.set(3, file.string()));
    ASSERT_TRUE(map.set(4, "/dev/quorix-no-such-device"));
    for (const std::uint16_t port : {3, 4, 9}) {
        TComm comm(std::make_unique<TermiosSerialPort>(), map);
        comm.SetPort(port);
        EXPECT_FALSE(comm.Open()) << "COM" << port;
        EXPECT_EQ(comm.GetError(), ceClosed);
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace quorix
