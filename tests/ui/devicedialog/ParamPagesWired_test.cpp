// The parameter pages offscreen against simulated gauges on a simulated
// cable: read, change, send, read back; a gauge that refuses writes and one
// that stays silent.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include "engine/params/DeviceParams.h"
#include "foundation/MessageBoxes.h"
#include "tests/ui/devicedialog/ParamPagesRig.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ParamPageRivulan.h"
#include "ui/widgets/TNumEdit.h"

#include <QRegularExpression>

namespace quorix::test {
namespace {

using ParamPagesWired = ParamPagesRig;

TEST_F(ParamPagesWired, HKR57ReadChangeSendAndReadBack) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(visible[ParamTab::Erweitert57HKR]);
    EXPECT_EQ(waits, 0) << "the wait window closed";
    auto* origin = Find<TNumEdit>("NEdOrigin_57HKR");
    auto* tol0 = Find<TNumEdit>("NEdTol0_57HKR");
    auto* tol1 = Find<TNumEdit>("NEdTol1_57HKR");
    EXPECT_DOUBLE_EQ(origin->Value(), 12.5);
    EXPECT_DOUBLE_EQ(tol0->Value(), -0.02);
    EXPECT_DOUBLE_EQ(tol1->Value(), 0.02);
    EXPECT_TRUE(refresh.isVisibleTo(nullptr) || !refresh.isHidden());
    EXPECT_FALSE(send.isEnabled()) << "the first refresh never enables sending";

    // A read asked for while the gauge still answers one asks nothing more.
    device->AktAction = daGetDeviceParams;
    pages->InitDeviceParams();
    EXPECT_EQ(device->NextAction.load(), daNone);
    device->AktAction = daNone;

    Type(*tol1, "0.03");
    EXPECT_TRUE(send.isEnabled());
    Type(*tol1, "0.02");
    EXPECT_FALSE(send.isEnabled()) << "the value read typed again: nothing to send";
    Type(*tol1, "0.03");
    ASSERT_TRUE(send.isEnabled());

    Sent();
    // "~Refresh" pressed while the send waits asks for nothing.
    tDeviceAction duringSend = daNone;
    loop.post([&] {
        QTest::mouseClick(&refresh, Qt::LeftButton);
        duringSend = device->NextAction.load();
    });
    QTest::mouseClick(&send, Qt::LeftButton);
    EXPECT_NE(duringSend, daGetDeviceParams);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    // Exactly the change is written: nothing the page only laid out.
    std::vector<std::string> writes;
    for (const std::string& cmd : Sent())
        if (cmd.find('?') == std::string::npos) writes.push_back(cmd);
    EXPECT_EQ(writes, std::vector<std::string>{"TOL -00.020 +00.030"});
    EXPECT_EQ(gauge->value("TOL?"), "-00.020 +00.030") << "laid out as the gauge takes it";
    EXPECT_DOUBLE_EQ(tol1->Value(), 0.03) << "the read-back filled the page";
    EXPECT_FALSE(send.isEnabled());
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTol[0].Tol1, "+00.030");
}

// One change on each family's page goes to the gauge and comes back, and
// the send writes exactly the command of that change: nothing the page only
// laid out differently (auto-off minutes "10" shown as "010", a short lock
// text, warning limits reported as 0 % with or without a mode).
struct RoundTrip {
    const char* name;
    std::vector<ParamGauge::Item> items;
    const char* type;
    int descrId;
    int firmware;
    std::vector<std::pair<const char*, const char*>> reported;  // read command, the gauge's value
    const char* edit;                                           // the edit the operator changes
    const char* typed;                                          // what is typed
    const char* read;                                           // the gauge's read command of that value
    const char* written;                                        // what its value holds afterwards
    std::vector<std::string> writes;                            // every write command the gauge received
};

