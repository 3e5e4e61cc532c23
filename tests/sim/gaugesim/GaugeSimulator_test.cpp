/*
 * Tests the gauge simulator by opening each simulated gauge's pty slave as a raw, non-blocking
 * port and trading bytes with it. Port writes requests, and readUntil gathers answers until a
 * terminator or a deadline, so a missing answer shows up as a short or empty string rather than a
 * hang. A parameterised suite checks each catalogue profile's request and answer format. The
 * fixture and standalone tests cover acknowledgements, garbage prefixes, silence, delays, the line
 * observer, raw sends, streaming, separate gauges, hang-up and replacing a gauge in its slot.
 */
#include "sim/gaugesim/GaugeSimulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

// The program's end of a simulated gauge: the pty slave opened raw.
class Port {
  public:
    // O_NOCTTY keeps the slave from becoming a controlling terminal, and O_NONBLOCK makes read
    // return at once. cfmakeraw turns off echo, line editing and CR/NL translation, so bytes
    // arrive unchanged. On a failed open fd_ stays -1 and ok() reports false.
    explicit Port(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(const std::string& s) const {
        // A failed ASSERT here only returns from send; the test goes on with the fatal failure
        // recorded.
        ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Collects input until it ends with `end` or timeoutMs passed.
    std::string readUntil(const std::string& end, int timeoutMs = 5000) const {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Stops once out ends with end, for example "12.5\r" against "\r". The time left is
        // recomputed on each pass, so the whole wait stays within timeoutMs. A poll timeout or
        // error, or a read of zero or less, returns what has arrived so far. Extra bytes from the
        // same read stay in out.
        while (out.size() < end.size() || out.compare(out.size() - end.size(), end.size(), end) != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[128];
            const auto n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

  private:
    int fd_ = -1;
};

struct ProfileCase {
    std::string kind;
    std::string request;
    std::string answer;
};

class GaugeKinds : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(GaugeKinds, AnswerTheirValueRequest) {
    const auto& c = GetParam();
    GaugeSimulator sim;
    const auto profile = GaugeProfile::byName(c.kind);
    ASSERT_TRUE(profile);
    const auto g = sim.addGauge(*profile);
    Port port(sim.slavePath(g));
    ASSERT_TRUE(port.ok());
    port.send(c.request);
    EXPECT_EQ(port.readUntil(profile->endChars), c.answer);
    EXPECT_EQ(sim.requestCount(g), 1u);
    EXPECT_EQ(sim.received(g), c.request);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GaugeKinds,
                         ::testing::Values(ProfileCase{"Opto Duplex", "?\r", "12.5\r"},
                                           ProfileCase{"5300usb", "?\r", "12.500\r"},
                                           // No CR after this request.
                                           ProfileCase{"3481/3483", "V_", "01,12.500\r\n"},
                                           ProfileCase{"K73xxvasti", "M\r", "M,12.5\r"},
                                           ProfileCase{"730HKu", "?\r", "12.50\r"},
                                           // Fixed width: characters 1 to 10 hold the value, 15 in all.
                                           ProfileCase{"615M", "?\r", "    12.500  mm \r\n"},
                                           ProfileCase{"Lintrova", "R1\r", "12.500\r\n"}),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             // Test names may hold only letters, digits and underscores:
                             // "3481/3483" becomes "3481_3483". The unsigned char cast keeps
                             // isalnum defined for high bytes.
                             std::string n;
                             for (const char ch : info.param.kind)
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(GaugeSimulator, UnknownKindsAreNotServed) {
    // Lookup tells case apart: the lowercase spelling of a listed name finds nothing.
    EXPECT_FALSE(GaugeProfile::byName("opto duplex"));
    EXPECT_FALSE(GaugeProfile::byName(""));
    EXPECT_FALSE(GaugeProfile::names().empty());
}

class OptoDuplex : public ::testing::Test {
  protected:
    GaugeSimulator sim;
    // Members initialise in declaration order, sim, then g, then port, so each one can use the
    // ones above it.
    std::size_t g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    Port port{sim.slavePath(g)};
};

TEST_F(OptoDuplex, CommandsAreAcknowledgedAndNoiseBeforeARequestIsSkipped) {
    port.send("RST\r");
    EXPECT_EQ(port.readUntil("\r"), "RST\r");
    port.send("ID?\r");
    EXPECT_EQ(port.readUntil("\r"), "T 123456789 S 12345678\r");
    // Bytes before the "?" are skipped, and only this value request is counted; RST and ID? are
    // commands.
    port.send("xx\x01?\r");
    EXPECT_EQ(port.readUntil("\r"), "12.5\r");
    EXPECT_EQ(sim.requestCount(g), 1u);
}

TEST_F(OptoDuplex, ValueGarbageAndTwoRequestsInOneWrite) {
    sim.setValue(g, "-3.25");
    // The length 3 is needed because the garbage holds an embedded zero byte.
    sim.setGarbage(g, std::string("\xFF\x00#", 3));
    // Two requests in one write get two answers, each carrying the garbage prefix.
    port.send("?\r?\r");
    const std::string one = std::string("\xFF\x00#", 3) + "-3.25\r";
    EXPECT_EQ(port.readUntil(one + one), one + one);
}

TEST_F(OptoDuplex, ASilentGaugeTakesTheRequestAndAnswersNothing) {
    sim.setSilent(g, true);
    port.send("?\r");
    // Waiting until the request is taken makes the empty 200 ms read prove silence rather than
    // lateness.
    ASSERT_TRUE(sim.waitForRequests(g, 1, 5000));
    EXPECT_EQ(port.readUntil("\r", 200), "");
    sim.setSilent(g, false);
    port.send("?\r");
    EXPECT_EQ(port.readUntil("\r"), "12.5\r");
}

TEST_F(OptoDuplex, ALateAnswerComesAfterItsDelay) {
    sim.setAnswerDelayMs(g, 300);
    const auto start = std::chrono::steady_clock::now();
    port.send("?\r");
    EXPECT_EQ(port.readUntil("\r"), "12.5\r");
    // 250 ms against the 300 ms delay leaves slack for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

// The benchmarks time a value's road from these moments: a request's first
// byte in, the value answer's last byte out, in that order and apart by the
// answer's delay; a command's acknowledgement is no value answer.
TEST_F(OptoDuplex, TheLineObserverSeesRequestsAndValueAnswers) {
    using Event = GaugeSimulator::LineEvent;
    std::mutex m;
    std::vector<std::pair<Event, std::chrono::steady_clock::time_point>> seen;
    // seen is only touched under m, both here and in count().
    sim.setLineObserver([&](std::size_t gauge, Event e, std::chrono::steady_clock::time_point at) {
        EXPECT_EQ(gauge, g);
        std::lock_guard lock(m);
        seen.emplace_back(e, at);
    });
    // The observer goes before what it writes to.
    struct Off {
        // Declared after m and seen, Off is destroyed first, clearing the observer before what it
        // writes to goes away, even when an ASSERT returns early.
        GaugeSimulator& sim;
        ~Off() { sim.setLineObserver({}); }
    } off{sim};
    const auto count = [&] {
        std::lock_guard lock(m);
        return seen.size();
    };
    port.send("RST\r");
    EXPECT_EQ(port.readUntil("\r"), "RST\r");
    sim.setAnswerDelayMs(g, 100);
    port.send("?\r");
    EXPECT_EQ(port.readUntil("\r"), "12.5\r");
    // Events may land after the bytes are read, so the test waits. The expected three are RST's
    // first byte, "?"'s first byte and the answer's last byte; RST's echo adds no answer event.
    ASSERT_TRUE(test::WaitUntil([&] { return count() >= 3; }, std::chrono::seconds(5)));
    std::lock_guard lock(m);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, Event::RequestFirstByte);  // the command
    EXPECT_EQ(seen[1].first, Event::RequestFirstByte);  // the value request
    EXPECT_EQ(seen[2].first, Event::AnswerLastByte);
    // The 100 ms delay is checked against 90 ms to leave timing margin.
    EXPECT_GE(seen[2].second - seen[1].second, std::chrono::milliseconds(90));
}

TEST_F(OptoDuplex, RawBytesGoOutAtOnce) {
    sim.sendRaw(g, "ERR3\r");
    EXPECT_EQ(port.readUntil("\r"), "ERR3\r");
}

TEST(GaugeSimulator, AStreamingGaugeSendsByItself) {
    GaugeSimulator sim;
    const auto g = sim.addGauge(*GaugeProfile::byName("931WJM"));
    Port port(sim.slavePath(g));
    // With a 20 ms interval, two lines arrive without any request, so requestCount stays 0.
    sim.setStreamIntervalMs(g, 20);
    EXPECT_EQ(port.readUntil("12.500\r\n12.500\r\n"), "12.500\r\n12.500\r\n");
    EXPECT_EQ(sim.requestCount(g), 0u);
}

TEST(GaugeSimulator, GaugesAreServedSeparately) {
    GaugeSimulator sim;
    const auto a = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    const auto b = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    // Only b gets 7.0; a keeps the default 12.5, showing the values are separate.
    sim.setValue(b, "7.0");
    ASSERT_NE(sim.slavePath(a), sim.slavePath(b));
    Port pa(sim.slavePath(a));
    Port pb(sim.slavePath(b));
    pb.send("?\r");
    EXPECT_EQ(pb.readUntil("\r"), "7.0\r");
    pa.send("?\r");
    EXPECT_EQ(pa.readUntil("\r"), "12.5\r");
    EXPECT_EQ(sim.requestCount(a), 1u);
    EXPECT_EQ(sim.requestCount(b), 1u);
}

TEST(GaugeSimulator, AHungUpGaugeEndsTheLine) {
    GaugeSimulator sim;
    const auto g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    const int fd = ::open(sim.slavePath(g).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // hangUp must make poll on the open slave report POLLHUP within 5 s.
    sim.hangUp(g);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0);
    ::close(fd);
}

// A gauge plugged in where a pulled one was takes its index: the simulator
// does not grow with the plugs, and the new gauge answers on its own line.
// An answer the pulled gauge still owed (due before the new gauge's) must
// not reach the new line.
TEST(GaugeSimulator, APluggedGaugeTakesThePulledOnesPlace) {
    GaugeSimulator sim;
    const auto g = sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
    // The 300 ms delay keeps the old answer pending when the gauge is replaced.
    sim.setAnswerDelayMs(g, 300);
    const std::string oldPath = sim.slavePath(g);
    {
        // Closed at the end of this block, after the replacement.
        Port old(oldPath);
        ASSERT_TRUE(old.ok());
        old.send("?\r");
        ASSERT_TRUE(sim.waitForRequests(g, 1, 5000));
        // Not hung up by the caller: the replacement does it.
        sim.replaceGauge(g, *GaugeProfile::byName("Opto Duplex"));
    }
    // The index is reused, the count does not grow, and the request count starts again from zero.
    EXPECT_EQ(sim.gaugeCount(), 1u);
    EXPECT_EQ(sim.requestCount(g), 0u);
    EXPECT_EQ(sim.name(g), "Opto Duplex");
    sim.setValue(g, "7.0");
    // 600 ms is later than the old 300 ms, so the owed "12.5\r" would arrive first; reading
    // exactly "7.0\r" shows it never reached the new line.
    sim.setAnswerDelayMs(g, 600);
    Port port(sim.slavePath(g));
    ASSERT_TRUE(port.ok());
    port.send("?\r");
    EXPECT_EQ(port.readUntil("\r"), "7.0\r");
    EXPECT_EQ(sim.requestCount(g), 1u);
}

}  // namespace
}  // namespace quorix
