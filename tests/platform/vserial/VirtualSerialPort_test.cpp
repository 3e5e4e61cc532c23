/*
 * Checks VirtualSerialPort from both ends. Client opens the published COM link the way another
 * program would open a serial device. receiveFromClient polls the port side in bounded passes. The
 * tests cover publishing and removing the link, client tracking, raw byte relay, refusing output
 * without a client, whole-line delivery when a client stops reading, COM number conflicts and
 * stale links, and the folder checks. They also cover line settings as seen through the terminal
 * attributes, and waits that end on time or on interruptWait. Each test makes its own temporary
 * folder and its own COM number.
 */
#include "platform/vserial/VirtualSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/vserial/VirtualPortFolder.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// A temporary port folder, removed with everything in it.
struct TempFolder : test::TempDir {
    // Not created here; create or prepareVirtualPortFolder makes it.
    fs::path ports() const { return fs::path(path()) / "ports"; }
};

// The other program: opens the port through its COM link like a serial port.
class Client {
  public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK keeps
    // reads from blocking past the poll in receive. A failed open leaves -1, which ok() reports.
    explicit Client(const fs::path& link) : fd_(::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Client() { close(); }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Resetting to -1 keeps the destructor from closing the descriptor a second time after an
    // explicit close.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void send(const std::string& text) {
        // A short write fails the test, but ASSERT returns only from send and the caller goes on.
        ASSERT_EQ(::write(fd_, text.data(), text.size()), ssize_t(text.size()));
    }
    // Reads until `expected` bytes arrived or the bound passed.
    std::string receive(std::size_t expected, int boundMs = 5000) {
        std::string out;
        char buffer[256];
        // `waited` counts 20 ms poll slices rather than clock time, so 5000 allows at most 250
        // slices.
        for (int waited = 0; out.size() < expected && waited < boundMs; waited += 20) {
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0) out.append(buffer, std::size_t(n));
            }
        }
        return out;
    }
    // Whatever is waiting now, after a short grace for bytes in flight.
    std::string drain() { return receive(SIZE_MAX, 200); }
    // Everything queued for the client, however much: read until nothing
    // more comes within the grace.
    std::string drainAll() {
        std::string out;
        char buffer[4096];
        for (;;) {
            struct pollfd p {
                fd_, POLLIN, 0
            };
            // Stops only after 200 ms pass with nothing, so a large queue can take far longer than
            // 200 ms in total.
            if (::poll(&p, 1, 200) <= 0) return out;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return out;
            out.append(buffer, std::size_t(n));
        }
    }

  private:
    int fd_;
};

std::string receiveFromClient(VirtualSerialPort& port, std::size_t expected) {
    std::string out;
    // At most 50 waits of 100 ms, about 5 s. The wait's result is ignored and read() returns
    // whatever is there.
    for (int pass = 0; pass < 50 && out.size() < expected; ++pass) {
        port.waitForInput(std::chrono::milliseconds(100));
        out += port.read();
    }
    return out;
}