TEST_F(ParamPagesWired, EachFamilysPageSendsAChangeAndReadsItBack) {
    const RoundTrip cases[] = {
        {"61HKR",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 61HKR",
         15,
         10,
         {{"KEY?", "1"}, {"TOLW1?", "0"}, {"OFF?", "000"}},
         "NEdTol1_61HKR",
         "0.03",
         "TOL1?",
         "+000.030",
         {"TOL1 -000.020 +000.030 mm"}},
        {"730HKR",
         ParamGauge::Hkr730(),
         "Bolvane 730HKR",
         10,
         10,
         {},
         "NEdPreset_730HKR",
         "3.25",
         "PRE?",
         "3.250",
         {"PRE +03.250"}},
        {"5300W comparator",
         ParamGauge::ExtendedFamily(1, true, false, true),
         "Dornatrix 5300W",
         15,
         6,
         {{"TOLW?", "0"}},
         "NEdTol1_DN5300W",
         "0.03",
         "TOL?",
         "+000.030",
         {"TOL1 -000.020 +000.030 mm"}},
        {"861HKR",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 861HKR",
         15,
         10,
         {{"TOLW1?", "0"}, {"TOLW2?", "00 I"}, {"TOLW3?", "0"}},
         "NEdTol0_DN5300W",
         "-0.01",
         "TOL1?",
         "-000.010",
         {"TOL1 -000.010 +000.020 mm"}},
        {"3485 touch",
         ParamGauge::ExtendedFamily(3, true, true, true),
         "Brakenol 3485R (Touch)",
         15,
         10,
         {{"TOLW1?", "0"}, {"TOLW2?", "00 O"}},
         "NEdPreset_DN5300W",
         "2.5",
         "PRE1?",
         "002.500",
         {"PRE1 +002.500 mm"}},
        {"amplifier",
         ParamGauge::Amplifier(),
         "Vastigon K7305",
         15,
         10,
         {},
         "NEdTolL1_K7305",
         "0.02",
         "TOL?",
         "TOL 1 -0.0100 +0.0200",
         {"TOL1 -0.0100 +0.0200 mm"}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge(c.items, c.type, c.descrId, c.firmware);
        for (const auto& [read, value] : c.reported) gauge->setValue(read, value);
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        auto* edit = Find<TNumEdit>(c.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(send.isEnabled());
        Type(*edit, c.typed);
        ASSERT_TRUE(send.isEnabled());
        EXPECT_EQ(SendWrites(), c.writes);
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
        EXPECT_NE(gauge->value(c.read).find(c.written), std::string::npos) << gauge->value(c.read);
        bool ok = false;
        EXPECT_DOUBLE_EQ(edit->Value(), QString(c.typed).toDouble(&ok)) << "the read-back filled the page";
        EXPECT_FALSE(send.isEnabled());
    }
}

// Every lock box of every wired page family names one bit of the lock text:
// a click through the widget toggles exactly that bit of that character
// (characters count from 0) and no other, and a second click puts it back.
// Boxes a family hides stay out of the text.
struct LockBox {
    const char* box;
    int character;  // -1: hidden for this family
    int bit;
};
struct LockPage {
    const char* name;
    std::vector<ParamGauge::Item> items;
    const char* type;
    int descrId;
    int firmware;
    std::vector<LockBox> boxes;
};

TEST_F(ParamPagesWired, EveryLockBoxTogglesItsOwnBit) {
    const LockPage families[] = {
        {"57HKR",
         ParamGauge::SimpleFamily(),
         "Varlo 57HKR",
         15,
         10,
         {{"CBxLock_57HKR", 0, 0},
          {"CBxOff_57HKR", 0, 1},
          {"CBxUnit_57HKR", 0, 2},
          {"CBxFASet_57HKR", 0, 3},
          {"CBxOriginSet_57HKR", 1, 3},
          {"CBxTolSet_57HKR", 2, 1},
          {"CBxReset_57HKR", 1, 0},
          {"CBxAbs_57HKR", 1, 1},
          {"CBxOrigin_57HKR", 1, 2},
          {"CBxTolKey_57HKR", 2, 0}}},
        {"61HKR",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 61HKR",
         15,
         10,
         {{"CBxLock_61HKR", 0, 0},
          {"CBxUnit_61HKR", 0, 2},
          {"CBxFASet_61HKR", 0, 3},
          {"CBxPresetSet_61HKR", 1, 3},
          {"CBxTolSet_61HKR", 2, 1},
          {"CBxOff_61HKR", 3, 2},
          {"CBxAktivPreset_61HKR", 4, 1},
          {"CBxReset_61HKR", 1, 0},
          {"CBxAbs_61HKR", 1, 1},
          {"CBxPresetKey_61HKR", 1, 2},
          {"CBxTolKey_61HKR", 2, 0}}},
        {"730HKR",
         ParamGauge::Hkr730(),
         "Bolvane 730HKR",
         10,
         10,
         {{"CBxLock_730HKR", 0, 0}, {"CBxUnit_730HKR", -1, 1}, {"CBxPresetSet_730HKR", -1, 2}}},
        {"3485 touch",
         ParamGauge::ExtendedFamily(3, true, true, true),
         "Brakenol 3485R (Touch)",
         15,
         10,
         {{"CBxLock_DN5300W", 0, 0},
          {"CBxUnit_DN5300W", 0, 2},
          {"CBxFASet_DN5300W", 0, 3},
          {"CBxPresetSet_DN5300W", 1, 3},
          {"CBxTolSet_DN5300W", 2, 1},
          {"CBxZiffernschritt_DN5300W", 2, 2},
          {"CBxFactor_DN5300W", 3, 1},
          {"CBxOff_DN5300W", 3, 2},
          {"CBxDirection", 3, 3},
          {"CBxDelay_DN5300W", 4, 2},
          {"CBxSens_DN5300W", 4, 3},
          {"CBxReset_DN5300W", 1, 0},
          {"CBxAbs_DN5300W", 1, 1},
          {"CBxPresetKey_DN5300W", 1, 2},
          {"CBxTolKey_DN5300W", 2, 0},
          {"CBxSkalenteilung", 2, 3},
          {"CbxMaxMin_DN5300W", 3, 0},
          {"CBxPresetWechseln", 4, 1}}},
    };
    // The character codes of the lock text, a character it has not as "0".
    const auto codes = [](const std::string& text) {
        std::vector<int> c(8, '0');
        for (std::size_t i = 0; i < text.size() && i < c.size(); ++i)
            c[i] = static_cast<unsigned char>(text[i]);
        return c;
    };
    for (const LockPage& f : families) {
        SCOPED_TRACE(f.name);
        Gauge(f.items, f.type, f.descrId, f.firmware);
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        for (const LockBox& b : f.boxes) {
            SCOPED_TRACE(b.box);
            auto* box = Find<QCheckBox>(b.box);
            ASSERT_NE(box, nullptr);
            if (b.character < 0) {
                EXPECT_TRUE(box->isHidden());
                continue;
            }
            // The box's tab sheet shows, as when the operator chose it.
            for (QWidget* w = box->parentWidget(); w != nullptr && w != page; w = w->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(
                        w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                    tabs->setCurrentWidget(w);
            ASSERT_TRUE(box->isVisible());
            const std::vector<int> before = codes(pages->Context().Params.SperrBytes);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            std::vector<int> expected = before;
            expected[static_cast<std::size_t>(b.character)] ^= 1 << b.bit;
            EXPECT_EQ(codes(pages->Context().Params.SperrBytes), expected)
                << pages->Context().Params.SperrBytes;
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            EXPECT_EQ(codes(pages->Context().Params.SperrBytes), before);
        }
    }
}

// OK with a change not sent yet asks "~Erweiterte Einstellungen senden?":
// Yes sends it to the gauge and closes, No closes without sending, Cancel
// keeps the dialog open and sends nothing. Without a pending change
// nothing is asked.
TEST_F(ParamPagesWired, OkAsksToSendAPendingChange) {
    const struct {
        const char* name;
        int answer;
        bool closes;
        bool sent;
    } cases[] = {
        {"Yes", msgbox::kIdYes, true, true},
        {"No", msgbox::kIdNo, true, false},
        {"Cancel", msgbox::kIdCancel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        const std::string before = gauge->value("TOL?");
        ScriptedMessageBoxes boxes(c.answer);
        EditDeviceContext dialog;
        dialog.Boxes = &boxes;
        EXPECT_TRUE(pages->CanClose(dialog));
        EXPECT_TRUE(boxes.shown.empty()) << "nothing to send, nothing asked";

        Type(*Find<TNumEdit>("NEdTol1_57HKR"), "0.03");
        ASSERT_TRUE(send.isEnabled());
        Sent();
        EXPECT_EQ(pages->CanClose(dialog), c.closes);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], "~Erweiterte Einstellungen senden? ");
        bool wrote = false;
        for (const std::string& cmd : Sent()) wrote = wrote || cmd.rfind("TOL ", 0) == 0;
        EXPECT_EQ(wrote, c.sent);
        EXPECT_EQ(gauge->value("TOL?"), c.sent ? "-00.020 +00.030" : before);
    }
}

TEST_F(ParamPagesWired, RivulanRowsAreMadeInReadOrderAndSent) {
    Gauge(ParamGauge::Roughness(5), "Rivulan H 520");
    ASSERT_TRUE(Open());
    auto& rivulan = static_cast<ParamPageRivulan&>(*page);
    ASSERT_EQ(rivulan.LstTols().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& row = rivulan.LstTols()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.LblKenn->text(), QString("R%1").arg(i + 1));
        EXPECT_TRUE(row.LblEinh->isHidden());
    }
    // A lower tolerance above the upper one is taken without a mark.
    Type(*rivulan.LstTols()[1].NEdTol0, "1.9");
    ASSERT_TRUE(send.isEnabled());
    EXPECT_FALSE(ParamPage::IsMarked(*rivulan.LstTols()[1].NEdTol0));
    QTest::mouseClick(&send, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(gauge->value("TOL?").find("R2 1.9"), std::string::npos) << gauge->value("TOL?");
    // A refresh makes the rows anew, never more of them.
    QTest::mouseClick(&refresh, Qt::LeftButton);
    ASSERT_TRUE(WaitResults(delivered + 1));
    EXPECT_EQ(rivulan.LstTols().size(), 5u);
    EXPECT_EQ(page->findChildren<QFrame*>(QRegularExpression("^PnlTol\\d+$")).size(), 5);
}

// An emptied preset edit, or one that holds no number, is no 0: nothing
// made up reaches the gauge, and the read-back shows what it still has.
TEST_F(ParamPagesWired, AnEmptiedPresetIsNotSentAsZero) {
    for (const char* typed : {"", "abc"}) {
        SCOPED_TRACE(typed);
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        auto* origin = Find<TNumEdit>("NEdOrigin_57HKR");
        Type(*origin, typed);
        EXPECT_NE(pages->Context().Params.PresetTol[0].Preset, "+00.000");
        Sent();
        if (send.isEnabled()) QTest::mouseClick(&send, Qt::LeftButton);
        for (const std::string& cmd : Sent()) EXPECT_EQ(cmd.rfind("PRE ", 0), std::string::npos) << cmd;
        EXPECT_EQ(gauge->value("PRE?"), "+12.500");
    }
}

TEST_F(ParamPagesWired, WrongTolerancesAreMarkedAndKeepSendingOff) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ASSERT_TRUE(Open());
    auto* tol0 = Find<TNumEdit>("NEdTol0_57HKR");
    auto* tol1 = Find<TNumEdit>("NEdTol1_57HKR");
    Type(*tol0, "0");
    Type(*tol1, "1.6");
    EXPECT_TRUE(send.isEnabled()) << "a span of exactly 1.6 mm is taken";
    EXPECT_FALSE(ParamPage::IsMarked(*tol1));
    Type(*tol1, "1.601");
    EXPECT_FALSE(send.isEnabled());
    EXPECT_TRUE(ParamPage::IsMarked(*tol0));
    EXPECT_TRUE(ParamPage::IsMarked(*tol1));
    Type(*tol1, "0");
    EXPECT_FALSE(send.isEnabled()) << "equal tolerances";
}

TEST_F(ParamPagesWired, HKR61WrongTolerancesLockThePresetTabs) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR");
    ASSERT_TRUE(Open());
    auto* tabs = Find<QTabWidget>("PageCtrl61HKR");
    tabs->setCurrentIndex(1);
    auto* tol0 = Find<TNumEdit>("NEdTol0_61HKR");
    auto* tol1 = Find<TNumEdit>("NEdTol1_61HKR");
    Type(*tol0, "0.2");
    Type(*tol1, "0.1");
    EXPECT_TRUE(ParamPage::IsMarked(*tol0));
    EXPECT_TRUE(ParamPage::IsMarked(*tol1));
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_FALSE(send.isEnabled());
    Type(*tol1, "0.3");
    EXPECT_TRUE(tabs->isEnabled());
    // Leaving the tab stored the record formatted.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(pages->Context().Params.PresetTol[1].Tol1, "+0.300");
}

TEST_F(ParamPagesWired, HKR61ShortLockTextIsPadded) {
    auto items = ParamGauge::ExtendedFamily(3, false, true, false);
    Gauge(items, "Tremosal 61HKR");
    gauge->setValue("KEY?", "1");
    gauge->setValue("OFF?", "008");
    ASSERT_TRUE(Open());
    auto* off = Find<QCheckBox>("CBxOff_61HKR");  // Tag 32: the fourth character
    off->click();
    const std::string locks = pages->Context().Params.SperrBytes;
    EXPECT_EQ(locks, "1004") << "padded up to the bit set, not for the cleared ones beyond";
    ASSERT_TRUE(send.isEnabled());
    // Unchecked again: the text is the one read, and nothing is to be sent.
    off->click();
    EXPECT_EQ(pages->Context().Params.SperrBytes, "1");
    EXPECT_FALSE(send.isEnabled());
}

// An auto-off time the list does not have (0, 8 or 120 minutes) shows as
// the first entry, but it is kept as the gauge reported it: "~Senden" stays
// off, a send of another value leaves it alone, and only an entry the
// operator chooses is written.
TEST_F(ParamPagesWired, HKR61AutoOffTheListDoesNotHaveIsKeptUntilAnEntryIsChosen) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR");
    gauge->setValue("OFF?", "060");
    ASSERT_TRUE(Open());
    auto* autoOff = Find<QComboBox>("CBxAutoOff_61HKR");
    EXPECT_EQ(autoOff->currentIndex(), 0);
    pages->GetAndCtrlDeviceParams(true);
    EXPECT_EQ(pages->Context().Params.OffMinutes, "060");
    EXPECT_FALSE(send.isEnabled()) << "nothing changed, nothing to send";

    const auto writes = [this] {
        std::vector<std::string> w;
        for (const std::string& cmd : Sent())
            if (cmd.find('?') == std::string::npos) w.push_back(cmd);
        return w;
    };
    Type(*Find<TNumEdit>("NEdTol1_61HKR"), "0.03");
    ASSERT_TRUE(send.isEnabled());
    Sent();
    QTest::mouseClick(&send, Qt::LeftButton);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(writes(), std::vector<std::string>{"TOL1 -000.020 +000.030 mm"});
    EXPECT_EQ(gauge->value("OFF?"), "060");

    // The operator chooses "0": auto-off off is written.
    autoOff->setCurrentIndex(0);
    emit autoOff->activated(0);
    ASSERT_TRUE(send.isEnabled());
    Sent();
    QTest::mouseClick(&send, Qt::LeftButton);
    const std::vector<std::string> w = writes();
    ASSERT_EQ(w.size(), 1u) << testing::PrintToString(w);
    EXPECT_EQ(w[0].rfind("OFF", 0), 0u) << w[0];
    EXPECT_EQ(gauge->value("OFF?"), "000");
}

