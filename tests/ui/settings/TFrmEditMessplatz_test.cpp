/*
 * Tests the station-number dialog at two levels: the plain rules ConfirmMessplatz and
 * MessplatzLocked, fed with table rows of gauges, and the shown dialog driven through whenShown.
 * whenShown registers a callback that clicks and types into the form once ShowEditMessplatz opens
 * it. The StationNumberDialog fixture creates its object from the settings fixture and can add ANT
 * gauges marked as paired. It passes ScriptedMessageBoxes so each message the dialog shows is
 * recorded. Results are checked on the returned flag, the settings, the ini file and the recorded
 * messages.
 */
#include "ui/settings/TFrmEditMessplatz.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "links/ant/AntUSBSticks.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui_TFrmEditMessplatz.h"

namespace quorix {
namespace {

// One table row holds the number before and after, the gauges present, and the outcome
// ConfirmMessplatz must give. The rows vary each gauge's three values one at a time: NotAnAntGauge
// flips the first, GaugeAlreadyUnderTheNewNumber the second, and UnpairedGauge the third.
struct MessplatzCase {
    const char* name;
    int oldNumber;
    int newNumber;
    std::vector<tMessplatzGauge> gauges;
    tMessplatzOutcome expected;
};

class MessplatzRules : public ::testing::TestWithParam<MessplatzCase> {};

// The two outcome flags are compared separately, so a failure names the one that differs.
TEST_P(MessplatzRules, Confirm) {
    const MessplatzCase& c = GetParam();
    const tMessplatzOutcome out = ConfirmMessplatz(c.oldNumber, c.newNumber, c.gauges);
    EXPECT_EQ(out.changed, c.expected.changed);
    EXPECT_EQ(out.reconnectHint, c.expected.reconnectHint);
}

// A hint is expected only when a gauge is ANT, paired and saved under the old number. Going from 3
// to 4 with a gauge saved under 4 still counts as changed but gives no hint. Two matching gauges
// still give one hint, because the outcome holds a single flag. The last lambda names each
// instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessplatzRules,
    ::testing::Values(MessplatzCase{"Unchanged", 3, 3, {{true, 2, true}}, {false, false}},
                      MessplatzCase{"PairedGaugeUnderTheOldNumber", 3, 4, {{true, 3, true}}, {true, true}},
                      MessplatzCase{
                          "ManyPairedGaugesOneHint", 3, 4, {{true, 3, true}, {true, 3, true}}, {true, true}},
                      MessplatzCase{"GaugeAlreadyUnderTheNewNumber", 3, 4, {{true, 4, true}}, {true, false}},
                      MessplatzCase{"UnpairedGauge", 3, 4, {{true, 3, false}}, {true, false}},
                      MessplatzCase{"NotAnAntGauge", 3, 4, {{false, 3, true}}, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list holds one flag per ANT link. An empty list and an all-false list leave the number
// editable, and one true anywhere locks it.
TEST(MessplatzRules, LockedWhileAnyAntLinkIsPaired) {
    EXPECT_FALSE(MessplatzLocked({}));
    EXPECT_FALSE(MessplatzLocked({false, false}));
    EXPECT_TRUE(MessplatzLocked({false, true}));
}

// d is made before each test and reset in the destructor body, so it is gone before the members
// sticks and boxes are destroyed.
class StationNumberDialog : public test::SettingsDialogTest {
  protected:
    StationNumberDialog() { d = make(); }
    ~StationNumberDialog() override { d.reset(); }

    // One ANT gauge paired under station number `saved`.
    void addPairedGauge(int saved) {
        // The link number is the count of links already present, so two calls give links 0 and 1,
        // and the device index is likewise its position in LstDevices. The raw pointer is stored
        // in AntDevice_ before the unique_ptr is moved into LstANTDevices_. Moving a unique_ptr
        // keeps the object's address, so the pointer stays valid.
        auto link = std::make_unique<tAntDevice>(static_cast<int>(d->LstANTDevices_.size()), 0, sticks);
        link->SetWasPaired(true);
        auto dev = std::make_unique<tDevice>(itANT_, LinkRefOf(link.get()), 0, d->LstDevices.Count(), *d);
        dev->AntDevice_ = link.get();
        dev->ANT_SavedMessplatz = saved;
        d->LstDevices.Append(std::move(dev));
        d->LstANTDevices_.push_back(std::move(link));
    }
    // The form script is registered before the blocking ShowEditMessplatz call, because the
    // callback runs only once the dialog is shown. selectAll makes the typed digits replace the
    // current number instead of adding to it. ok chooses BtnOk, otherwise Button1, which the
    // cancel test uses to leave.
    bool show(int number, bool clickChange, bool ok) {
        test::whenShown<TFrmEditMessplatz>([=](TFrmEditMessplatz& form) {
            if (clickChange) QTest::mouseClick(form.ui().BtnChange, Qt::LeftButton);
            form.ui().SpEMessplatz->selectAll();
            QTest::keyClicks(form.ui().SpEMessplatz, QString::number(number));
            QTest::mouseClick(ok ? form.ui().BtnOk : form.ui().Button1, Qt::LeftButton);
        });
        return ShowEditMessplatz({nullptr, nullptr, &boxes}, *d);
    }

    tAntUSBSticks sticks;
    ScriptedMessageBoxes boxes;
};

TEST_F(StationNumberDialog, ANewNumberIsStoredInTheDataModuleAndTheIni) {
    // The fixture starts at number 1, so 12 is a change: the call returns true and the value lands
    // in the settings and the ini. With no paired gauges, no message appears.
    EXPECT_TRUE(show(12, false, true));
    EXPECT_EQ(d->Settings.Messplatz, 12);
    EXPECT_EQ(d->Messplatz(), 12);
    EXPECT_EQ(iniValue("DEFAULT", "Messplatz"), "12");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StationNumberDialog, TheSameNumberConfirmedGivesFalse) {
    // Typing 1 over the starting 1 is no change, so the result is false even though Ok was
    // pressed.
    EXPECT_FALSE(show(1, false, true));
}

TEST_F(StationNumberDialog, CancelStoresNothing) {
    // Comparing the whole file's bytes, not one key, catches any write at all.
    const std::string before = test::readBytes(iniName());
    EXPECT_FALSE(show(12, false, false));
    EXPECT_EQ(d->Settings.Messplatz, 1);
    EXPECT_EQ(test::readBytes(iniName()), before);
}

TEST_F(StationNumberDialog, PairedGaugesLockTheNumberAndAChangeAsksForReconnectingOnce) {
    // Both gauges are saved under the starting number 1, so the change must hint, and only once.
    addPairedGauge(1);
    addPairedGauge(1);
    test::whenShown<TFrmEditMessplatz>([](TFrmEditMessplatz& form) {
        EXPECT_TRUE(form.ui().BtnChange->isVisible());
        EXPECT_FALSE(form.ui().SpEMessplatz->isEnabled());
        QTest::mouseClick(form.ui().BtnChange, Qt::LeftButton);
        EXPECT_TRUE(form.ui().SpEMessplatz->isEnabled());
        form.ui().SpEMessplatz->selectAll();
        QTest::keyClicks(form.ui().SpEMessplatz, "99");
        // After the first 9 the spin box rejects the second digit, because 99 would exceed its
        // maximum.
        EXPECT_EQ(form.ui().SpEMessplatz->value(), 9) << "above 64 cannot be entered";
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditMessplatz({nullptr, nullptr, &boxes}, *d));
    EXPECT_EQ(d->Settings.Messplatz, 9);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Funk-Geräte müssen neu verbunden werden"});
}

TEST_F(StationNumberDialog, Screenshot) {
    // The form is built directly, without ShowEditMessplatz, and translated before InitData, so
    // the captured and measured size is that of the translated texts.
    TFrmEditMessplatz form(nullptr);
    TranslateSettingsForm(form, nullptr);
    form.InitData(d->Settings, true);
    test::saveScreenshot(form, "FrmEditMessplatz.png");
    test::ExpectFitsWorkArea(form, "FrmEditMessplatz");
}

}  // namespace
}  // namespace quorix
