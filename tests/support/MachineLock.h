#pragma once

// A lock on something all test programs on the machine share, whichever
// checkout they were built in: a file under /tmp held with flock(2). The
// kernel lets it go when its holder ends, however it ends, so a crashed test
// leaves nothing held.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace quorix::test {

class MachineLock {
  public:
    // Waits at most `bound` for the lock named `name`; held() tells whether
    // it was had.
    MachineLock(const std::string& name, std::chrono::milliseconds bound)
        : fd_(::open(("/tmp/.quorix-test-lock-" + name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
        if (fd_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ~MachineLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_;
};

}  // namespace quorix::test
