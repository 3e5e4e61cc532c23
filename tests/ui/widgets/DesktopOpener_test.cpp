// The desktop's opener: a stand-in program in its place ends as xdg-open
// does (0 shown, 2 no such file, 3 no browser or application), and the
// operator reads the verdict in a real message box, in English from the
// shipped language file.
#include "ui/widgets/DesktopOpener.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/foundation/TempDir.h"
#include "tests/ui/support/MessageBoxReader.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {
namespace {

struct OpenerCase {
    const char* name;
    int exitStatus;      // of the stand-in opener; -1: no opener program at all
    const char* target;  // "<file>": a file that is there
    const char* shown;   // the message; empty: none
};

class OpenerVerdicts : public ::testing::TestWithParam<OpenerCase> {
  protected:
    // A stand-in for xdg-open that ends with `status`.
    std::string opener(int status) const {
        const std::string path = dir.path() + "/opener";
        std::ofstream(path) << "#!/bin/sh\nexit " << status << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    test::TempDir dir;
    test::ShippedLanguage english{"English"};
    QtMessageBoxes operatorBoxes{&english.translator};
};

TEST_P(OpenerVerdicts, TheOperatorLearnsWhenNothingWasShown) {
    const OpenerCase& c = GetParam();
    const std::string file = dir.path() + "/readme.txt";
    std::ofstream(file) << "read me";
    const std::string target = std::string(c.target) == "<file>" ? file : std::string(c.target);
    const QString program =
        QString::fromStdString(c.exitStatus < 0 ? dir.path() + "/no-such-opener" : opener(c.exitStatus));
    DesktopOpener desktop(
        &operatorBoxes, [this] { return &english.translator; }, program);
    test::MessageBoxReader reader;
    desktop.Open(target);
    for (int i = 0; i < 1000 && desktop.Pending() > 0; ++i) QTest::qWait(10);
    EXPECT_EQ(desktop.Pending(), 0);
    const std::string shown = c.shown;
    const std::vector<std::string> expected =
        shown.empty() ? std::vector<std::string>{}
                      : std::vector<std::string>{"Cannot be opened:\n" + target + "\n" + shown};
    EXPECT_EQ(reader.texts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenerVerdicts,
    ::testing::Values(OpenerCase{"Shown", 0, "<file>", ""},
                      OpenerCase{"NoBrowser", 3, "https://example.invalid/", "No program to open it"},
                      OpenerCase{"ApplicationFailed", 4, "<file>", "No program to open it"},
                      OpenerCase{"GoneMeanwhile", 2, "<file>", "File not found"},
                      OpenerCase{"NoOpenerInstalled", -1, "<file>", "No program to open it"},
                      OpenerCase{"NoSuchFile", 0, "/no/such/folder/readme.txt", "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