// A 61HKR that reports a short lock text: clicking a box and clicking it
// back leaves nothing to send, and a send of another field does not rewrite
// the lock text.
TEST_F(ParamPagesWired, HKR61ShortLockTextIsNotRewrittenUnasked) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR");
    gauge->setValue("KEY?", "1");
    gauge->setValue("OFF?", "000");
    ASSERT_TRUE(Open());
    auto* off = Find<QCheckBox>("CBxOff_61HKR");
    off->click();
    ASSERT_TRUE(send.isEnabled());
    off->click();
    EXPECT_FALSE(send.isEnabled()) << "no change, yet \"~Senden\" is on";
    Type(*Find<TNumEdit>("NEdTol1_61HKR"), "0.03");
    ASSERT_TRUE(send.isEnabled());
    EXPECT_EQ(SendWrites(), std::vector<std::string>{"TOL1 -000.020 +000.030 mm"});
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(gauge->value("KEY?"), "1");
}

TEST_F(ParamPagesWired, DialComparatorRefreshKeepsItsListsAndAnUnchangedPageIsNotChanged) {
    Gauge(ParamGauge::ExtendedFamily(3, true, true, true), "Brakenol 3485R (Touch)");
    gauge->setValue("RES?", "4");
    ASSERT_TRUE(Open());
    auto* res = Find<QComboBox>("CBxAuflosung_DN5300W");
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(&refresh, Qt::LeftButton);
        ASSERT_TRUE(WaitResults(delivered + 1));
    }
    EXPECT_EQ(res->count(), 5) << "codes 3 to 7";
    EXPECT_EQ(res->currentText(), "0.001") << "code 4";
    EXPECT_EQ(Find<QComboBox>("CBxTolW_DN5300W")->count(), 6);
    EXPECT_FALSE(Find<QCheckBox>("CBxSkalenteilung")->isHidden()) << "3485 has the scale-division lock";
    // Reading the unchanged page leaves the copy equal to what was read
    // (the auto-off minutes compare padded).
    EXPECT_TRUE(Find<QCheckBox>("CBxAutoOff_DN5300W")->isChecked());
    pages->GetAndCtrlDeviceParams(true);
    EXPECT_TRUE(pages->Context().CompareDeviceParams());
    EXPECT_EQ(pages->Context().Params.OffMinutes, "010");
    EXPECT_FALSE(send.isEnabled());
}

