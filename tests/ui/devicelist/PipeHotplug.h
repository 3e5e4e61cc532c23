#pragma once

// Hot-plug events through a pipe, in place of the udev monitor: each byte
// written is one event, 'a' (a device added or removed) a change, anything
// else (a driver bound) none.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "ui/devicelist/HardwareWatch.h"

namespace quorix::test {

class PipeHotplug {
  public:
    PipeHotplug() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
    ~PipeHotplug() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    PipeHotplug(const PipeHotplug&) = delete;
    PipeHotplug& operator=(const PipeHotplug&) = delete;

    // The source reads this object: it must outlive the watch.
    HotplugSource source() {
        return {fds_[0],
                [this] {
                    bool change = false;
                    char c = 0;
                    while (::read(fds_[0], &c, 1) == 1) {
                        ++drained;
                        change = change || c == 'a';
                    }
                    return change;
                },
                {}};
    }
    void send(char c) { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }
    int drained = 0;

  private:
    int fds_[2]{-1, -1};
};

}  // namespace quorix::test
