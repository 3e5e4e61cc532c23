/*
 * Tests the info-window holder: how shows and removes are counted, the minimum display time that
 * RemoveInfo waits out by pumping the main loop, the window's size and caption, and the layout
 * calculation on its own. A stepping loop replaces the real main loop, so the fake clock moves
 * only when the holder pumps. Its onPump hook lets a test look at the window during a wait, or
 * show again in the middle of one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "engine/settings/Translator.h"
#include "foundation/FakeClock.h"
#include "foundation/MainLoop.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "ui/widgets/InfoWindowRules.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

// Time passes only while the code under test pumps: each pump moves the
// fake clock on by what was asked for and runs the window events.
class SteppingLoop final : public MainLoop {
  public:
    explicit SteppingLoop(FakeClock& clock) : clock_(clock) {}

    // Runs the task at once, on the caller's stack, so a posted step is done before post returns.
    void post(Task task) override { task(); }
    // One pump counts itself and moves the clock by the requested span unless advances is false.
    // It adds the span to pumpedMs, runs pending Qt events and then the test's hook, so the hook
    // sees the window as those events left it.
    void pumpFor(std::chrono::milliseconds d) override {
        ++pumps;
        if (advances) clock_.advance(static_cast<std::uint64_t>(d.count()));
        pumpedMs += static_cast<std::uint64_t>(d.count());
        QCoreApplication::processEvents();
        if (onPump) onPump();
    }
    // Pumps the whole bound in one step and only then asks done, so every wait through pumpUntil
    // costs the full bound of clock time.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override {
        pumpFor(bound);
        return done();
    }
    // Timers never fire here, so any waiting the holder does must go through pumpFor.
    TimerId startTimer(std::chrono::milliseconds, Task) override { return 0; }
    void stopTimer(TimerId) override {}

    // Runs after every pump; tests use it to inspect the window during a wait or to show again
    // while RemoveInfo waits.
    std::function<void()> onPump;
    // When false the clock stands still, so a wait can end only by its own limit on pumps.
    bool advances = true;
    int pumps = 0;
    std::uint64_t pumpedMs = 0;

  private:
    FakeClock& clock_;
};

class InfoWindowTest : public ::testing::Test {
  protected:
    InfoWindowTest() { mainWindow.resize(400, 300); }

    // Shown as the device list shows its notices: their texts in its block.
    void show(const std::string& text1, const std::string& text2 = "", std::uint32_t minTime = 0) {
        // PublicID 0 with form FrmMainBig, so a first text beginning with "~" is translated, as
        // CaptionAndTranslation checks.
        info.ShowInfo(0, "FrmMainBig", "", text1, text2, minTime);
    }
    // The window object is gone once the last hold is removed, so the pointer is checked before
    // isVisible.
    bool visible() const { return info.InfoWind() && info.InfoWind()->isVisible(); }

    FakeClock clock;
    // Declared after clock, whose reference it keeps, so the clock is built first and destroyed
    // last.
    SteppingLoop loop{clock};
    test::ShippedTranslator translator;
    QWidget mainWindow;
    // Declared last, so the loop, clock and translator it refers to are built before it and
    // destroyed after it.
    InfoWindows info{loop, clock, translator};
};

TEST_F(InfoWindowTest, HoldsAreCounted) {
    show("~Bitte warten.");
    show("~Bitte warten.");
    // Each show adds a hold, even with the same text; the window closes only when the count falls
    // back to zero, and then InfoWind returns null.
    EXPECT_EQ(info.InfoCount(), 2);
    info.RemoveInfo();
    EXPECT_TRUE(info.InfoWindActive());
    EXPECT_TRUE(visible());
    info.RemoveInfo();
    EXPECT_FALSE(info.InfoWindActive());
    EXPECT_EQ(info.InfoWind(), nullptr);
    info.RemoveInfo();  // none active: nothing happens
    info.RemoveAllInfo();
    EXPECT_EQ(info.InfoCount(), 0);
}

TEST_F(InfoWindowTest, StaysVisibleForItsMinimumTime) {
    // Shown for at least 2000 ms with 200 ms already gone, so RemoveInfo must wait the other 1800
    // ms; the hook records whether the window hid after any pump.
    show("~Bitte warten.", "", 2000);
    clock.advance(200);
    bool hiddenDuringWait = false;
    loop.onPump = [&] { hiddenDuringWait = hiddenDuringWait || !visible(); };
    const std::uint64_t before = clock.nowMs();
    info.RemoveInfo();
    EXPECT_FALSE(hiddenDuringWait);
    EXPECT_EQ(clock.nowMs() - before, 1800u);
    EXPECT_FALSE(info.InfoWindActive());
}

TEST_F(InfoWindowTest, TheMinimumTimeCountsFromTheLastShow) {
    show("a", "", 1000);
    clock.advance(900);
    show("b", "", 5000);  // a later show keeps the first minimum time
    EXPECT_EQ(info.holds().MsgMinTime(), 1000u);
    clock.advance(300);
    // Shown at t=0 and again at t=900 with the first minimum of 1000 ms, so the window may close
    // at 1900. At t=1200 this remove only drops a hold, and the next one waits 1900 - 1200 = 700
    // ms.
    info.RemoveInfo();
    const std::uint64_t before = clock.nowMs();
    info.RemoveInfo();
    EXPECT_EQ(clock.nowMs() - before, 700u);
}

TEST_F(InfoWindowTest, AShowDuringTheWaitIsCountedNotLost) {
    show("first", "", 1000);
    int nested = 0;
    // The first pump inside RemoveInfo's wait adds a hold; the remove takes back only its own,
    // leaving that one standing.
    loop.onPump = [&] {
        if (nested++ == 0) show("second");
    };
    info.RemoveInfo();
    // The nested show's work still holds the window.
    EXPECT_TRUE(info.InfoWindActive());
    EXPECT_EQ(info.InfoCount(), 1);
    EXPECT_TRUE(visible());
    loop.onPump = nullptr;
    info.RemoveInfo();
    EXPECT_FALSE(info.InfoWindActive());
}

TEST_F(InfoWindowTest, RemoveAllInfoDropsEveryHoldButThoseTakenDuringItsWait) {
    show("a", "", 500);
    show("b");
    show("c");
    info.RemoveAllInfo();
    EXPECT_FALSE(info.InfoWindActive());
    EXPECT_EQ(info.InfoCount(), 0);

    show("a", "", 500);
    show("b");
    int nested = 0;
    loop.onPump = [&] {
        // RemoveAllInfo drops the holds taken before the call but keeps the one added during its
        // wait.
        if (nested++ == 0) show("c");
    };
    info.RemoveAllInfo();
    EXPECT_TRUE(info.InfoWindActive());
    EXPECT_EQ(info.InfoCount(), 1);
}

TEST_F(InfoWindowTest, TheWaitIsBoundedEvenWhenTheClockStandsStill) {
    loop.advances = false;
    show("a", "", 2000);
    info.RemoveInfo();
    EXPECT_FALSE(info.InfoWindActive());
    // With a still clock the wait cannot end by time; the limit allows one pump per 20 ms of the
    // 2000 ms minimum plus two, that is 102 pumps.
    EXPECT_LE(loop.pumps, 2000 / 20 + 2);
}

TEST_F(InfoWindowTest, WidensToTheWiderTextAndNeverNarrows) {
    show("kurz");
    const int small = info.InfoWind()->width();
    show("ein erheblich längerer Text, der nicht in das kleine Fenster passt");
    const int wide = info.InfoWind()->width();
    EXPECT_GT(wide, small);
    // The label is as wide as the window less three times its left offset, so widening the window
    // widens the label with it.
    EXPECT_EQ(info.InfoWind()->LBlMsg1->width(), wide - 3 * info.InfoWind()->LBlMsg1->x());
    show("kurz");
    EXPECT_EQ(info.InfoWind()->width(), wide);
}

TEST_F(InfoWindowTest, EmptyFirstTextKeepsTheLineBefore) {
    show("~Bitte warten.", "Zeile 2");
    TInfoWind* w = info.InfoWind();
    const int withTwoLines = w->height();
    // The second line starts directly under the first, with no gap.
    EXPECT_EQ(w->LblMsg2->y(), w->LBlMsg1->y() + w->LBlMsg1->height());
    // Two empty texts keep the first line's text but clear the second, and the window shrinks back
    // to one line.
    show("", "");
    EXPECT_EQ(w->LBlMsg1->text(), QStringLiteral("Bitte warten."));
    EXPECT_TRUE(w->LblMsg2->text().isEmpty());
    EXPECT_LT(w->height(), withTwoLines);
}

TEST_F(InfoWindowTest, CaptionAndTranslation) {
    show("~Bitte warten.", "~as given");
    TInfoWind* w = info.InfoWind();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hinweis"));
    EXPECT_EQ(w->LBlMsg1->text(), QStringLiteral("Bitte warten."));
    EXPECT_EQ(w->LblMsg2->text(), QStringLiteral("~as given"));
    // PublicID -1: nothing is translated.
    info.ShowInfo(-1, "", "", "~raw", "", 0);
    EXPECT_EQ(w->windowTitle(), QString());
    EXPECT_EQ(w->LBlMsg1->text(), QStringLiteral("~raw"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(InfoWindowTest, CentredOverTheFormItBelongsTo) {
    QWidget form;
    form.setGeometry(100, 100, 600, 400);
    form.show();
    info.ShowInfoForm(&form, 0, "FrmEditDevice", "", "~Bitte warten.", "", 0);
    TInfoWind* w = info.InfoWind();
    EXPECT_EQ(w->parentWidget(), &form);
    const QRect f = form.frameGeometry();
    // Centred over the form's frame geometry, each half computed by integer division.
    EXPECT_EQ(w->x(), f.x() + (f.width() - w->width()) / 2);
    EXPECT_EQ(w->y(), f.y() + (f.height() - w->height()) / 2);
    info.RemoveAllInfo();
}

TEST(InfoWindowLayout, LabelsAndWindowFollowTheWiderText) {
    InfoLayoutInput in;
    in.label1Width = 200;
    in.label1Height = 16;
    in.label2Width = 120;
    in.label2Height = 16;
    in.hasText2 = true;
    // The wider label, 200, wins over 120: the client is 200 + 45 = 245 wide and the bevel 233.
    // The second label starts at 31, the height is 31 + 16 + 12 = 59, and the bevel is 51 high.
    InfoLayout out = LayoutInfoWindow(in);
    EXPECT_EQ(out.labelWidth, 200);
    EXPECT_EQ(out.clientWidth, 245);
    EXPECT_EQ(out.bevelWidth, 245 - 12);
    EXPECT_EQ(out.label2Top, 31);
    EXPECT_EQ(out.clientHeight, 31 + 16 + 12);
    EXPECT_EQ(out.bevelHeight, out.clientHeight - 8);
    // A window already wider stays as it is; without a second text the
    // height ends under the first line.
    in.clientWidth = 400;
    in.hasText2 = false;
    out = LayoutInfoWindow(in);
    EXPECT_EQ(out.clientWidth, 400);
    // A client that keeps its width gives -1 for the bevel width; the height is the second label's
    // top, 31, plus 12, so 43.
    EXPECT_EQ(out.bevelWidth, -1);
    EXPECT_EQ(out.clientHeight, 31 + 12);
}

}  // namespace
}  // namespace quorix
