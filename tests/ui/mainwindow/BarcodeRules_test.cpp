/*
 * Tests BarcodeRules, which takes codes typed by a scanner and loads the matching template. The
 * fixture drives it with a fake clock and scripted message boxes. scan feeds keys 20 ms apart, and
 * runTimer calls timerTick in steps of kTimerMs. The callbacks record the labels shown, how often
 * the field is cleared and each code loaded, so the tests can check use after Enter or after a
 * pause, refusal of codes that are not plain file names, confinement of template paths and the
 * blinking hint.
 */
#include "ui/mainwindow/BarcodeRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/MessageBoxes.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// The incoming-inspection folder with the template of part 4711; the
// spreadsheet application that would open it is noted instead.
class BarcodeRulesTest : public ::testing::Test {
  protected:
    BarcodeRulesTest() {
        std::filesystem::create_directories(folder());
        test::writeBytes(folder() + "4711.XLT", "");
        // Diagnose is on, so refused codes reach the diagnostic lines the refusal test reads.
        diag.Diagnose = true;
        rules.start("Barcode");
    }

    std::string folder() const { return dir.path() + "/DAT/"; }

    // A scanner typing `code` one key every 20 ms; `enter` ends it with Enter.
    void scan(const std::string& code, bool enter) {
        std::string typed;
        for (char c : code) {
            typed += c;
            clock.advance(20);
            // keyReleased gets the whole field text so far together with the last key.
            rules.keyReleased(typed, c);
        }
        // Enter arrives with the field's text ending in "\r".
        if (enter) rules.keyReleased(typed + "\r", BarcodeRules::kEnter);
    }
    // The 200 ms timer for `ms` milliseconds.
    void runTimer(std::uint64_t ms) {
        // Ticks are counted up to ms, so runTimer(1000) gives five ticks of 200 ms, at 0, 200,
        // 400, 600 and 800.
        for (std::uint64_t t = 0; t < ms; t += BarcodeRules::kTimerMs) {
            clock.advance(BarcodeRules::kTimerMs);
            rules.timerTick();
        }
    }

    test::TempDir dir;
    FakeClock clock;
    ScriptedMessageBoxes boxes;
    DiagLog diag{clock, [this] { return dir.path() + "/"; }};
    std::vector<std::string> loaded;
    std::vector<std::string> labels;
    int cleared = 0;
    // The first group records the hint label's texts and each clearing. The second records loaded
    // codes and gives the folder and the "XLT" extension.
    BarcodeRules rules{clock,
                       boxes,
                       diag,
                       {[this](const std::string& text) { labels.push_back(text); }, [this] { ++cleared; }},
                       {[this](const std::string& code) { loaded.push_back(code); }, [this] { return folder(); },
                        [] { return std::string("XLT"); }}};
};

TEST_F(BarcodeRulesTest, ACodeEndedByEnterIsUsedAtOnceWithoutItsBlanks) {
    // The blank in "47 11" is dropped before use, so "4711" is loaded.
    scan("47 11", true);
    EXPECT_EQ(loaded, std::vector<std::string>{"4711"});
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(rules.BarcodeControl);
    EXPECT_EQ(rules.Barcode, "4711") << "the code is kept after use";
    // Nothing more comes of it at the next ticks.
    runTimer(1000);
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(BarcodeRulesTest, ACodeWithoutEnterIsUsedFiveToSevenHundredMillisecondsAfterTheLastKey) {
    // The timer's phase against the last key varies; every phase lands in the window.
    for (std::uint64_t phase : {0u, 50u, 100u, 150u, 199u}) {
        SCOPED_TRACE(phase);
        loaded.clear();
        // Advancing by the phase and ticking once shifts the timer's grid against the keys that
        // follow.
        clock.advance(phase);
        rules.timerTick();
        scan("4711", false);
        const std::uint64_t lastKey = clock.nowMs();
        std::uint64_t usedAt = 0;
        // The loop stops at the first load and gives up after ten ticks, which is 2000 ms.
        for (int tick = 0; tick < 10 && loaded.empty(); ++tick) {
            clock.advance(BarcodeRules::kTimerMs);
            rules.timerTick();
            if (!loaded.empty()) usedAt = clock.nowMs();
        }
        ASSERT_EQ(loaded, std::vector<std::string>{"4711"});
        // The window is (500, 700] ms after the last key, which covers every timer phase tried.
        EXPECT_GT(usedAt - lastKey, 500u);
        EXPECT_LE(usedAt - lastKey, 700u);
    }
}

TEST_F(BarcodeRulesTest, AnEmptyFieldWithEnterDoesNothing) {
    rules.keyReleased("", BarcodeRules::kEnter);
    // A field holding only blanks with Enter counts as empty too.
    rules.keyReleased("  \r", BarcodeRules::kEnter);
    runTimer(1000);
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(BarcodeRulesTest, ACodeThatIsNoPlainFileNameIsRefusedShownAndLogged) {
    // Each code has a path separator, a "..", a ";" or a non-ASCII letter.
    for (const std::string code : {"../x", "/etc/x", "..", "a/b", "a\\b", "x;rm", "..\\..\\x", "ä1"}) {
        SCOPED_TRACE(code);
        loaded.clear();
        boxes.shown.clear();
        // Draining the old lines first leaves only this scan's lines to check.
        diag.takeWindowLines();
        scan(code, true);
        EXPECT_TRUE(loaded.empty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The message carries the "~" source mark followed by the refused code.
        EXPECT_EQ(boxes.shown[0], "~Ungültiger Barcode: " + code);
        const auto lines = diag.takeWindowLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("Barcode refused"), std::string::npos);
    }
}

TEST_F(BarcodeRulesTest, TemplateFileStaysInsideTheFolder) {
    EXPECT_EQ(BarcodeRules::TemplateFile("4711", folder(), "XLT"), folder() + "4711.XLT");
    EXPECT_EQ(BarcodeRules::TemplateFile("A-1_b.2", folder(), "XLT"), folder() + "A-1_b.2.XLT");
    // With an empty folder, no template file is given.
    EXPECT_FALSE(BarcodeRules::TemplateFile("4711", "", "XLT"));
    // A link in the folder that leads out of it is refused too.
    std::filesystem::create_directories(dir.path() + "/elsewhere");
    test::writeBytes(dir.path() + "/elsewhere/secret.XLT", "");
    // The link sits inside the folder and has a valid name, but its target lies outside the
    // folder.
    std::filesystem::create_symlink(dir.path() + "/elsewhere/secret.XLT", folder() + "out.XLT");
    EXPECT_FALSE(BarcodeRules::TemplateFile("out", folder(), "XLT"));
}

TEST_F(BarcodeRulesTest, TheLabelBlinksWithAPeriodOfSixTicks) {
    // 2400 ms gives twelve ticks, which is two periods of six. The label changes every three
    // ticks, so it changes four times.
    runTimer(6 * 200 * 2);
    EXPECT_EQ(labels, (std::vector<std::string>{"...", "Barcode", "...", "Barcode"}));
}

}  // namespace
}  // namespace quorix