TEST(VirtualSerialPort, PublishesPrivateLinkAndRemovesItOnClose) {
    TempFolder temp;
    std::string error;
    fs::path link;
    {
        auto port = VirtualSerialPort::create(3, temp.ports(), error);
        ASSERT_TRUE(port) << error;
        link = port->linkPath();
        EXPECT_EQ(link, temp.ports() / "COM3");
        // The link points straight at the device path.
        EXPECT_EQ(fs::read_symlink(link), port->devicePath());
        struct stat st {};
        ASSERT_EQ(::stat(port->devicePath().c_str(), &st), 0);
        // Only the owner may open the device or enter the folder.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(temp.ports().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // symlink_status checks the link itself, so a link left dangling after its device went away
    // would still count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::is_empty(temp.ports()));
}

TEST(VirtualSerialPort, ClientStateBeforeDuringAndAfterAClient) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(4, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    EXPECT_FALSE(port->isOpened());
    {
        Client client(port->linkPath());
        ASSERT_TRUE(client.ok());
        EXPECT_TRUE(port->isOpened());
        // A second client opening and closing must not clear the state while the first one stays
        // attached.
        Client second(port->linkPath());
        second.close();
        EXPECT_TRUE(port->isOpened()) << "one client is still attached";
    }
    EXPECT_FALSE(port->isOpened());
    Client again(port->linkPath());
    EXPECT_TRUE(port->isOpened());
}

TEST(VirtualSerialPort, CarriesBytesBothWaysUnchanged) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(5, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    Client client(port->linkPath());
    ASSERT_TRUE(client.ok());

    // CR, LF and control bytes pass raw: no echo, no translation.
    const std::string request = "3\r\nD3\x03\x7f";
    client.send(request);
    // The request holds CR, LF, ETX and DEL, and it must arrive byte for byte.
    EXPECT_EQ(receiveFromClient(*port, request.size()), request);

    const std::string answer = "3 MW -0001.234 mm    \r\n";
    ASSERT_TRUE(port->write(answer));
    EXPECT_EQ(client.receive(answer.size()), answer);
    // Bytes the port writes are not read back as input, so the device must not echo.
    EXPECT_EQ(port->read(), "") << "our own output must not come back as input";
}

TEST(VirtualSerialPort, WritesNothingWithoutAClient) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(6, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    // Refused because no client is attached; the client that connects next must not get the line
    // either.
    EXPECT_FALSE(port->write("1 MW +000012.5 inch  \r\n"));
    Client client(port->linkPath());
    ASSERT_TRUE(client.ok());
    EXPECT_EQ(client.drain(), "");
    EXPECT_EQ(port->read(), "");
}

// A line written for one client and left unread must not reach the next
// client, whether or not the port looked at the client state in between.
TEST(VirtualSerialPort, NewClientNeverSeesOutputLeftByAnEarlierOne) {
    for (const bool lookInBetween : {true, false}) {
        SCOPED_TRACE(lookInBetween ? "state looked at in between" : "close and reopen unseen");
        TempFolder temp;
        std::string error;
        auto port = VirtualSerialPort::create(7, temp.ports(), error);
        ASSERT_TRUE(port) << error;
        {
            Client first(port->linkPath());
            ASSERT_TRUE(first.ok());
            // Written for the first client, which closes without reading it.
            ASSERT_TRUE(port->write("1 MW +0000001.0 mm    \r\n"));
        }
        if (lookInBetween) {
            EXPECT_FALSE(port->isOpened());
        }
        Client second(port->linkPath());
        ASSERT_TRUE(second.ok());
        ASSERT_TRUE(port->write("2 MW +0000002.0 mm    \r\n"));
        // Each line is 24 bytes. If the old line had leaked, it would fill these 24 bytes instead.
        EXPECT_EQ(second.receive(24, 1000), "2 MW +0000002.0 mm    \r\n");
    }
}

// A client that stops reading fills its queue: the write that meets the full
// queue is refused, and what the queue took of it is finished before the
// next line, so the client reads only whole lines, never half of one glued
// to the next. A refused write owes nothing while the queue is still full.
TEST(VirtualSerialPort, AClientThatStopsReadingGetsWholeLinesOnly) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(8, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    Client client(port->linkPath());
    ASSERT_TRUE(client.ok());
    // Pads n to 10 digits, giving 22 bytes for each n; for example, 42 gives "1 MW +0000000042 mm
    // \r\n".
    const auto line = [](int n) {
        std::string digits = std::to_string(n);
        return "1 MW +" + std::string(10 - digits.size(), '0') + digits + " mm \r\n";
    };
    int written = 0;
    int n = 0;
    // Bounded: a queue of a megabyte would be a kernel without a limit.
    while (n < 100000 && port->write(line(n))) written = ++n;
    ASSERT_LT(n, 100000) << "the queue never filled";
    // `refused` is the index of the first refused line; n moves past it.
    const int refused = n++;
    // Refused while the queue is still full, so this line must never appear in what the client
    // reads.
    EXPECT_FALSE(port->write(line(n++))) << "the rest of the refused line still waits";

    // Draining frees the queue, so the unfinished part of the refused line can be sent before
    // line(n).
    std::string received = client.drainAll();
    ASSERT_TRUE(port->write(line(n)));
    received += client.drainAll();
    // Every line whole: those written, then the refused one when the queue
    // took part of it (finished), then the last; the line refused while the
    // queue was still full is not there.
    std::string expected;
    for (int i = 0; i < written; ++i) expected += line(i);
    ASSERT_GE(received.size(), expected.size());
    EXPECT_TRUE(received.compare(0, expected.size(), expected) == 0) << "an earlier line is damaged";
    const std::string rest = received.substr(expected.size());
    // Either the queue took part of the refused line and it was finished, or it took none and only
    // the last line follows.
    EXPECT_TRUE(rest == line(refused) + line(n) || rest == line(n)) << rest;
}

TEST(VirtualSerialPort, RefusesAComNumberHeldByALivePortAndAllowsOthers) {
    TempFolder temp;
    std::string error;
    auto com3 = VirtualSerialPort::create(3, temp.ports(), error);
    ASSERT_TRUE(com3) << error;
    // Refused while COM3 is live, and the error names COM3.
    EXPECT_FALSE(VirtualSerialPort::create(3, temp.ports(), error));
    EXPECT_NE(error.find("COM3"), std::string::npos) << error;
    EXPECT_EQ(fs::read_symlink(com3->linkPath()), com3->devicePath()) << "the live port keeps its link";

    auto com4 = VirtualSerialPort::create(4, temp.ports(), error);
    ASSERT_TRUE(com4) << error;
    EXPECT_NE(com3->devicePath(), com4->devicePath());

    // Destroying the port frees the number, so creating it again succeeds.
    com3.reset();
    auto again = VirtualSerialPort::create(3, temp.ports(), error);
    EXPECT_TRUE(again) << error;
}

TEST(VirtualSerialPort, ReplacesALinkLeftByAPortThatNoLongerRuns) {
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(prepareVirtualPortFolder(temp.ports(), error)) << error;
    // A link pointing at a device that does not exist counts as left behind and is replaced.
    fs::create_symlink("/dev/pts/nonexistent", temp.ports() / "COM8");
    auto port = VirtualSerialPort::create(8, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    EXPECT_EQ(fs::read_symlink(port->linkPath()), port->devicePath());
}

TEST(VirtualSerialPort, RejectsBadNumbersAndUnsafeFolders) {
    TempFolder temp;
    std::string error;
    // Numbers 0 and 257 and a relative folder are all refused.
    EXPECT_FALSE(VirtualSerialPort::create(0, temp.ports(), error));
    EXPECT_FALSE(VirtualSerialPort::create(257, temp.ports(), error));
    EXPECT_FALSE(VirtualSerialPort::create(3, "relative/ports", error));

    const auto shared = fs::path(temp.path()) / "shared";
    fs::create_directory(shared);
    // perms::all makes the folder writable by others, and the error must say so.
    fs::permissions(shared, fs::perms::all);
    EXPECT_FALSE(VirtualSerialPort::create(3, shared, error));
    EXPECT_NE(error.find("writable"), std::string::npos) << error;

    const auto linked = fs::path(temp.path()) / "linked";
    // A second name for the temp folder, reached through a directory link.
    fs::create_directory_symlink(temp.path(), linked);
    EXPECT_FALSE(VirtualSerialPort::create(3, linked, error)) << "a folder reached through a link is refused";
}

TEST(VirtualPortFolder, FollowsTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied now because setenv may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(defaultVirtualPortFolder(), fs::path("/run/user/1234/quorix/ports"));
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable, the folder falls back to one under /tmp named with the uid.
    EXPECT_EQ(defaultVirtualPortFolder(), fs::path("/tmp/quorix-" + std::to_string(::getuid()) + "/ports"));
    // Restored only if it was set; otherwise it stays unset, as it was.
    if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

struct LineCase {
    LineSettings settings;
    bool accepted;
    // The termios speed constant expected; 0 for rejected cases, whose speed is never checked.
    speed_t speed;
};

TEST(VirtualSerialPort, LineSettingsApplyWithAndWithoutAClient) {
    // Rejected: 12345 baud, 9 data bits, parity 'X' and 3 stop bits. Each accepted case lists its
    // expected speed constant.
    const LineCase cases[] = {
        {{9600, 8, 'N', 1, false, false}, true, B9600},   {{19200, 7, 'E', 2, false, false}, true, B19200},
        {{115200, 8, 'O', 1, true, true}, true, B115200}, {{1200, 5, 'M', 1, false, false}, true, B1200},
        {{4800, 6, 'S', 1, false, false}, true, B4800},   {{12345, 8, 'N', 1, false, false}, false, 0},
        {{9600, 9, 'N', 1, false, false}, false, 0},      {{9600, 8, 'X', 1, false, false}, false, 0},
        {{9600, 8, 'N', 3, false, false}, false, 0},
    };
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(9, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    EXPECT_EQ(port->lineSettings(), LineSettings{}) << "a new port runs 9600 8N1";
    for (const bool withClient : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.settings.baudRate) + " " + std::to_string(c.settings.dataBits) +
                         c.settings.parity + (withClient ? " with client" : " without client"));
            const LineSettings before = port->lineSettings();
            // With a client, it stays open during setLineSettings; without one, it is opened and
            // closed first, so the settings go to a device nobody holds.
            Client early(port->linkPath());
            if (!withClient) early.close();
            ASSERT_EQ(port->setLineSettings(c.settings), c.accepted);
            if (!c.accepted) {
                // A rejected setting leaves the earlier one in place.
                EXPECT_EQ(port->lineSettings(), before);
                continue;
            }
            EXPECT_EQ(port->lineSettings(), c.settings);
            Client client(port->linkPath());
            struct termios tio {};
            // A fresh client reads the device's attributes to confirm the settings reached the
            // device and not just the port object.
            ASSERT_EQ(::tcgetattr(client.fd(), &tio), 0);
            EXPECT_EQ(::cfgetospeed(&tio), c.speed);
            EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.settings.stopBits == 2);
            EXPECT_EQ(tio.c_lflag & ECHO, 0u);
        }
    }
}

