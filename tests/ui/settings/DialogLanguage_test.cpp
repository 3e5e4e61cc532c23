// The dialogs' texts come from the shipped language files, each under its
// dialog's block.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "tests/ui/language/ShippedMultiLang.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/language/TMultiLang.h"
#include "ui/settings/TFrmEditBox.h"
#include "ui/settings/TFrmEditCom.h"
#include "ui/settings/TFrmPW.h"
#include "ui_TFrmEditBox.h"
#include "ui_TFrmEditCom.h"
#include "ui_TFrmPW.h"

namespace quorix {
namespace {

// Loads the shipped English language files into multiLang for each test.
class EnglishDialogs : public ::testing::Test, protected test::ShippedMultiLang {
  protected:
    EnglishDialogs() : ShippedMultiLang("English") {}
};

TEST_F(EnglishDialogs, TheComDialogTakesItsTextsFromTheSharedBlock) {
    TFrmEditCom form(nullptr);
    // Translated by the same function used for the other settings forms, with the English files.
    TranslateSettingsForm(form, &multiLang);
    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(form.ui().Label1->text(), "Show:");
    EXPECT_EQ(form.ui().BtnCancel->text(), "&Cancel");
}

TEST_F(EnglishDialogs, CodeWordAndBoxDialogs) {
    TFrmPW pw(nullptr, tPasswordRules(false, {}));
    // The password form translates itself through InitData rather than TranslateSettingsForm.
    pw.InitData(&multiLang);
    EXPECT_EQ(pw.windowTitle(), "Password protection");
    EXPECT_EQ(pw.ui().BtnAufheben->text(), "Lift");

    ScriptedMessageBoxes boxes;
    TFrmEditBox box(nullptr, {}, boxes);
    TranslateSettingsForm(box, &multiLang);
    EXPECT_EQ(box.ui().LblBox0->text(), "Virtual interface box 1") << "the number after the \"#\" stays";
    EXPECT_EQ(box.ui().LblMsgComBelegt->text(), "Port already in use");
    // A check box reached through CBxActive instead of ui() is translated as well.
    EXPECT_EQ(box.CBxActive(7).text(), "Active");
    // Saves the translated form as an image.
    test::saveScreenshot(box, "FrmEditBox-english.png");
}

}  // namespace
}  // namespace quorix