// A setting the comparator does not report is disabled and greyed with the
// label beside it; one it reports is enabled and black.
TEST_F(ParamPagesWired, DialSettingsTheGaugeDoesNotReportAreDisabledAndGreyed) {
    Gauge(ParamGauge::ExtendedFamily(3, true, true, true), "Brakenol 3485R (Touch)");
    gauge->setValue("RES?", "---");  // no resolution to tell
    ASSERT_TRUE(Open());
    const QColor grey(0x80, 0x80, 0x80);
    const QColor black(0, 0, 0);
    auto* resolution = Find<QComboBox>("CBxAuflosung_DN5300W");
    EXPECT_FALSE(resolution->isEnabled());
    EXPECT_EQ(resolution->currentIndex(), -1);
    EXPECT_EQ(resolution->palette().color(QPalette::Text), grey);
    EXPECT_EQ(Find<QLabel>("LblAuflosung_DN5300W")->palette().color(QPalette::WindowText), grey);
    auto* direction = Find<QComboBox>("CBxDirection_DN5300W");
    EXPECT_TRUE(direction->isEnabled());
    EXPECT_EQ(direction->palette().color(QPalette::Text), black);
    EXPECT_EQ(Find<QLabel>("LblDirection_DN5300W")->palette().color(QPalette::WindowText), black);
}

