#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/serial/TermiosSerialPort.h"
#include "tests/links/serial/PtyPair.h"

namespace quorix {
namespace {

// What another program that does not take the port's lock gets when it opens
// the tty: 0 when it could, else its errno. It runs in a thread without
// CAP_SYS_ADMIN (capabilities are per thread on Linux), as an ordinary
// user's program would; -1 when the capability could not be dropped.
int OpenAsAnotherProgram(const std::string& path) {
    int result = -1;
    std::thread other([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) return;
        data[0].effective &= ~(1u << CAP_SYS_ADMIN);
        if (syscall(SYS_capset, &header, data) != 0) return;
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        result = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
    });
    other.join();
    return result;
}

TEST(SerialExclusive, AnOpenPortCannotBeOpenedByAProgramThatTakesNoLock) {
    testing::PtyPair pty;
    ASSERT_EQ(OpenAsAnotherProgram(pty.slavePath()), 0) << "the tty is free before";

    TermiosSerialPort port;
    ASSERT_EQ(port.open(pty.slavePath()), 0);
    EXPECT_EQ(OpenAsAnotherProgram(pty.slavePath()), EBUSY);

    port.close();
    EXPECT_EQ(OpenAsAnotherProgram(pty.slavePath()), 0) << "closing frees the tty again";
}

}  // namespace
}  // namespace quorix
