/*
 * Drives the simulated FTDI bus through the same calls a real driver offers: listing, opening by
 * index, serial or description, injected failures, line settings, scripted replies, blocking
 * reads, unplugging and input wake-ups. The fixture owns a FakeClock and a SimFtBus built on it,
 * so delays and read timeouts move only when a test advances that clock. plug() returns a cable
 * object through which the test feeds received bytes, modem status and pins, and reads back what
 * the bus set. Several tests block a reader or poll from a worker thread while the main thread
 * scripts the cable, so they lean on the bus's own locking and on its waking of blocked reads.
 */
#include "sim/ftdi/SimFtBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/FakeClock.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

class SimFtBusTest : public ::testing::Test {
  protected:
    // A failed open only records a non-fatal failure and returns 0, so the test goes on and its
    // later calls on that handle fail on their own checks.
    FtHandle openBySerial(std::string_view serial) {
        FtHandle handle = 0;
        EXPECT_EQ(bus.openEx(serial, FT_OPEN_BY_SERIAL_NUMBER, handle), FT_OK);
        return handle;
    }

    // Returns how many received bytes wait on the handle, via getQueueStatus; if that call fails
    // it records the failure and returns 0.
    std::uint32_t queued(FtHandle handle) {
        std::uint32_t n = 0;
        EXPECT_EQ(bus.getQueueStatus(handle, n), FT_OK);
        return n;
    }

    // Declared before bus on purpose: members are built in declaration order, and bus takes this
    // clock at construction.
    FakeClock clock;
    SimFtBus bus{clock};
};

TEST_F(SimFtBusTest, ListsPluggedDevicesInPlugOrderAndKeepsThePlaceOnReplug) {
    auto a = bus.plug("FTA1", "Cable A");
    auto b = bus.plug("FTB2", "Cable B");
    std::uint32_t count = 0;
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    ASSERT_EQ(count, 2u);
    std::string text;
    EXPECT_EQ(bus.listByIndex(1, FtListField::SerialNumber, text), FT_OK);
    EXPECT_EQ(text, "FTB2");
    EXPECT_EQ(bus.listByIndex(1, FtListField::Description, text), FT_OK);
    EXPECT_EQ(text, "Cable B");
    EXPECT_EQ(bus.listByIndex(2, FtListField::Description, text), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(text, "");

    // The list read before the unplug still holds A at index 0, but that entry now answers
    // FT_DEVICE_NOT_FOUND; only a fresh listNumber drops it and moves B to index 0.
    bus.unplug(a);
    // The old list still has it, but it answers no more.
    EXPECT_EQ(bus.listByIndex(0, FtListField::SerialNumber, text), FT_DEVICE_NOT_FOUND);
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bus.listByIndex(0, FtListField::SerialNumber, text), FT_OK);
    EXPECT_EQ(text, "FTB2");

    // A replugged cable takes back its place in plug order (index 0 again), not a place at the
    // end.
    bus.replug(a);
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bus.listByIndex(0, FtListField::SerialNumber, text), FT_OK);
    EXPECT_EQ(text, "FTA1");

    FtDeviceInfo info;
    EXPECT_EQ(bus.getDeviceInfoDetail(1, info), FT_OK);
    EXPECT_EQ(info.serialNumber, "FTB2");
    EXPECT_EQ(info.description, "Cable B");
    EXPECT_EQ(info.flags, 0u);
}

TEST_F(SimFtBusTest, TextsEndAtTheFirstZeroByte) {
    // The serial is five bytes with a zero in the middle; the listing gives only the two bytes
    // before the zero.
    bus.plug(std::string("AB\0CD", 5), "Desc");
    std::uint32_t count = 0;
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    std::string text;
    EXPECT_EQ(bus.listByIndex(0, FtListField::SerialNumber, text), FT_OK);
    EXPECT_EQ(text, "AB");
}

