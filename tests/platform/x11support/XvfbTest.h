#pragma once

// A test fixture on a private X server for the tests of one suite: the
// server starts before the suite and stops after it; a test is skipped when
// no server could start.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/platform/x11support/XvfbServer.h"

namespace quorix::x11test {

class XvfbTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<XvfbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    // A fixture that needs more calls this first and returns when
    // IsSkipped().
    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << "no Xvfb to run X tests on";
    }
    static const std::string& display() { return server_->display(); }

    inline static std::unique_ptr<XvfbServer> server_;
};

}  // namespace quorix::x11test
