#pragma once

// One headless office for a test binary, with a profile and a pipe of its
// own: started before the first test, ended after the last (one office
// serves every case; starting one takes many seconds). Without an office
// program on the machine the tests skip with `skipReason`.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#include "tests/engine/outputs/ExcelTestSupport.h"
#include "tests/support/OfficeProcesses.h"

namespace quorix::test {

class HeadlessOffice : public ::testing::Environment {
  public:
    // The pipe's name is `pipePrefix` and the process id. A `locale` given
    // becomes LC_ALL of the tests and so of the office (its decimal
    // separator, for one).
    explicit HeadlessOffice(std::string pipePrefix, std::string locale = {})
        : pipePrefix_(std::move(pipePrefix)), locale_(std::move(locale)) {}

    static inline TempFolder* dir = nullptr;
    static inline UnoOfficeOptions options;
    static inline std::shared_ptr<UnoSpreadsheetHost> host;
    static inline std::string skipReason;

    void SetUp() override {
        if (!locale_.empty()) setenv("LC_ALL", locale_.c_str(), 1);
        if (!std::filesystem::exists(QUORIX_SOFFICE_PROGRAM)) {
            skipReason = "no office program at " + std::string(QUORIX_SOFFICE_PROGRAM);
            return;
        }
        dir = new TempFolder;
        options.pipeName = pipePrefix_ + std::to_string(getpid());
        options.userInstallation = dir->path() / "profile";
        options.headless = true;
        options.hidden = true;
        options.startTimeout = std::chrono::seconds(120);
        options.startLimit = std::chrono::seconds(120);
        host = std::make_shared<UnoSpreadsheetHost>(options);
        (void)host->connect();
    }
    void TearDown() override {
        if (host) {
            Resume();
            EXPECT_TRUE(host->terminateOffice(std::chrono::seconds(30)));
        }
        host.reset();
        delete dir;
        dir = nullptr;
    }

    // Lets an office a test stopped (SIGSTOP) go on.
    static void Resume() {
        for (pid_t p : OfficeProcesses(options.pipeName)) kill(p, SIGCONT);
    }

  private:
    std::string pipePrefix_;
    std::string locale_;
};

}  // namespace quorix::test
