#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/foundation/TempDir.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/support/MachineFacilities.h"
#include "tests/tools/RunProgram.h"

namespace quorix {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

#if defined(QUORIX_Drevano32) && defined(QUORIX_Tapvexa32)

// A 32-bit build on this 64-bit system hands over to the 64-bit program
// beside it. Each run works on a copy in a folder of its own, whose
// "64-bit program" is a harmless script, so the real system is never
// touched.
struct HandOverCase {
    const char* program;
    const char* preinstallText;
    const char* handOver;
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {
  protected:
    // The 32-bit builds link wherever the multilib compiler is, but many
    // kernels run no 32-bit program.
    void SetUp() override {
        if (const auto missing = test::MissingExecution(GetParam().program); !missing.empty())
            GTEST_SKIP() << missing;
    }
};

TEST_P(HandOver, StartsThe64BitProgramBesideItAndEndsAtOnce) {
    TempDir dir;
    const std::string copy = dir.file(std::filesystem::path(GetParam().program).filename().string());
    std::filesystem::copy_file(GetParam().program, copy);
    const std::string handOver = dir.file(GetParam().handOver);
    writeBytes(handOver, "#!/bin/sh\necho started > \"$(dirname \"$0\")/marker\"\n");
    ::chmod(handOver.c_str(), 0755);

    const auto run = test::RunProgram({copy}, dir.path());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0x35);  // the low byte of E0000235
    EXPECT_EQ(run.out,
              std::string(GetParam().preinstallText) + "\nResult: E0000235\n\nExecute " + handOver + "\n");
    EXPECT_TRUE(test::WaitUntil([&] { return readBytes(dir.file("marker")) == "started\n"; }));
}

TEST_P(HandOver, SaysSoWhenThe64BitProgramIsMissing) {
    TempDir dir;
    const std::string copy = dir.file(std::filesystem::path(GetParam().program).filename().string());
    std::filesystem::copy_file(GetParam().program, copy);
    const auto run = test::RunProgram({copy}, dir.path());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0x35);
    EXPECT_EQ(run.out, std::string(GetParam().preinstallText) + "\nResult: E0000235\n\nExecute " +
                           dir.file(GetParam().handOver) + "\nUnable to execute.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Builds, HandOver,
    ::testing::Values(HandOverCase{QUORIX_Drevano32, "Preinstall ANT-Drivers", "Drevano64"},
                      HandOverCase{QUORIX_Tapvexa32, "Preinstall FTDI-Drivers", "Tapvexa64"}),
    [](const auto& info) { return std::string(info.param.handOver).substr(0, 7); });

#else

TEST(HandOver, NeedsThe32BitBuilds) {
    GTEST_SKIP() << "Drevano32 and Tapvexa32 are not built here (no 32-bit C++ compiler)";
}

#endif

}  // namespace
}  // namespace quorix