// A disabled "~Senden" always has its reason in sight: the caption of the
// characteristic (and of the length or angle half) holding a wrong value
// turns red while another one shows, and its edits are red when it shows.
TEST_F(ParamPagesWired, AmplifierChecksEveryCharacteristicBeforeSending) {
    Gauge(ParamGauge::Amplifier(), "Vastigon K7305");
    ASSERT_TRUE(Open());
    auto* merkmal = Find<QTabWidget>("PageCtrlK7305");
    auto* halves = Find<QTabWidget>("PgCtrlLaengeWinkel");
    const auto marked = [](const QTabWidget& tabs) {
        std::vector<bool> m;
        for (int i = 0; i < tabs.count(); ++i) m.push_back(ParamPage::IsTabMarked(tabs, i));
        return m;
    };
    EXPECT_EQ(marked(*merkmal), (std::vector<bool>{false, false, false}));
    merkmal->setCurrentIndex(1);
    Type(*Find<TNumEdit>("NEdMeistL2P2_K7305"), "0.2");  // equal to the first value
    EXPECT_TRUE(ParamPage::IsMarked(*Find<TNumEdit>("NEdMeistL2P1_K7305")));
    EXPECT_FALSE(send.isEnabled());
    EXPECT_EQ(marked(*merkmal), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(marked(*halves), (std::vector<bool>{true, false}));
    // Leaving characteristic 2 stores it unchecked; on characteristic 1 the
    // page itself is right, but characteristic 2 is not, and its caption
    // says so.
    merkmal->setCurrentIndex(0);
    Type(*Find<TNumEdit>("NEdNennL_K7305"), "12.6");
    EXPECT_FALSE(ParamPage::IsMarked(*Find<TNumEdit>("NEdMeistL2P1_K7305")));
    EXPECT_FALSE(send.isEnabled()) << "characteristic 2 is still implausible";
    EXPECT_EQ(marked(*merkmal), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(marked(*halves), (std::vector<bool>{false, false}));
    // Back on characteristic 2 its wrong edits are red before any key.
    merkmal->setCurrentIndex(1);
    EXPECT_TRUE(ParamPage::IsMarked(*Find<TNumEdit>("NEdMeistL2P1_K7305")));
    Type(*Find<TNumEdit>("NEdMeistL2P2_K7305"), "0.3");
    EXPECT_TRUE(send.isEnabled());
    EXPECT_EQ(marked(*merkmal), (std::vector<bool>{false, false, false}));

    // A wrong angle value while the length half shows: the angle caption.
    halves->setCurrentIndex(0);
    Type(*Find<TNumEdit>("NEdMeistW2P2_K7305"), Find<TNumEdit>("NEdMeistW2P1_K7305")->text());
    halves->setCurrentIndex(0);
    EXPECT_FALSE(send.isEnabled());
    EXPECT_EQ(marked(*halves), (std::vector<bool>{false, true}));
    EXPECT_EQ(marked(*merkmal), (std::vector<bool>{false, true, false}));
}

// Values as the amplifier reported them never keep "~Senden" off: an empty
// two-point master (read as 0 and 0) and a tolerance pair in reverse order
// stay uncoloured, a change on any characteristic can be sent, and the send
// writes the change with the reported values beside it as they were. A
// typed value that breaks a rule is still refused.
TEST_F(ParamPagesWired, AmplifierValuesAsReportedNeverBlockASend) {
    Gauge(ParamGauge::Amplifier(), "Vastigon K7305");
    gauge->setValue("MASTER?",
                    "MASTER 1 +0.1000 +0.2000 +0.3000 mm;MASTER 1 +1.000000 +2.000000 +3.000000 deg;"
                    "MASTER 2 +0.1000 +0.0000 +0.0000 mm;MASTER 2 +1.000000 +2.000000 +3.000000 deg;"
                    "MASTER 3 +0.1000 +0.2000 +0.3000 mm;MASTER 3 +1.000000 +2.000000 +3.000000 deg");
    gauge->setValue("TOL?",
                    "TOL 1 -0.0100 +0.0100 mm;TOL 1 -0.500000 +0.500000 deg;"
                    "TOL 2 -0.0100 +0.0100 mm;TOL 2 -0.500000 +0.500000 deg;"
                    "TOL 3 +0.0100 -0.0100 mm;TOL 3 -0.500000 +0.500000 deg");
    ASSERT_TRUE(Open());
    auto* merkmal = Find<QTabWidget>("PageCtrlK7305");
    auto* halves = Find<QTabWidget>("PgCtrlLaengeWinkel");
    for (int m = 0; m < 3; ++m) {
        merkmal->setCurrentIndex(m);
        EXPECT_FALSE(ParamPage::IsTabMarked(*merkmal, m));
        for (int half = 0; half < 2; ++half) {
            halves->setCurrentIndex(half);
            for (TNumEdit* e : halves->widget(half)->findChildren<TNumEdit*>()) {
                EXPECT_FALSE(ParamPage::IsMarked(*e)) << e->objectName().toStdString() << " on " << m + 1;
            }
        }
    }
    halves->setCurrentIndex(0);
    // A change on characteristic 1, with characteristics 2 and 3 as read.
    merkmal->setCurrentIndex(0);
    Type(*Find<TNumEdit>("NEdNennL_K7305"), "12.6");
    EXPECT_TRUE(send.isEnabled()) << "the values the amplifier reported refused the send";
    // The one-point master of characteristic 2 beside its empty two-point
    // master: sent with the two values as read.
    merkmal->setCurrentIndex(1);
    Type(*Find<TNumEdit>("NEdMeistL1P_K7305"), "0.15");
    EXPECT_FALSE(ParamPage::IsMarked(*Find<TNumEdit>("NEdMeistL2P1_K7305")));
    EXPECT_TRUE(send.isEnabled());
    // A second master typed below the first is the operator's: refused.
    Type(*Find<TNumEdit>("NEdMeistL2P2_K7305"), "-0.1");
    EXPECT_TRUE(ParamPage::IsMarked(*Find<TNumEdit>("NEdMeistL2P2_K7305")));
    EXPECT_FALSE(send.isEnabled());
    Type(*Find<TNumEdit>("NEdMeistL2P2_K7305"), "0");
    ASSERT_TRUE(send.isEnabled());
    const std::vector<std::string> writes = SendWrites();
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(writes,
              (std::vector<std::string>{"NOMINAL1 +12.6000 mm", "MASTER2 +0.1500 +0.0000 +0.0000 mm"}));
    EXPECT_NE(gauge->value("TOL?").find("TOL 3 +0.0100 -0.0100 mm"), std::string::npos)
        << "the reported tolerances were rewritten: " << gauge->value("TOL?");
}

// An amplifier edit emptied (or holding no number) is refused by the page's
// own check: the edit turns red and "~Senden" stays off, whichever value it
// is (the master and nominal values included); nothing reaches the
// amplifier.
TEST_F(ParamPagesWired, AnEmptiedAmplifierEditIsRefusedAndNotSent) {
    const struct {
        const char* name;
        int half;  // 0 length, 1 angle
    } edits[] = {
        {"NEdNennL_K7305", 0}, {"NEdMeistL1P_K7305", 0}, {"NEdTolL1_K7305", 0}, {"NEdTolWW0_K7305", 1}};
    for (const auto& [name, half] : edits) {
        SCOPED_TRACE(name);
        Gauge(ParamGauge::Amplifier(), "Vastigon K7305");
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        auto* edit = Find<TNumEdit>(name);
        ASSERT_NE(edit, nullptr);
        // The angle half's edits show on their own tab.
        Find<QTabWidget>("PgCtrlLaengeWinkel")->setCurrentIndex(half);
        Type(*edit, "0.01");
        Type(*edit, "");
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_TRUE(ParamPage::IsMarked(*edit));
        EXPECT_FALSE(send.isEnabled());
        Sent();
        if (send.isEnabled()) QTest::mouseClick(&send, Qt::LeftButton);
        for (const std::string& cmd : Sent())
            EXPECT_NE(cmd.find('?'), std::string::npos) << "written: " << cmd;
    }
}

// A value the gauge rejects ends the write at once: the page is read back
// (it shows what the gauge kept) and the operator is told the input is not
// plausible, not that the gauge does not answer.
TEST_F(ParamPagesWired, AValueTheGaugeRejectsIsReadBackAndCalledNotPlausible) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    description->Data.AntwortWaitTicksDefault = 500;
    ASSERT_TRUE(Open());
    auto* tol1 = Find<TNumEdit>("NEdTol1_57HKR");
    Type(*tol1, "0.03");
    ASSERT_TRUE(send.isEnabled());
    gauge->rejectWrites("ERR");
    Sent();
    const std::uint64_t start = context.clock.nowMs();
    QTest::mouseClick(&send, Qt::LeftButton);
    EXPECT_LT(context.clock.nowMs() - start, 500u) << "the write waited for its time-out";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Eingabewerte sind nicht plausibel");
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "TOL -00.020 +00.030");
    EXPECT_EQ(sent.back().back(), '?') << "read back: " << sent.back();
    EXPECT_DOUBLE_EQ(tol1->Value(), 0.02) << "the page shows what the gauge kept";
    EXPECT_FALSE(send.isEnabled());
    EXPECT_FALSE(pages->Sending());
}

