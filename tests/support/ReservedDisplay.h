#pragma once

// An X display number nothing serves, for a test that needs a display that
// does not answer (or brings up its own server there later). Tests of all
// programs run side by side and draw from the same numbers, so a number is
// reserved by a file of its own, created exclusively and removed when the
// reservation goes: no two tests hold the same number at once, and one
// test's late Xvfb never serves another's number.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace quorix::test {

class ReservedDisplay {
  public:
    static constexpr int kFirst = 400;
    static constexpr int kCount = 600;

    // Draws from `count` numbers from `first` on; none when every one is
    // served or reserved.
    explicit ReservedDisplay(int first = kFirst, int count = kCount) {
        std::ifstream in("/proc/net/unix");
        const std::string listed{std::istreambuf_iterator<char>(in), {}};
        std::mt19937 random{std::random_device{}()};
        const int start = static_cast<int>(random() % static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            const int n = first + (start + i) % count;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (::access(socket.c_str(), F_OK) == 0 || ::access(lock.c_str(), F_OK) == 0) continue;
            // The abstract socket of a server that keeps no file.
            if (listed.find(socket + "\n") != std::string::npos) continue;
            const std::string mine = ReservationFile(n);
            const int fd = ::open(mine.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            ::close(fd);
            reservation_ = mine;
            display_ = ":" + std::to_string(n);
            return;
        }
    }
    ~ReservedDisplay() {
        if (!reservation_.empty()) ::unlink(reservation_.c_str());
    }
    ReservedDisplay(const ReservedDisplay&) = delete;
    ReservedDisplay& operator=(const ReservedDisplay&) = delete;

    // ":n", or empty when none could be reserved.
    const std::string& display() const { return display_; }

    // The file that reserves number `n`.
    static std::string ReservationFile(int n) { return "/tmp/.quorix-test-display-" + std::to_string(n); }

  private:
    std::string display_;
    std::string reservation_;
};

}  // namespace quorix::test
