/*
 * Runs quorix-gaugesim as a child process with its standard output on a pipe and reads the line it
 * prints once it serves its gauge. The test checks that line against the PORTS.INI entry the
 * program wrote, then queries the gauge through TComm at that COM number. SIGTERM must end the
 * program with status 0 and remove the entry. Argument sets it cannot serve must end it with
 * status 2.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "links/serial/ComPortMapFile.h"
#include "links/serial/TComm.h"
#include "platform/serial/TermiosSerialPort.h"
#include "tests/foundation/TempDir.h"

// The process environment, passed unchanged to the spawned program.
extern char** environ;

namespace quorix {
namespace {

// quorix-gaugesim as a user runs it: it enters its gauge at a COM number in
// PORTS.INI and serves it until it is stopped.
class GaugeSimProgram : public ::testing::Test {
  protected:
    // Kills and reaps a child that a failed assertion left running, so no process outlives the
    // test.
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // The child writes its stdout into the pipe and closes the read end. The parent closes its own
    // write end after spawning, so a read sees end of file once the child exits.
    void start(const std::vector<std::string>& args) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string program = std::string(QUORIX_BINARY_DIR) + "/sim/quorix-gaugesim";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }

    // One line of the program's output (bounded wait).
    std::string readLine() {
        std::string line;
        // Polling in one-second slices lets the loop recheck the 20 s deadline. Reading one byte
        // at a time leaves anything after the newline in the pipe, and end of file or a read error
        // returns the partial line.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

    int stop() {
        int status = 0;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status, 0);
        // Cleared so that TearDown does not signal a process already reaped.
        pid_ = -1;
        return status;
    }

    test::TempDir dataDir;
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST_F(GaugeSimProgram, ServesOptoDuplexAtTheComNumberOfPortsIni) {
    start({"--data-dir", dataDir.path(), "--gauge", "Opto Duplex", "--value", "12.5", "--com", "5"});
    const auto line = readLine();
    // The line holds the gauge name, the device path and the COM number, separated by tabs.
    ASSERT_EQ(line.rfind("Opto Duplex\t/dev/", 0), 0u) << line;
    ASSERT_EQ(line.substr(line.size() - 5), "\tCOM5");

    ComPortMap map;
    ASSERT_TRUE(LoadComPortMap(map, dataDir.path()));
    ASSERT_TRUE(map.pathOf(5).has_value());
    EXPECT_EQ("Opto Duplex\t" + *map.pathOf(5) + "\tCOM5", line);

    TComm comm(std::make_unique<TermiosSerialPort>(), map);
    comm.SetPort(5);
    comm.SetBaudrate(bd_4800);
    comm.SetByteSize(bs_7);
    comm.SetParity(pEven);
    comm.SetStopBits(sb_2);
    comm.SetEnterTimeout(5000);
    ASSERT_TRUE(comm.Open());
    EXPECT_EQ(comm.Output("?\r"), 2);
    std::string text;
    EXPECT_TRUE(comm.Enter(text));
    EXPECT_EQ(text, "12.5\r");
    comm.Close();

    const int status = stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The entry left with the program.
    ASSERT_TRUE(LoadComPortMap(map, dataDir.path()));
    EXPECT_EQ(map.pathOf(5), std::nullopt);
}

TEST_F(GaugeSimProgram, RefusesWhatItCannotServe) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--gauge", "No Such Gauge"},
          {"--gauge", "Opto Duplex", "--com", "5"},
          {"--gauge", "Opto Duplex", "--com", "257", "--data-dir", "/tmp"},
          {}}) {
        start(args);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ::close(out_);
        out_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    }
}

}  // namespace
}  // namespace quorix