TEST_F(SimFtBusTest, OpensByIndexSerialAndDescription) {
    auto a = bus.plug("FTA1", "Cable A");
    auto b = bus.plug("FTB2", "Cable B");
    std::uint32_t count = 0;
    ASSERT_EQ(bus.listNumber(count), FT_OK);

    FtHandle h1 = 0, h2 = 0, h3 = 0;
    EXPECT_EQ(bus.open(1, h1), FT_OK);
    EXPECT_TRUE(b->isOpen());
    // A cable that already has a handle refuses a second open with FT_DEVICE_NOT_OPENED.
    EXPECT_EQ(bus.openEx("FTB2", FT_OPEN_BY_SERIAL_NUMBER, h2), FT_DEVICE_NOT_OPENED) << "already open";
    EXPECT_EQ(bus.openEx("Cable A", FT_OPEN_BY_DESCRIPTION, h2), FT_OK);
    EXPECT_TRUE(a->isOpen());
    EXPECT_NE(h1, h2);
    EXPECT_EQ(bus.openEx("nobody", FT_OPEN_BY_SERIAL_NUMBER, h3), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.openEx("FTA1", 7, h3), FT_INVALID_PARAMETER);
    // The failed opens above left h3 as it was, 0.
    EXPECT_EQ(h3, 0u);
    EXPECT_EQ(bus.open(5, h3), FT_DEVICE_NOT_FOUND);

    EXPECT_EQ(bus.close(h1), FT_OK);
    EXPECT_FALSE(b->isOpen());
    EXPECT_EQ(bus.close(h1), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setDtr(h1), FT_INVALID_HANDLE);
}