TEST(VirtualSerialPort, KeepsWhatAClientSets) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(10, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    Client client(port->linkPath());
    struct termios tio {};
    ASSERT_EQ(::tcgetattr(client.fd(), &tio), 0);
    ::cfsetospeed(&tio, B38400);
    ::cfsetispeed(&tio, B38400);
    tio.c_cflag |= CSTOPB;
    ASSERT_EQ(::tcsetattr(client.fd(), TCSANOW, &tio), 0);
    // Closed before the port reads the settings, so what the client set must outlast it.
    client.close();
    const LineSettings seen = port->lineSettings();
    EXPECT_EQ(seen.baudRate, 38400u);
    EXPECT_EQ(seen.stopBits, 2);
    EXPECT_EQ(seen.dataBits, 8);
}

TEST(VirtualSerialPort, WaitForInputIsBoundedWithoutAClient) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(11, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    // With no client, the wait still ends after 50 ms and reports no input.
    EXPECT_FALSE(port->waitForInput(std::chrono::milliseconds(50)));
    EXPECT_EQ(port->read(), "");
}

// A worker asleep on the port for a long time is woken by another thread at
// once, with or without a client, and a wake-up given before the wait
// begins is not lost.
TEST(VirtualSerialPort, InterruptWaitEndsALongWait) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(13, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    constexpr auto kLong = std::chrono::seconds(60);
    for (const bool withClient : {false, true}) {
        std::unique_ptr<Client> client;
        if (withClient) {
            client = std::make_unique<Client>(port->linkPath());
            ASSERT_TRUE(client->ok());
            ASSERT_TRUE(port->isOpened());
        }
        // Woken before the wait: the next wait ends at once.
        port->interruptWait();
        const auto start = std::chrono::steady_clock::now();
        // Woken, not given input, so the result is false.
        EXPECT_FALSE(port->waitForInput(kLong)) << withClient;
        // Woken during the wait.
        std::atomic<bool> returned{false};
        std::thread sleeper([&] {
            port->waitForInput(kLong);
            returned = true;
        });
        // May run before the sleeper starts waiting; by the pre-wait case above, either order ends
        // the wait.
        port->interruptWait();
        sleeper.join();
        EXPECT_TRUE(returned.load());
        // `start` comes before both waits, so both together must end well under 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kLong / 2) << withClient;
    }
}

