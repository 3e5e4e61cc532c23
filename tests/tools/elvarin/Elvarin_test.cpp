#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/foundation/TempDir.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/tools/RunProgram.h"
#include "tools/elvarin/Elvarin.h"

namespace quorix::elvarin {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Stands in for pkexec and the person who grants the rights.
class RecordingStarter final : public SetupStarter {
  public:
    std::optional<std::string> Start(const std::string& program,
                                     const std::vector<std::string>& args) override {
        starts.push_back({program, args});
        parameterFileAtStart = readBytes(tempDir + "/P2240Pars.ini");
        return failure;
    }
    struct Call {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Call> starts;
    std::optional<std::string> failure;
    std::string tempDir;
    std::string parameterFileAtStart;
};

class RecordingMessages final : public ElvarinMessages {
  public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Log(const std::string& text) override { logs.push_back(text); }
    std::vector<std::string> messages, errors, logs;
};

class ElvarinTest : public ::testing::Test {
  protected:
    int run(const std::vector<std::string>& args, std::optional<std::string> tempVar) {
        starter.tempDir = TempFolder(tempVar);
        return ElvarinMain(args, ElvarinPlace{package.path(), tempVar}, starter, messages);
    }
    TempDir package, temp;
    RecordingStarter starter;
    RecordingMessages messages;
};

TEST_F(ElvarinTest, StartsTheFirstSetupProgramInNameOrderWithTheArgumentsSplitAtBlanks) {
    writeBytes(package.file("b.SUE"), "");
    writeBytes(package.file("a.SUE"), "");
    writeBytes(package.file("setup.exe"), "");
    EXPECT_EQ(run({"x", "y z"}, temp.path()), 0);
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].program, package.file("a.SUE"));
    EXPECT_EQ(starter.starts[0].args, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ElvarinTest, HandedOnArguments) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{}, {}},
        {{"x", "y z"}, {"x", "y", "z"}},
        {{"a", "", "b"}, {"a", "b"}},
        {{"  lead", "tail  "}, {"lead", "tail"}},
        {{"\"q r\""}, {"\"q", "r\""}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HandedOnArguments(in), out);
}

TEST_F(ElvarinTest, PlacesTheParameterFileInTheTemporaryFolderBeforeTheStart) {
    writeBytes(package.file("setup.sue"), "");
    writeBytes(package.file("P2240Pars.ini"), "new");
    writeBytes(temp.file("P2240Pars.ini"), "stale");
    EXPECT_EQ(run({}, temp.path()), 0);
    EXPECT_EQ(starter.parameterFileAtStart, "new");
    EXPECT_TRUE(messages.logs.empty());
}

TEST_F(ElvarinTest, WithoutAParameterFileTheStaleCopyIsGoneAndTheSetupStillStarts) {
    writeBytes(package.file("setup.SUE"), "");
    writeBytes(temp.file("P2240Pars.ini"), "stale");
    EXPECT_EQ(run({}, temp.path()), 0);
    EXPECT_EQ(starter.starts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
}

TEST_F(ElvarinTest, WithoutTheTemporaryFolderVariableTheCopyGoesToTmp) {
    EXPECT_EQ(TempFolder(std::nullopt), "/tmp");
    EXPECT_EQ(TempFolder(std::string()), "/tmp");
    EXPECT_EQ(TempFolder(std::string("/var/tmp")), "/var/tmp");
}

TEST_F(ElvarinTest, ACopyFailureIsLoggedAndTheSetupStillStarts) {
    writeBytes(package.file("setup.SUE"), "");
    writeBytes(package.file("P2240Pars.ini"), "new");
    EXPECT_EQ(run({}, temp.file("missing-folder")), 0);
    EXPECT_EQ(starter.starts.size(), 1u);
    ASSERT_EQ(messages.logs.size(), 1u);
    EXPECT_NE(messages.logs[0].find("Error copying"), std::string::npos);
}

TEST_F(ElvarinTest, NoSetupProgramShowsTheMessageAndCopiesNothing) {
    writeBytes(package.file("P2240Pars.ini"), "new");
    std::filesystem::create_directory(package.file("folder.SUE"));
    EXPECT_EQ(run({"x"}, temp.path()), 0);
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Error copying \"\""}));
    EXPECT_TRUE(starter.starts.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
}

TEST_F(ElvarinTest, AFailedStartShowsTheErrorAndEndsWithOne) {
    writeBytes(package.file("setup.SUE"), "");
    starter.failure = "Request dismissed";
    EXPECT_EQ(run({}, temp.path()), 1);
    EXPECT_EQ(messages.errors, (std::vector<std::string>{"Request dismissed"}));
}

TEST(SpawnSetupStarter, StartsAHarmlessSetupScriptWithItsArguments) {
    TempDir package;
    const std::string script = package.file("setup.SUE");
    writeBytes(script,
               "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
               "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    ::chmod(script.c_str(), 0755);
    SpawnSetupStarter starter({});
    RecordingMessages messages;
    EXPECT_EQ(ElvarinMain({"x", "y z"}, ElvarinPlace{package.path(), package.path()}, starter, messages), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(package.file("args")); }));
    EXPECT_EQ(readBytes(package.file("args")), "[x]\n[y]\n[z]\n");
}

TEST(SpawnSetupStarter, ASetupProgramThatCannotRunIsAFailedStart) {
    TempDir package;
    writeBytes(package.file("setup.SUE"), "not a program");
    ::chmod(package.file("setup.SUE").c_str(), 0644);
    SpawnSetupStarter starter({});
    const auto error = starter.Start(package.file("setup.SUE"), {});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Permission denied"), std::string::npos) << *error;
    SpawnSetupStarter missingElevation({"/nonexistent/pkexec"});
    ::chmod(package.file("setup.SUE").c_str(), 0755);
    EXPECT_TRUE(missingElevation.Start(package.file("setup.SUE"), {}));
}

// The program itself, without a display: its message goes to standard error.
TEST(ElvarinProgram, WithoutASetupProgramSaysSoOnStandardErrorAndEndsWithZero) {
    TempDir package;
    const auto run =
        test::RunProgram({QUORIX_ELVARIN}, package.path(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error copying \"\"\n");
}

TEST(ElvarinProgram, ASetupProgramThatCannotStartIsReportedWithExitStatusOne) {
    TempDir package;
    writeBytes(package.file("setup.SUE"), "not a program");
    ::chmod(package.file("setup.SUE").c_str(), 0644);
    const auto run =
        test::RunProgram({QUORIX_ELVARIN}, package.path(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace quorix::elvarin