// A gauge that falls silent during a send: the time-out message shows once
// and the send ends; nothing is read back. Whether the exchange or the
// send's own wait gives up first depends on the description's answer wait.
// (A gauge that rejects a write is no time-out:
// AValueTheGaugeRejectsIsReadBackAndCalledNotPlausible.)
struct FailCase {
    const char* name;
    int answerWaitMs;  // the description's answer wait
};

TEST_F(ParamPagesWired, AFailedSendShowsTheTimeoutOnceAndReadsNothingBack) {
    const FailCase cases[] = {
        {"the exchange reports it (WParam 1)", 500},
        {"beyond the send's wait: aborted", 30000},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        description->Data.AntwortWaitTicksDefault = static_cast<std::uint32_t>(c.answerWaitMs);
        poster.clear();
        delivered = 0;
        messages.clear();
        ASSERT_TRUE(Open());
        Type(*Find<TNumEdit>("NEdTol1_57HKR"), "0.03");
        ASSERT_TRUE(send.isEnabled());
        gauge->setSilent(true);
        Sent();
        const std::uint64_t start = context.clock.nowMs();
        QTest::mouseClick(&send, Qt::LeftButton);
        EXPECT_LE(context.clock.nowMs() - start, 5000u + 100u) << "the send's wait is bounded";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Timeout"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("\n\r\n\r"), std::string::npos);
        for (const std::string& cmd : Sent())
            EXPECT_EQ(cmd.find('?'), std::string::npos) << "read back: " << cmd;
        EXPECT_FALSE(pages->Sending());
        // The worker is free again: a refresh reads the gauge.
        loop.pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(device->AktAction.load(), daNone);
        EXPECT_EQ(device->NextAction.load(), daNone);
        gauge->rejectWrites("");
        gauge->setSilent(false);
        messages.clear();
        const std::size_t before = delivered;
        QTest::mouseClick(&refresh, Qt::LeftButton);
        ASSERT_TRUE(WaitResults(before + 1));
        EXPECT_TRUE(messages.empty());
    }
}

