/*
 * Wraps a pseudo-terminal pair for serial tests: code under test opens the slave path as its
 * serial device, while the test reads and writes the master descriptor. The object alone owns the
 * master descriptor and closes it on hangUp or destruction; copying is disabled.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace quorix::testing {

// A pseudo-terminal whose slave path stands in for a serial device; the test
// plays the device on the master side.
class PtyPair {
  public:
    PtyPair() {
        // Opens, grants, unlocks and names the master in that order; any failed step throws, so a
        // constructed pair has a master and a slave path.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        slavePath_ = name;
    }
    ~PtyPair() { hangUp(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    void send(const std::string& bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("pty write failed");
        }
    }

    // Reads until `count` bytes came or timeoutMs passed.
    std::string receive(std::size_t count, int timeoutMs = 5000) const {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The time left is recomputed on each pass, so all reads share one deadline. A poll
        // timeout or a read of 0 or less ends the loop early with what came. Example: count 5 with
        // only 3 bytes sent returns those 3 after about 5000 ms.
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) break;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buf[256];
            // Reading no more than is still missing leaves later bytes for the next call.
            const auto n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

    // The device side goes away.
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        // Set to -1 so that a later hangUp or the destructor closes nothing twice.
        master_ = -1;
    }

  private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace quorix::testing