// A worker waits in 100 ms passes while the main thread answers: the shape
// an emulated box uses.
TEST(VirtualSerialPort, WorkerReadsWhileAnotherThreadWrites) {
    TempFolder temp;
    std::string error;
    auto port = VirtualSerialPort::create(12, temp.ports(), error);
    ASSERT_TRUE(port) << error;
    Client client(port->linkPath());
    ASSERT_TRUE(client.ok());

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> count{0};
    std::string received;
    std::thread worker([&] {
        while (!stop) {
            port->waitForInput(std::chrono::milliseconds(100));
            const std::string got = port->read();
            // `received` is used only by the worker until the join, and it is compared only after
            // the join.
            received += got;
            count += got.size();
            // Called while the main thread writes, so state checks run alongside output.
            port->isOpened();
        }
    });
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        const std::string request(1, char('1' + i % 8));
        client.send(request);
        expected += request;
        // Each answer is 24 bytes: the request digit and the 23-byte line.
        ASSERT_TRUE(port->write(request + " MW +0000001.0 mm    \r\n"));
    }
    EXPECT_EQ(client.receive(20 * 24).size(), 20u * 24u);
    // Gives the worker up to 250 × 20 ms, about 5 s, to read every request byte.
    for (int i = 0; i < 250 && count < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    worker.join();
    EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace quorix
