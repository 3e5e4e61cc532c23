// A new RS-232 gauge has no description yet ("UNDEF", no class): the
// description the operator chooses in its settings dialog decides the
// settings tab at once, before OK stores it in the device, and Cancel leaves
// the device as it was.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "engine/devicelinks/RS232Device.h"
#include "tests/ui/devicedialog/DevicePictureFiles.h"
#include "tests/ui/devicedialog/EditDeviceDialogFixture.h"
#include "ui/devicedialog/sections/BindingsTab.h"
#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui_DeviceHeader.h"
#include "ui_TFrmEditDevice.h"

namespace quorix::test {
namespace {

// What the settings tab shows: the gauge panel and each function row.
std::vector<bool> RowsShown(BindingsTab& b) {
    std::vector<bool> shown{b.PnlMessgeraet->isVisible()};
    for (int r = 0; r < kBedienCount; ++r) shown.push_back(b.Row(static_cast<tBedien>(r)).Panel->isVisible());
    return shown;
}

class NewGaugeDescriptionTest : public EditDeviceDialogTest {
  protected:
    void SetUp() override {
        EditDeviceDialogTest::SetUp();
        // "Opto" offers these two types.
        WriteDevicePictures(programDir(), {{"Calvex 3", "0111_04AN"}, {"Varnex 2", "0111"}});
    }

    // The station with one RS-232 gauge, on COM2, as the device list finds
    // it after a Refresh.
    int gaugeOnCom2() {
        MakeStation();
        com12 = {2};
        d->ClearDevices();
        d->GetDevices(true, true, false, false, false, false, false);
        const int i = deviceOf(itRS232);
        EXPECT_EQ(d->LstDevices.Count(), 1);
        EXPECT_EQ(d->LstDevices.At(i).RS232Device->PortNumber(), 2);
        return i;
    }
};

TEST_F(NewGaugeDescriptionTest, TheChosenDescriptionShowsTheSettingsRowsAtOnce) {
    const int gauge = gaugeOnCom2();
    tDevice& dev = d->LstDevices.At(gauge);
    ASSERT_EQ(dev.DeviceDescription, "UNDEF");
    const std::string stored = Settings();

    // Chosen and cancelled: the rows showed at once, the device is unchanged.
    std::vector<bool> shownAtOnce;
    EXPECT_FALSE(Edit(gauge, [&](TFrmEditDevice& f) {
        Ui::DeviceHeader& ui = f.Header().ui();
        BindingsTab& b = f.Bindings();
        f.ui().PageCtrl->setCurrentWidget(f.ui().TShtEinstellungen);
        EXPECT_FALSE(b.PnlMessgeraet->isVisible()) << "no class, no gauge rows";

        Choose(*ui.CBxDeviceDescription, ui.CBxDeviceDescription->findText(QStringLiteral("Opto")));
        ASSERT_EQ(ui.CBxDeviceDescription->currentText(), QStringLiteral("Opto"));
        shownAtOnce = RowsShown(b);
        EXPECT_TRUE(b.PnlMessgeraet->isVisible());
        EXPECT_TRUE(b.Row(bAnforder).Panel->isVisible()) << "Opto is asked for its values";
        EXPECT_TRUE(b.Row(bAnforder).Type->isEnabled());
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    }));
    EXPECT_EQ(dev.DeviceDescription, "UNDEF");
    EXPECT_EQ(Settings(), stored) << "Cancel left a change in the device";

    // Chosen and confirmed: opened again, the dialog shows the same rows.
    EXPECT_TRUE(Edit(gauge, [&](TFrmEditDevice& f) {
        Ui::DeviceHeader& ui = f.Header().ui();
        Choose(*ui.CBxDeviceDescription, ui.CBxDeviceDescription->findText(QStringLiteral("Opto")));
        EXPECT_EQ(RowsShown(f.Bindings()), shownAtOnce);
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(dev.DeviceDescription, "Opto");
    EXPECT_FALSE(Edit(gauge, [&](TFrmEditDevice& f) {
        f.ui().PageCtrl->setCurrentWidget(f.ui().TShtEinstellungen);
        EXPECT_EQ(RowsShown(f.Bindings()), shownAtOnce) << "the stored description shows other rows";
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    }));
}

}  // namespace
}  // namespace quorix::test