TEST_F(SimFtBusTest, InjectedFailuresLastForTheirCountAndStartAfterTheirSuccesses) {
    auto a = bus.plug("FTA1", "Cable A");
    // With a count of 2 the next two opens fail; the third succeeds, and openCount counts only
    // that successful one.
    a->failNext(SimFtCall::Open, FT_DEVICE_NOT_FOUND, 2);
    FtHandle handle = 0;
    EXPECT_EQ(bus.openEx("FTA1", FT_OPEN_BY_SERIAL_NUMBER, handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.openEx("FTA1", FT_OPEN_BY_SERIAL_NUMBER, handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.openEx("FTA1", FT_OPEN_BY_SERIAL_NUMBER, handle), FT_OK);
    EXPECT_EQ(a->openCount(), 1);

    // The fourth argument lets one call succeed first: call one is FT_OK, call two fails and sets
    // n from 99 to 0, call three is FT_OK again because the count of 1 is spent.
    a->failNext(SimFtCall::QueueStatus, FT_IO_ERROR, 1, 1);
    std::uint32_t n = 99;
    EXPECT_EQ(bus.getQueueStatus(handle, n), FT_OK);
    EXPECT_EQ(bus.getQueueStatus(handle, n), FT_IO_ERROR);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bus.getQueueStatus(handle, n), FT_OK);

    // Injected at bus level with no count, only the next listNumber fails, and it sets count to 0;
    // the call after lists the one cable.
    bus.failNext(SimFtCall::ListNumber, FT_DEVICE_NOT_FOUND);
    std::uint32_t count = 5;
    EXPECT_EQ(bus.listNumber(count), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bus.listNumber(count), FT_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(SimFtBusTest, LineSettingsModemStatusAndPins) {
    auto a = bus.plug("FTA1", "Cable A");
    const FtHandle h = openBySerial("FTA1");
    EXPECT_EQ(bus.setBaudRate(h, 4800), FT_OK);
    EXPECT_EQ(bus.setDataCharacteristics(h, FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_EVEN), FT_OK);
    // A word length of 9 is refused, and the settings made by the call before stay, as the checks
    // below show.
    EXPECT_EQ(bus.setDataCharacteristics(h, 9, FT_STOP_BITS_1, FT_PARITY_NONE), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.setTimeouts(h, 1, 100), FT_OK);
    EXPECT_EQ(bus.setDtr(h), FT_OK);
    EXPECT_EQ(bus.clrRts(h), FT_OK);
    EXPECT_EQ(a->baudRate(), 4800u);
    EXPECT_EQ(a->wordLength(), FT_BITS_7);
    EXPECT_EQ(a->stopBits(), FT_STOP_BITS_2);
    EXPECT_EQ(a->parity(), FT_PARITY_EVEN);
    EXPECT_EQ(a->readTimeoutMs(), 1u);
    EXPECT_EQ(a->writeTimeoutMs(), 100u);
    EXPECT_TRUE(a->dtr());
    EXPECT_FALSE(a->rts());

    // getModemStatus gives 0x6030 below: the two modem flags make up 0x30 and the 0x6000 bits come
    // through unchanged.
    a->setModemStatus(FT_MODEM_CTS | FT_MODEM_DSR | 0x6000);
    a->setPins(0x84);
    std::uint32_t status = 0;
    std::uint8_t pins = 0;
    EXPECT_EQ(bus.getModemStatus(h, status), FT_OK);
    EXPECT_EQ(status, 0x6030u);
    EXPECT_EQ(bus.getBitMode(h, pins), FT_OK);
    EXPECT_EQ(pins, 0x84);
    std::int32_t com = 0;
    a->setComPortNumber(-1);
    EXPECT_EQ(bus.getComPortNumber(h, com), FT_OK);
    EXPECT_EQ(com, -1);
}

TEST_F(SimFtBusTest, ScriptedPeerAnswersARequestAfterItsDelayOnTheClock) {
    auto a = bus.plug("FTA1", "Gauge");
    auto peer = std::make_shared<SimFtScriptedPeer>();
    // The peer answers "?\r" with the 8-byte reply after a delay of 100 on the fake clock, so
    // nothing is queued until the clock is advanced by 100.
    peer->on("?\r", "+012.50\r", 100);
    a->setPeer(peer);
    const FtHandle h = openBySerial("FTA1");

    const std::string request = "?\r";
    std::uint32_t written = 0;
    ASSERT_EQ(bus.write(h, {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()}, written),
              FT_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(a->written(), "?\r");
    EXPECT_EQ(queued(h), 0u);
    clock.advance(100);
    EXPECT_EQ(queued(h), 8u);

    std::uint8_t buffer[8];
    std::uint32_t got = 0;
    ASSERT_EQ(bus.read(h, buffer, got), FT_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "+012.50\r");
    EXPECT_EQ(queued(h), 0u);
}

TEST_F(SimFtBusTest, ReadWaitsForTheRestUntilTheTimeoutOnTheInjectedClock) {
    auto a = bus.plug("FTA1", "Gauge");
    const FtHandle h = openBySerial("FTA1");
    // Long enough that only the fake clock can end the wait in time.
    ASSERT_EQ(bus.setTimeouts(h, 600'000, 100), FT_OK);
    // Only 2 of the 5 bytes the read asks for are there, so the read blocks for the rest until its
    // timeout runs out on the fake clock.
    a->receive("ab");

    std::atomic<bool> done{false};
    std::uint32_t got = 0;
    FtStatus status = FT_OTHER_ERROR;
    std::uint8_t buffer[5] = {};
    std::thread reader([&] {
        status = bus.read(h, buffer, got);
        done = true;
    });
    // The reader may start its wait after any of these steps; keep stepping.
    const auto bound = std::chrono::steady_clock::now() + 30s;
    // Each step advances by a whole timeout, so the first step after the reader starts waiting
    // ends the wait; real time only bounds the loop at 30 s.
    while (!done && std::chrono::steady_clock::now() < bound) {
        clock.advance(600'000);
        std::this_thread::sleep_for(1ms);
    }
    reader.join();
    // A read that times out with part of its bytes is still FT_OK, with got = 2.
    EXPECT_EQ(status, FT_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "ab");
}

TEST_F(SimFtBusTest, ReadEndsAsSoonAsTheBytesAreThere) {
    auto a = bus.plug("FTA1", "Gauge");
    const FtHandle h = openBySerial("FTA1");
    ASSERT_EQ(bus.setTimeouts(h, 60'000, 100), FT_OK);
    std::uint32_t got = 0;
    FtStatus status = FT_OTHER_ERROR;
    std::uint8_t buffer[3] = {};
    // The reader may start before or after either receive; it returns once all 3 bytes are there,
    // since the clock never moves toward the 60 000 timeout.
    std::thread reader([&] { status = bus.read(h, buffer, got); });
    a->receive("x");
    a->receive("yz");
    reader.join();
    EXPECT_EQ(status, FT_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "xyz");
}

TEST_F(SimFtBusTest, UnplugEndsAWaitingReadAndKillsTheHandleForGood) {
    auto a = bus.plug("FTA1", "Gauge");
    const FtHandle h = openBySerial("FTA1");
    ASSERT_EQ(bus.setTimeouts(h, 60'000, 100), FT_OK);
    std::uint32_t got = 0;
    FtStatus status = FT_OK;
    std::uint8_t buffer[3] = {};
    std::thread reader([&] { status = bus.read(h, buffer, got); });
    // Unplugging ends the blocked read with FT_IO_ERROR and no bytes.
    bus.unplug(a);
    reader.join();
    EXPECT_EQ(status, FT_IO_ERROR);
    EXPECT_EQ(got, 0u);

    bus.replug(a);
    std::uint32_t n = 0;
    // The old handle stays dead after the replug; close still succeeds on it, a new open works,
    // and the new handle starts with an empty queue.
    EXPECT_EQ(bus.getQueueStatus(h, n), FT_IO_ERROR) << "a replugged cable needs a new open";
    EXPECT_EQ(bus.close(h), FT_OK);
    const FtHandle again = openBySerial("FTA1");
    EXPECT_EQ(queued(again), 0u);
}

// Device workers poll and read while the test scripts the cable.
TEST_F(SimFtBusTest, AWorkerReadsWhileTheTestScripts) {
    auto a = bus.plug("FTA1", "Gauge");
    const FtHandle h = openBySerial("FTA1");
    ASSERT_EQ(bus.setTimeouts(h, 1, 100), FT_OK);
    constexpr int kBytes = 2000;
    std::string received;
    std::thread worker([&] {
        const auto bound = std::chrono::steady_clock::now() + 60s;
        while (received.size() < kBytes && std::chrono::steady_clock::now() < bound) {
            std::uint32_t n = 0, status = 0, got = 0;
            // The worker stops at the first failing call and reads at most 64 bytes at a time.
            if (bus.getQueueStatus(h, n) != FT_OK || bus.getModemStatus(h, status) != FT_OK) break;
            std::uint8_t buffer[64];
            if (n > 0 && bus.read(h, std::span(buffer, std::min<std::size_t>(n, 64)), got) == FT_OK)
                received.append(reinterpret_cast<char*>(buffer), got);
        }
    });
    // One byte and one modem status change per step, so the worker's polls interleave with the
    // writes; the check below needs all 2000 bytes in order, none lost or doubled.
    for (int i = 0; i < kBytes; ++i) {
        a->receive(std::string(1, static_cast<char>('a' + i % 26)));
        a->setModemStatus(static_cast<std::uint32_t>(i) & 0xf0);
    }
    worker.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kBytes));
    for (int i = 0; i < kBytes; ++i) ASSERT_EQ(received[i], static_cast<char>('a' + i % 26)) << i;
}

// The user of a handle sleeps until the bus wakes it: for bytes (at once, or
// once bytes sent with a delay are due), for a change of the modem lines or
// the input pins and for the cable going away; never for a status that did not change, and
// never after the wake-up was dropped or the handle closed.
TEST_F(SimFtBusTest, TheInputWakeUpComesForBytesModemLinesAndUnplugOnly) {
    auto cable = bus.plug("FTW1", "Cable W");
    const FtHandle handle = openBySerial("FTW1");
    std::atomic<int> wakes{0};
    // Waits in real time, up to 5 s, for wake-ups that come from another thread.
    const auto waitFor = [&](int n) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (wakes.load() < n && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
        return wakes.load() >= n;
    };
    EXPECT_TRUE(bus.wakesOnInput());
    ASSERT_EQ(bus.setInputWake(handle, [&] { ++wakes; }), FT_OK);

    cable->receive("12.5\r");
    // Checked at once with no wait: bytes that are there at once wake the user before receive
    // returns.
    EXPECT_EQ(wakes.load(), 1) << "bytes that are there at once";

    cable->setModemStatus(FT_MODEM_CTS);
    EXPECT_EQ(wakes.load(), 2) << "CTS came";
    cable->setModemStatus(FT_MODEM_CTS | 0x6000);
    EXPECT_EQ(wakes.load(), 2) << "only the line status changed";
    // An input pin (a foot switch) is a modem line of the real chip (DSR):
    // its change comes with a status packet as well.
    cable->setPins(0x01);
    EXPECT_EQ(wakes.load(), 3) << "a pin changed";
    cable->setPins(0x01);
    EXPECT_EQ(wakes.load(), 3) << "the pins did not change";

    // Due on the clock in 50 ms: woken once they are due (in real time too,
    // as the clock of a test may stand still).
    cable->receive("7\r", 50);
    // Two more wake-ups from 3 make 5: one as the delayed bytes are announced and one when they
    // fall due.
    ASSERT_TRUE(waitFor(5)) << "the delayed bytes were announced and woke the user again when due";

    // An empty function drops the wake-up, so the bytes, status and pins below call nothing.
    ASSERT_EQ(bus.setInputWake(handle, {}), FT_OK);
    cable->receive("x");
    cable->setModemStatus(0);
    cable->setPins(0);
    EXPECT_EQ(wakes.load(), 5) << "dropped: not called again";

    ASSERT_EQ(bus.setInputWake(handle, [&] { ++wakes; }), FT_OK);
    bus.unplug(cable);
    EXPECT_EQ(wakes.load(), 6) << "the cable went away";
    EXPECT_EQ(bus.close(handle), FT_OK);
    cable->receive("y");
    EXPECT_EQ(wakes.load(), 6) << "closed: not called again";
    // Once the handle is closed, a new wake-up is refused with FT_INVALID_HANDLE.
    EXPECT_EQ(bus.setInputWake(handle, [&] { ++wakes; }), FT_INVALID_HANDLE);
}

}  // namespace
}  // namespace quorix