// Cancel, the close box and Escape set the dialog's Cancel flag while the
// send still waits inside the dialog's event loop (Closing comes only after
// that loop): the send ends at once, the exchange with it, and no time-out
// message follows the dialog.
TEST_F(ParamPagesWired, CancellingTheDialogDuringASendEndsItAndTheExchange) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    description->Data.AntwortWaitTicksDefault = 30000;
    ASSERT_TRUE(Open());
    Type(*Find<TNumEdit>("NEdTol1_57HKR"), "0.03");
    gauge->setSilent(true);
    // The operator cancels while the send waits (what the dialog's reject
    // does); the pages' Closing is not called meanwhile.
    loop.post([this] { loop.post([this] { ctx.Cancel = true; }); });
    const std::uint64_t start = context.clock.nowMs();
    QTest::mouseClick(&send, Qt::LeftButton);
    EXPECT_LT(context.clock.nowMs() - start, 1000u);
    EXPECT_FALSE(pages->Sending());
    EXPECT_TRUE(messages.empty());
    loop.pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(device->AktAction.load(), daNone);
    EXPECT_EQ(device->NextAction.load(), daNone);
    // Long after, no time-out message appears either.
    loop.pumpFor(std::chrono::milliseconds(31000));
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

// OK's question started the send, and the dialog is cancelled while it
// waits: nothing more is asked, no second send is given to the worker, the
// running one ends, and the dialog does not close as OK.
TEST_F(ParamPagesWired, CancellingDuringTheSendOksQuestionStartedEndsTheAsking) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    description->Data.AntwortWaitTicksDefault = 30000;
    ASSERT_TRUE(Open());
    const std::string before = gauge->value("TOL?");
    Type(*Find<TNumEdit>("NEdTol1_57HKR"), "0.03");
    ASSERT_TRUE(send.isEnabled());
    gauge->setSilent(true);
    ScriptedMessageBoxes boxes(msgbox::kIdYes);
    ctx.Boxes = &boxes;
    // The operator cancels while the send waits.
    loop.post([this] { loop.post([this] { ctx.Cancel = true; }); });
    EXPECT_FALSE(pages->CanClose(ctx));
    EXPECT_EQ(boxes.shown.size(), 1u) << "asked again after the cancel";
    EXPECT_FALSE(pages->Sending());
    loop.pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(device->AktAction.load(), daNone);
    EXPECT_EQ(device->NextAction.load(), daNone);
    // A click on "~Senden" of the cancelled dialog sends nothing either.
    gauge->setSilent(false);
    Sent();
    QTest::mouseClick(&send, Qt::LeftButton);
    loop.pumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(gauge->value("TOL?"), before);
}

