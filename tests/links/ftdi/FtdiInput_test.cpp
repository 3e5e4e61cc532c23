#include "platform/ftdi/FtdiInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Status bytes as an idle FT232R sends them: modem lines 0x01 | CTS | DSR,
// line status "transmitter empty".
constexpr std::uint8_t kIdleModem = 0x31;
constexpr std::uint8_t kIdleLine = 0x60;

Bytes packet(std::uint8_t modem, const Bytes& data = {}) {
    Bytes p{modem, kIdleLine};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes readAll(FtdiInput& input) {
    Bytes out(input.size());
    std::size_t got = 0;
    input.read(out, FtdiInput::Clock::now(), got);
    out.resize(got);
    return out;
}

// A transfer holds whole packets back to back (the last one may be short);
// every packet's first two bytes are status, never data.
TEST(FtdiInputTest, StripsTheStatusBytesOfEveryPacket) {
    const Bytes full62(62, 'x');
    const struct {
        const char* what;
        std::size_t packetSize;
        Bytes transfer;
        Bytes data;
    } cases[] = {
        {"status only", 64, packet(kIdleModem), {}},
        {"one short packet", 64, packet(kIdleModem, {'1', '2', '\r'}), {'1', '2', '\r'}},
        {"full packet then a short one", 64, join({packet(kIdleModem, full62), packet(kIdleModem, {'y'})}),
         [&] {
             Bytes d = full62;
             d.push_back('y');
             return d;
         }()},
        {"status-only packet between data",
         4,
         join({packet(kIdleModem, {'a', 'b'}), packet(kIdleModem, {'c', 'd'}), packet(kIdleModem)}),
         {'a', 'b', 'c', 'd'}},
        {"a trailing single byte is no packet",
         4,
         join({packet(kIdleModem, {'a', 'b'}), Bytes{0x31}}),
         {'a', 'b'}},
        {"empty transfer", 64, {}, {}},
        {"zero bytes are data", 64, packet(kIdleModem, {0, 0}), {0, 0}},
    };
    for (const auto& c : cases) {
        FtdiInput input;
        input.feed(c.transfer, c.packetSize);
        EXPECT_EQ(readAll(input), c.data) << c.what;
    }
}

TEST(FtdiInputTest, KeepsTheLatestStatusOfTheTransfer) {
    FtdiInput input;
    std::uint32_t status = 99;
    EXPECT_FALSE(input.status(status));
    input.feed(join({packet(0x01, Bytes(62, 0)), packet(0x11)}), 64);
    ASSERT_TRUE(input.status(status));
    EXPECT_EQ(status, 0x6011u);
}

// The user sleeps through an idle chip's status packets and is woken by
// data, a moved modem line and a failure only.
TEST(FtdiInputTest, WakesOnDataLineChangesAndFailureOnly) {
    FtdiInput input;
    int wakes = 0;
    input.setWake([&] { ++wakes; });
    input.feed(packet(kIdleModem), 64);
    EXPECT_EQ(wakes, 1) << "the first status is news";
    for (int i = 0; i < 5; ++i) input.feed(packet(kIdleModem), 64);
    EXPECT_EQ(wakes, 1) << "an idle chip's packets";
    Bytes lineOnly = packet(kIdleModem);
    lineOnly[1] = 0x01;  // data ready, no modem line moved
    input.feed(lineOnly, 64);
    EXPECT_EQ(wakes, 1) << "line status only";
    input.feed(packet(kIdleModem & ~0x10), 64);
    EXPECT_EQ(wakes, 2) << "CTS dropped";
    input.feed(packet(kIdleModem & ~0x10, {'5'}), 64);
    EXPECT_EQ(wakes, 3) << "data";
    input.fail();
    EXPECT_EQ(wakes, 4) << "failure";
    input.fail();
    EXPECT_EQ(wakes, 4) << "a failure is told once";
}

TEST(FtdiInputTest, AFailedCableStillHandsOutWhatCameBefore) {
    FtdiInput input;
    input.feed(packet(kIdleModem, {'4', '2'}), 64);
    input.fail();
    EXPECT_TRUE(input.failed());
    Bytes out(5);
    std::size_t got = 0;
    EXPECT_FALSE(input.read(out, FtdiInput::Clock::now() + 10s, got))
        << "returns at once, reporting the failure";
    EXPECT_EQ(got, 2u);
}

TEST(FtdiInputTest, TheBufferIsBoundedAndCountsWhatItDrops) {
    FtdiInput input;
    const std::size_t packetSize = 512;
    const Bytes data(packetSize - 2, 'z');
    std::size_t fed = 0;
    while (fed < FtdiInput::kMaxBuffered + 1000) {
        input.feed(packet(kIdleModem, data), packetSize);
        fed += data.size();
    }
    EXPECT_EQ(input.size(), FtdiInput::kMaxBuffered);
    EXPECT_EQ(input.dropped(), fed - FtdiInput::kMaxBuffered);
    input.clear();
    EXPECT_EQ(input.size(), 0u);
}

// A read waits for its bytes as they come from the event thread, and no
// longer than its deadline when they do not.
TEST(FtdiInputTest, AReadWaitsForBytesFedFromAnotherThread) {
    FtdiInput input;
    std::thread events([&] {
        for (std::uint8_t b : {'a', 'b', 'c'}) {
            std::this_thread::sleep_for(5ms);
            input.feed(packet(kIdleModem, {b}), 64);
        }
    });
    Bytes out(3);
    std::size_t got = 0;
    EXPECT_TRUE(input.read(out, FtdiInput::Clock::now() + 30s, got));
    events.join();
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c'}));

    const auto start = FtdiInput::Clock::now();
    EXPECT_TRUE(input.read(out, start + 20ms, got));
    EXPECT_EQ(got, 0u);
    EXPECT_GE(FtdiInput::Clock::now() - start, 20ms);
}

// Once setWake has returned, the old wake-up is neither running nor called
// again, while the event thread keeps feeding: its target may go at once.
TEST(FtdiInputTest, AReplacedWakeUpIsNotCalledOnceTheReplacementReturned) {
    FtdiInput input;
    std::atomic<bool> stop{false};
    std::thread events([&] {
        std::uint8_t b = 0;
        while (!stop.load()) input.feed(packet(kIdleModem, {b++}), 64);
    });
    for (int round = 0; round < 1000; ++round) {
        auto alive = std::make_unique<std::atomic<int>>(0);
        input.setWake([target = alive.get()] { target->fetch_add(1); });
        std::this_thread::yield();
        input.setWake({});
        alive.reset();  // under ASan a late call is a use after free
        input.clear();
    }
    stop = true;
    events.join();
}

}  // namespace
}  // namespace quorix
