/*
 * Tests the list of finished devices that the hint window shows: first tFinishedDevices alone,
 * then TFrmHinweis with a lookup callback that turns a device number into a name or nullopt.
 * AddMsgDevice collects numbers, and DoShow shows the window and fills LblDevices from what was
 * collected. Ok empties the collection, so the next DoShow lists only what was added after it. The
 * last fixture runs the same window over a real device list, where names come from
 * FinishedDeviceName.
 */
#include "ui/settings/TFrmHinweis.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>

#include "tests/ui/WindowFit.h"
#include "engine/datamodule/TD.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui_TFrmHinweis.h"

namespace quorix {
namespace {

// The repeated number is listed once, and the text follows device number order, not the order of
// the calls.
TEST(FinishedDevices, NamesInDeviceOrderJoinedByCommas) {
    tFinishedDevices marks;
    marks.Add(3, "Messschieber");
    marks.Add(0, "Taster");
    marks.Add(3, "Messschieber");
    EXPECT_EQ(marks.Text(), "Taster, Messschieber");
}

// 0 and 100 are both inside the range, while -1 and 101 are dropped.
TEST(FinishedDevices, NumbersOutsideZeroToHundredAreIgnored) {
    tFinishedDevices marks;
    marks.Add(-1, "a");
    marks.Add(101, "b");
    marks.Add(100, "c");
    EXPECT_EQ(marks.Text(), "c");
}

// A second name under a number already marked does not replace the first; both stay, the first one
// first.
TEST(FinishedDevices, AMarkKeepsItsDeviceAcrossARebuild) {
    tFinishedDevices marks;
    marks.Add(2, "Höhenmessgerät");
    // The set is rebuilt: number 2 is now another device, which finishes too.
    marks.Add(2, "Bügelmessschraube");
    EXPECT_EQ(marks.Text(), "Höhenmessgerät, Bügelmessschraube");
}

class HintWindow : public ::testing::Test {
  protected:
    std::map<int, std::string> devices{{0, "Taster"}, {1, "Schieber"}, {3, "Mikrometer"}};
    // The lookup answers from the map, so 2 and 7 have no entry, give nullopt and are left out of
    // the text.
    TFrmHinweis hint{nullptr, nullptr, [this](int i) -> std::optional<std::string> {
                         const auto it = devices.find(i);
                         if (it == devices.end()) return std::nullopt;
                         return it->second;
                     }};
};

TEST_F(HintWindow, StartsHiddenAndListsTheFinishedDevicesUntilOk) {
    EXPECT_FALSE(hint.isVisible());
    hint.AddMsgDevice(3);
    hint.AddMsgDevice(0);
    // 101 is out of range and 7 has no name, so only two devices are listed.
    hint.AddMsgDevice(101);
    hint.AddMsgDevice(7);  // no such device
    hint.DoShow();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.ui().LblDevices->text(), "Taster, Mikrometer");
    EXPECT_EQ(hint.ui().Label1->text(), "Messung abgeschlossen:");

    QTest::mouseClick(hint.ui().BtnOk, Qt::LeftButton);
    EXPECT_FALSE(hint.isVisible());
    hint.AddMsgDevice(1);
    hint.DoShow();
    EXPECT_EQ(hint.ui().LblDevices->text(), "Schieber") << "after Ok only the new device";
}

TEST_F(HintWindow, ADeviceFinishingWhileShownJoinsAtTheNextShow) {
    hint.AddMsgDevice(1);
    hint.DoShow();
    // AddMsgDevice alone leaves the label as it was; only DoShow rebuilds it from everything
    // collected since the last Ok.
    hint.AddMsgDevice(0);
    EXPECT_EQ(hint.ui().LblDevices->text(), "Schieber");
    hint.DoShow();
    EXPECT_EQ(hint.ui().LblDevices->text(), "Taster, Schieber");
}

// The hint as the program makes it, over the real data module: a gauge
// nobody named is listed by its port.
class HintWindowOverStation : public test::DataModuleTest {};

TEST_F(HintWindowOverStation, AGaugeWithoutANameIsListedByItsPort) {
    tDataModuleEnv e = env();
    // Only ports 1 and 2 can be opened and there are no Bluetooth ports, so GetDevices finds
    // exactly two devices.
    e.openableCom12 = [] { return std::vector<int>{1, 2}; };
    e.bluetoothPorts = [] { return std::vector<int>{}; };
    TD d(e);
    d.GetDevices(true, false, false, false, false, false, false);
    ASSERT_EQ(d.LstDevices.Count(), 2);
    d.LstDevices.At(0).DeviceName = "";
    d.LstDevices.At(1).DeviceName = "Taster";
    // The index is checked against the device count before the list is read, so numbers past the
    // end give nullopt.
    TFrmHinweis hint(nullptr, nullptr, [&](int i) -> std::optional<std::string> {
        if (i >= d.LstDevices.Count()) return std::nullopt;
        return FinishedDeviceName(d.LstDevices.At(i));
    });
    hint.AddMsgDevice(0);
    hint.AddMsgDevice(1);
    hint.DoShow();
    EXPECT_EQ(hint.ui().LblDevices->text(), "COM1, Taster");
}

TEST_F(HintWindow, Screenshot) {
    hint.AddMsgDevice(0);
    hint.AddMsgDevice(3);
    hint.DoShow();
    test::saveScreenshot(hint, "FrmHinweis.png");
    test::ExpectFitsWorkArea(hint, "FrmHinweis");
}

}  // namespace
}  // namespace quorix