TEST_F(ParamPagesWired, ResetButtonsHelpButtonsAndTabSwitches) {
    // 730HKR: "~Reset" unchecks the key lock and reads the page.
    Gauge(ParamGauge::Hkr730(), "Bolvane 730HKR", 10);
    gauge->setValue("KEY?", "0");  // 0: locked
    ASSERT_TRUE(Open());
    auto* lock = Find<QCheckBox>("CBxLock_730HKR");
    ASSERT_TRUE(lock->isChecked());
    QTest::mouseClick(Find<QPushButton>("BtnReset_730HKR"), Qt::LeftButton);
    EXPECT_FALSE(lock->isChecked());
    EXPECT_FALSE(IsLockBitSet(pages->Context().Params.SperrBytes, 0));
    EXPECT_TRUE(send.isEnabled());

    // Dial indicators: the tolerance help is sheet 0 for 3484/3485, 1
    // otherwise; the warning help sheet 2.
    Gauge(ParamGauge::ExtendedFamily(3, true, true, true), "Brakenol 3485R (Touch)");
    ASSERT_TRUE(Open());
    QTest::mouseClick(Find<QPushButton>("BtnHelpTol"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("BtnHelpWarn"), Qt::LeftButton);
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    ASSERT_TRUE(Open());
    QTest::mouseClick(Find<QPushButton>("BtnHelpTol"), Qt::LeftButton);
    EXPECT_EQ(sheets, (std::vector<int>{0, 2, 1}));
    // 861HKR: no factor, resolution or direction; the lamp entry stores "O".
    EXPECT_TRUE(Find<QWidget>("PnlFaktor_DN5300W")->isHidden());
    EXPECT_TRUE(Find<QWidget>("PnlAuflosung_DN5300W")->isHidden());
    EXPECT_TRUE(Find<QWidget>("PnlDirection_DN5300W")->isHidden());
    auto* tolw = Find<QComboBox>("CBxTolW_DN5300W");
    ASSERT_EQ(tolw->count(), 5);
    tolw->setCurrentIndex(0);
    emit tolw->activated(0);
    EXPECT_EQ(pages->Context().Params.PresetTol[0].TolW, 0);
    EXPECT_EQ(pages->Context().Params.PresetTol[0].TolWMode, 'O');

    // Amplifier: leaving characteristic 2 stores it formatted.
    Gauge(ParamGauge::Amplifier(), "Vastigon K7305");
    ASSERT_TRUE(Open());
    auto* merkmal = Find<QTabWidget>("PageCtrlK7305");
    merkmal->setCurrentIndex(1);
    Type(*Find<TNumEdit>("NEdNennL_K7305"), "1.5");
    merkmal->setCurrentIndex(0);
    EXPECT_EQ(pages->Context().K7305.Merkmal[1][0].Nenn, "1.5000");
    EXPECT_DOUBLE_EQ(Find<TNumEdit>("NEdNennL_K7305")->Value(), 12.5001) << "characteristic 1 shows";
}

TEST_F(ParamPagesWired, ASilentGaugeShowsTheTimeoutOnReading) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    gauge->setSilent(true);
    ASSERT_TRUE(Open());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Timeout"), std::string::npos);
    EXPECT_EQ(waits, 0) << "the wait window closed";
    EXPECT_FALSE(send.isEnabled());
}

}  // namespace
}  // namespace quorix::test
