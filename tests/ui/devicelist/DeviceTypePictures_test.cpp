/*
 * Checks how DeviceTypePictures turns a folder of BMP pictures into a list of device types. The
 * fixture writes single-colour pictures into a fresh temporary directory: a big one named by type,
 * "_G_" and code groups, and a small one named by type and "_K". load() reads that directory in
 * one LoadDeviceTypes call. Each test then checks the type list, whose entry 0 is the placeholder
 * "...", and the pictures listed for an interface and code. The colour of the first pixel shows
 * which picture a type got.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/foundation/TempDir.h"
#include "ui/devicelist/DeviceTypePictures.h"

namespace quorix {
namespace {

// A DEVICES folder of generated pictures, each filled with its own colour so
// that a test sees which picture a type got.
class DeviceTypePicturesTest : public ::testing::Test {
  protected:
    // A failed save is a fatal failure that returns from this helper only, so the calling test
    // still goes on to load.
    void picture(const std::string& name, int w, int h, QRgb colour) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(QString::fromStdString((devices() / name).string()), "BMP"));
    }
    // One complete type: a big picture of the expected size named with its code groups, and a
    // small one of the expected size in the same colour.
    void pair(const std::string& type, const std::string& codes, QRgb colour) {
        picture(type + "_G_" + codes + ".bmp", kBigPictureWidth, kBigPictureHeight, colour);
        picture(type + "_K.bmp", kSmallPictureWidth, kSmallPictureHeight, colour);
    }
    // The path is rebuilt from folderName on each call, so a test may rename the folder before
    // writing its first picture; a test that writes none never creates it.
    std::filesystem::path devices() {
        const auto p = std::filesystem::path(dir.path()) / folderName;
        std::filesystem::create_directories(p);
        return p;
    }
    DeviceTypePictures load() {
        DeviceTypePictures p;
        p.LoadDeviceTypes(dir.path());
        return p;
    }

    test::TempDir dir;
    std::string folderName = "DEVICES";
};

// An unknown name gives index 0, and an index past the list's end gives the placeholder's name.
TEST_F(DeviceTypePicturesTest, GroupsGiveRs232AndAntTypes) {
    pair("Dial", "0510_12AN", qRgb(10, 20, 30));
    const DeviceTypePictures p = load();
    ASSERT_EQ(p.LstDeviceTypes(), (std::vector<std::string>{"...", "Dial"}));
    EXPECT_EQ(p.LstDeviceTypePics(itRS232, 5), (std::vector<int>{0, 1}));
    EXPECT_EQ(p.LstDeviceTypePics(itFTD2USB, 5), (std::vector<int>{0}));
    EXPECT_EQ(p.OnePictureType(itRS232, 5), "Dial");
    ASSERT_EQ(p.AntDeviceTypes().size(), 1u);
    EXPECT_EQ(p.AntDeviceTypes()[0], (std::pair<std::string, int>{"Dial", 12}));
    EXPECT_EQ(p.LstDeviceTypePics(itANT_, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(p.Small(p.DeviceTypeListIdx("Dial")).pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(p.DeviceTypeListIdx("Other"), 0);
    EXPECT_EQ(p.LstIdxDeviceType(9), "...");
}

// Each of these first characters sorts before '.' in ASCII, so a plain sort of the names would
// move the placeholder off entry 0.
TEST_F(DeviceTypePicturesTest, PlaceholderStaysFirstWhateverTheNamesSortLike) {
    pair("!Test", "0511", qRgb(1, 1, 1));
    pair(" Blank", "0611", qRgb(2, 2, 2));
    pair("-Probe", "0711", qRgb(3, 3, 3));
    const DeviceTypePictures p = load();
    ASSERT_EQ(p.LstDeviceTypes().size(), 4u);
    EXPECT_EQ(p.LstDeviceTypes()[0], "...");
    EXPECT_EQ(p.Big(p.DeviceTypeListIdx("!Test")).pixel(0, 0), qRgb(1, 1, 1));
    EXPECT_EQ(p.Small(p.DeviceTypeListIdx("-Probe")).pixel(0, 0), qRgb(3, 3, 3));
}

TEST_F(DeviceTypePicturesTest, WrongSizeOrMissingSmallPictureFallsBackOrIsSkipped) {
    picture("Square_G_0510.bmp", 100, 100, qRgb(50, 50, 50));
    picture("Square_K.bmp", kSmallPictureWidth, kSmallPictureHeight, qRgb(50, 50, 50));
    // This type has no small picture, so it is left out of the list.
    picture("Lonely_G_0610.bmp", kBigPictureWidth, kBigPictureHeight, qRgb(60, 60, 60));
    const DeviceTypePictures p = load();
    ASSERT_EQ(p.LstDeviceTypes(), (std::vector<std::string>{"...", "Square"}));
    // The big picture of the wrong size is picture 0; the small one is its own.
    EXPECT_EQ(p.Big(1).pixel(0, 0), p.Big(0).pixel(0, 0));
    EXPECT_EQ(p.Small(1).pixel(0, 0), qRgb(50, 50, 50));
}

// The type keeps the spelling from its big picture's name, although its small picture is spelled
// in upper case.
TEST_F(DeviceTypePicturesTest, NamesAndFolderMatchInAnyCase) {
    folderName = "Devices";
    picture("Caliper_g_0501.BMP", kBigPictureWidth, kBigPictureHeight, qRgb(7, 7, 7));
    picture("CALIPER_k.bmp", kSmallPictureWidth, kSmallPictureHeight, qRgb(7, 7, 7));
    const DeviceTypePictures p = load();
    ASSERT_EQ(p.LstDeviceTypes(), (std::vector<std::string>{"...", "Caliper"}));
    EXPECT_EQ(p.LstDeviceTypePics(itFTD2USB, 5), (std::vector<int>{0, 1}));
}

TEST_F(DeviceTypePicturesTest, CodePrecedenceAndMalformedGroups) {
    // "B1" is a Bluetooth type, not an FTDI flag; FM2 and blue-DAT lists get
    // the placeholder too, so one picture names the type.
    pair("Blue", "03B1", qRgb(1, 2, 3));
    pair("Radio", "04FM_04BD", qRgb(4, 5, 6));
    // A malformed group ends the codes; the groups before it count and the
    // entry keeps its whole file name.
    pair("Broken", "0810_XY10", qRgb(7, 8, 9));
    const DeviceTypePictures p = load();
    const int blue = p.DeviceTypeListIdx("Blue");
    ASSERT_GT(blue, 0);
    // The same code is not listed for FTDI.
    EXPECT_EQ(p.LstDeviceTypePics(itBThCom, 3), (std::vector<int>{0, blue}));
    EXPECT_EQ(p.LstDeviceTypePics(itFTD2USB, 3), (std::vector<int>{0}));
    EXPECT_EQ(p.OnePictureType(itFM2, 4), "Radio");
    EXPECT_EQ(p.OnePictureType(itBlueDat, 4), "Radio");
    EXPECT_EQ(p.DeviceTypeListIdx("Broken"), 0);
    EXPECT_GT(p.DeviceTypeListIdx("Broken_G_0810_XY10.bmp"), 0);
    // The group before the malformed one still counts: the placeholder plus this entry.
    EXPECT_EQ(p.LstDeviceTypePics(itRS232, 8).size(), 2u);
}

TEST_F(DeviceTypePicturesTest, NoFolderGivesOnlyThePlaceholder) {
    const DeviceTypePictures p = load();
    EXPECT_EQ(p.LstDeviceTypes(), (std::vector<std::string>{"..."}));
    // Even with no folder, picture 0 has the big size.
    EXPECT_EQ(p.Big(0).size(), QSize(kBigPictureWidth, kBigPictureHeight));
}

}  // namespace
}  // namespace quorix
