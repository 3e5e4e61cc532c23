/*
 * Tests the first-start question of where the settings live, in the personal or the public folder.
 * FirstStart lays out a program folder, a home documents folder and a public folder in a temp
 * directory, with an older ini in the program folder. It then runs SetUpDataFolder with a callback
 * that opens the dialog through ShowSlctDataDir. The choice decides which folder gets the ini and
 * which marker file is written into the program folder. Once a marker exists, a later
 * SetUpDataFolder asks nothing. The DataFolderDialog tests check the form alone: its starting
 * choice, that only Ok ends it, and the folder labels.
 */
#include "ui/settings/TFrmSlctDataDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "tests/foundation/TempDir.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/startup/DataFolderSetup.h"
#include "ui_TFrmSlctDataDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// On the indicator: a radio button stretched by its layout takes clicks
// only on its indicator and text.
void clickRadio(QRadioButton* button) {
    // The click lands 8 pixels from the left at half height, on the indicator, however wide the
    // layout stretches the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// A first start: a program folder without marker files, a home with its
// documents folder and a public documents folder, all in a temp folder.
class FirstStart : public ::testing::Test {
  protected:
    FirstStart() {
        for (const char* sub : {"prog", "home/Documents/Quorix", "public/Quorix"})
            fs::create_directories(dir.file(sub));
        paths.programPath = dir.file("prog/");
        paths.olderIniName = dir.file("prog/QuorixProf.INI");
        paths.personalIniName = dir.file("home/Documents/Quorix/QuorixProf.INI");
        paths.publicIniName = dir.file("public/Quorix/QuorixProf.INI");
        // An existing settings file in the program folder gives the setup something to place in
        // the chosen folder.
        test::writeBytes(paths.olderIniName, "[DEFAULT]\r\nMessplatz=7\r\n");
    }
    // choice is a pointer to a member of the generated Ui class, so a test can name its radio
    // button before the form exists. The setup's flag p is passed on to ShowSlctDataDir, whose
    // optional answer the setup receives.
    DataFolderChoice start(QRadioButton* Ui::TFrmSlctDataDir::*choice) {
        test::whenShown<TFrmSlctDataDir>([choice](TFrmSlctDataDir& form) {
            EXPECT_TRUE(form.ui().RBtUser->isChecked()) << "nothing chosen yet: the personal folder";
            clickRadio(form.ui().*choice);
            QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
        });
        return SetUpDataFolder(paths, false,
                               [](bool p) -> std::optional<bool> { return ShowSlctDataDir({}, p); });
    }
    bool marker(const char* name) const { return fs::exists(paths.programPath + name); }

    test::TempDir dir;
    DataFolderPaths paths;
};

TEST_F(FirstStart, ThePublicFolderChosenMovesTheSettingsThereAndIsMarked) {
    const DataFolderChoice choice = start(&Ui::TFrmSlctDataDir::RBtPublic);
    EXPECT_TRUE(choice.asked);
    EXPECT_TRUE(choice.usePublicDir);
    // With the public choice, only the public marker exists and the ini sits in the public folder,
    // not the personal one.
    EXPECT_TRUE(marker(kMarkerPublic));
    EXPECT_FALSE(marker(kMarkerPersonal));
    EXPECT_TRUE(fs::exists(paths.publicIniName));
    EXPECT_FALSE(fs::exists(paths.personalIniName));
    // The next start asks nothing.
    EXPECT_FALSE(SetUpDataFolder(paths, false, [](bool) -> std::optional<bool> {
                     ADD_FAILURE() << "asked again";
                     return false;
                 }).asked);
}

TEST_F(FirstStart, ThePersonalFolderChosenKeepsTheSettingsInTheHome) {
    const DataFolderChoice choice = start(&Ui::TFrmSlctDataDir::RBtUser);
    EXPECT_TRUE(choice.asked);
    EXPECT_FALSE(choice.usePublicDir);
    EXPECT_TRUE(marker(kMarkerPersonal));
    EXPECT_FALSE(marker(kMarkerPublic));
    EXPECT_TRUE(fs::exists(paths.personalIniName));
}

TEST(DataFolderDialog, StartsWithTheCurrentChoiceAndOnlyOkEndsIt) {
    TFrmSlctDataDir form(nullptr);
    form.InitData(true);
    EXPECT_TRUE(form.ui().RBtPublic->isChecked());
    // The window has no close button, and neither Escape nor close() hides it.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible()) << "Escape does not end the question";
    form.close();
    EXPECT_TRUE(form.isVisible()) << "nor does closing the window";
    clickRadio(form.ui().RBtUser);
    // GetData reports the checked button, which is false once the personal one is clicked.
    EXPECT_FALSE(form.GetData());
    QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(DataFolderDialog, EndingTheProgramWhileAskingAnswersNothing) {
    // What the program's termination handler does with an open question.
    test::whenShown<TFrmSlctDataDir>([](TFrmSlctDataDir& form) { form.reject(); });
    // A reject makes ShowSlctDataDir return nullopt rather than either choice.
    EXPECT_EQ(ShowSlctDataDir({}, false), std::nullopt);
}

// The operator sees which folder each choice means.
TEST(DataFolderDialog, ShowsTheFolderOfEachChoice) {
    bool shown = false;
    test::whenShown<TFrmSlctDataDir>([&](TFrmSlctDataDir& form) {
        shown = true;
        EXPECT_TRUE(form.ui().LblUserDir->isVisible());
        EXPECT_EQ(form.ui().LblUserDir->text(), QStringLiteral("/home/op/Documents/QuorixProf/"));
        EXPECT_EQ(form.ui().LblPublicDir->text(), QStringLiteral("/srv/quorix/QuorixProf/"));
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    // The two extra strings appear unchanged as the personal and public folder labels.
    EXPECT_EQ(ShowSlctDataDir({}, true, "/home/op/Documents/QuorixProf/", "/srv/quorix/QuorixProf/"), true);
    EXPECT_TRUE(shown);
}

TEST(DataFolderDialog, Screenshot) {
    TFrmSlctDataDir form(nullptr);
    TranslateSettingsForm(form, nullptr);
    form.InitData(false);
    form.ShowFolders("/home/op/Documents/QuorixProf/", "/home/Public/QuorixProf/");
    test::saveScreenshot(form, "FrmSlctDataDir.png");
    test::ExpectFitsWorkArea(form, "FrmSlctDataDir");
}

}  // namespace
}  // namespace quorix
