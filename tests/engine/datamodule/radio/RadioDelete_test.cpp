// Deleting a radio device from the set: the later devices and the later
// links of its kind move down one number, names that were the port's name
// follow it, and nothing posted under the old numbers reaches a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/devicelinks/BThComDevice.h"
#include "links/ant/AntDevice.h"
#include "links/steute/SteuteDevice.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"

namespace quorix::test {
namespace {

std::vector<std::string> names(const TD& td) {
    std::vector<std::string> out;
    for (int i = 0; i < td.LstDevices.Count(); ++i) out.push_back(td.LstDevices.At(i).DeviceName);
    return out;
}

// Three ANT gauges whose names were never changed: deleting the second
// gives the third the port name with the lower number, its link the lower
// index (and so the lower station-file section) and its device the lower
// number; an operator's name stays.
TEST_F(DataModuleRadioTest, DeletingTheSecondOfThreeAntGaugesRenumbersTheThird) {
    TD& td = Make();
    BuildAnt(td);
    const int first = td.LstDevices.Count();
    for (int i = 0; i < 3; ++i) NewAntDevice(4);
    ASSERT_EQ(td.LstDevices.Count(), first + 3);
    EXPECT_EQ(td.LstDevices.At(first + 2).DeviceName, "Tarvo-RF3");

    ASSERT_TRUE(td.RfDelete(first + 1));
    ASSERT_EQ(td.LstDevices.Count(), first + 2);
    ASSERT_EQ(td.LstANTDevices_.size(), 2u);
    const tDevice& third = td.LstDevices.At(first + 1);
    EXPECT_EQ(third.LstDeviceIndex, first + 1);
    EXPECT_EQ(third.DeviceName, "Tarvo-RF2");
    EXPECT_EQ(third.AntDevice_->LstAntDeviceIndex(), 1);
    EXPECT_EQ(third.AntDevice_->Global_LstDeviceIndex(), first + 1);
    EXPECT_EQ(third.AntDevice_->SectionName(), "ANT_1");
    EXPECT_EQ(third.AntDevice_, td.LstANTDevices_[1].get());

    // An operator's name is the operator's.
    td.LstDevices.At(first + 1).DeviceName = "Bore 3";
    ASSERT_TRUE(td.RfDelete(first));
    EXPECT_EQ(td.LstDevices.At(first).DeviceName, "Bore 3");
    EXPECT_EQ(td.LstDevices.At(first).AntDevice_->LstAntDeviceIndex(), 0);
}

// Links of other kinds keep their indexes; only the device numbers after the
// deleted one move. Wired devices and out-of-range numbers are refused.
TEST_F(DataModuleRadioTest, DeletingRenumbersOnlyTheKindOfTheDeletedDevice) {
    TD& td = Make();
    ASSERT_TRUE(td.CreateNewBThComDevice());
    ASSERT_TRUE(td.CreateNewSteuteDevice(0x101));
    ASSERT_TRUE(td.CreateNewBThComDevice());
    ASSERT_TRUE(td.CreateNewSteuteDevice(0x102));
    ASSERT_TRUE(td.CreateNewBThComDevice());
    EXPECT_EQ(names(td), (std::vector<std::string>{"RFCOM1", "ST257", "RFCOM2", "ST258", "RFCOM3"}));

    ASSERT_TRUE(td.RfDelete(1));  // the first switch
    EXPECT_EQ(names(td), (std::vector<std::string>{"RFCOM1", "RFCOM2", "ST258", "RFCOM3"}));
    ASSERT_EQ(td.LstSteuteDevices.size(), 1u);
    EXPECT_EQ(td.LstSteuteDevices[0]->LstSteuteDeviceIndex, 0);
    EXPECT_EQ(td.LstSteuteDevices[0]->Global_LstDeviceIndex, 2);
    EXPECT_EQ(td.LstSteuteDevices[0]->SectionName(), "Steute_0");
    // The Bluetooth links keep their places.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(td.LstBThComDevices[static_cast<std::size_t>(i)]->LstBThComDeviceIndex, i);
    EXPECT_EQ(td.LstBThComDevices[2]->Global_LstDeviceIndex, 3);
    EXPECT_FALSE(td.SteuteDeviceExists(0x101));

    ASSERT_TRUE(td.RfDelete(0));  // a Bluetooth device: the others follow
    EXPECT_EQ(names(td), (std::vector<std::string>{"RFCOM1", "ST258", "RFCOM2"}));
    EXPECT_EQ(td.LstBThComDevices[1]->LstBThComDeviceIndex, 1);

    EXPECT_FALSE(td.RfDelete(3));
    EXPECT_FALSE(td.RfDelete(-1));
    td.ClearDevices();
}

// The delete starts a new generation: a stick message posted for the old
// numbers finds no device, and the set rebuilt from the station file holds
// the remaining gauges under their new sections.
TEST_F(DataModuleRadioTest, AfterADeleteOldMessagesFindNoDeviceAndTheRebuildKeepsTheRest) {
    TD& td = Make();
    BuildAnt(td);
    tDevice& a = NewAntDevice(4);
    NewAntDevice(4);
    td.LstDevices.At(a.LstDeviceIndex + 1).DeviceName = "Depth";
    const int second = a.LstDeviceIndex + 1;
    WindowMessage old;
    old.msg = WM_ANTMESSAGE;
    old.lParam = second;
    old.wParam = aeChannelOpened;
    old.generation = td.Generation();
    ASSERT_NE(td.Radio().DeviceOf(old), nullptr);

    ASSERT_TRUE(td.RfDelete(a.LstDeviceIndex));
    old.lParam = second - 1;  // the number the remaining gauge has now
    EXPECT_EQ(td.Radio().DeviceOf(old), nullptr);

    td.ClearDevices();
    BuildAnt(td);
    int ants = 0;
    std::string name;
    for (int i = 0; i < td.LstDevices.Count(); ++i)
        if (td.LstDevices.At(i).InterfaceType_ == itANT_) {
            ++ants;
            name = td.LstDevices.At(i).DeviceName;
        }
    EXPECT_EQ(ants, 1);
    EXPECT_EQ(name, "Depth");
    td.ClearDevices();
}

}  // namespace
}  // namespace quorix::test
