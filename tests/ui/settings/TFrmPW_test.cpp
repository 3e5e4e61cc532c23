/*
 * Tests the code-word dialog, which locks the settings by storing a protected form of a word typed
 * twice. It lifts the lock when the user's word or the installation's master word is entered.
 * tPasswordRules holds the plain logic: when Activate may be pressed, how long input stays closed
 * after failures, and a check callback asked about non-empty entries. The CodeWordDialog fixture
 * writes an installation with master word 8642 and drives TFrmPW through whenShown scripts. Each
 * ShowPW call returns whether the dialog ended with a change, and the tests read back the
 * settings, the ini file and, after reread, a fresh object.
 */
#include "ui/settings/TFrmPW.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/foundation/WaitUntil.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui_TFrmPW.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Both entries must match exactly, letter case included, and must not be empty.
TEST(PasswordRules, ActivateNeedsTheSameNonEmptyWordTwice) {
    EXPECT_FALSE(tPasswordRules::ActivateEnabled("", ""));
    EXPECT_FALSE(tPasswordRules::ActivateEnabled("1234", "1235"));
    EXPECT_FALSE(tPasswordRules::ActivateEnabled("Abc", "abc")) << "case counts";
    EXPECT_TRUE(tPasswordRules::ActivateEnabled("Abc", "Abc"));
}

// The callback counts how often it is asked and accepts only 4711.
TEST(PasswordRules, WrongEntriesCloseTheInputForAGrowingWhile) {
    int asked = 0;
    tPasswordRules rules(false, [&](std::string_view entry) {
        ++asked;
        return entry == "4711";
    });
    EXPECT_EQ(rules.Delay(), 0ms);
    // Each failure doubles the delay, starting at 500 ms and capped at 8000 ms: failures 1 to 6
    // give 500, 1000, 2000, 4000, 8000 and 8000.
    const std::chrono::milliseconds expected[] = {500ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms};
    for (auto delay : expected) {
        EXPECT_FALSE(rules.TryLift("0000"));
        EXPECT_EQ(rules.Delay(), delay) << "after " << rules.Failures() << " failures";
    }
    // The empty entry never reaches the callback, so asked stays at the six failed tries.
    EXPECT_FALSE(rules.TryLift("")) << "an empty entry is never checked against the hash";
    EXPECT_EQ(asked, 6);
    EXPECT_TRUE(rules.TryLift("4711"));
}

class CodeWordDialog : public test::SettingsDialogTest {
  protected:
    CodeWordDialog() {
        // The installation is written before make(), so the object sees the master word from its
        // creation.
        writeInstallation("8642");
        d = make();
    }
    // An ASSERT inside a void helper ends only the helper, so a failed lock still lets the calling
    // test go on and fail its own checks.
    void lock(const QString& word) {
        test::whenShown<TFrmPW>([word](TFrmPW& form) {
            QTest::keyClicks(form.ui().EdtKeyword, word);
            QTest::keyClicks(form.ui().EdtRepeat, word);
            QTest::mouseClick(form.ui().BtnAktivieren, Qt::LeftButton);
        });
        ASSERT_TRUE(ShowPW({}, *d));
    }
    bool lift(const QString& word) {
        test::whenShown<TFrmPW>([word](TFrmPW& form) {
            QTest::keyClicks(form.ui().EdtKeyword, word);
            QTest::mouseClick(form.ui().BtnAufheben, Qt::LeftButton);
            // If a wrong word left the dialog open, reject closes it so ShowPW returns rather than
            // blocking.
            if (form.isVisible()) form.reject();
        });
        return ShowPW({}, *d);
    }
};

TEST_F(CodeWordDialog, LockingTakesEightCharactersTypedTwiceAndStoresOnlyTheHash) {
    test::whenShown<TFrmPW>([](TFrmPW& form) {
        EXPECT_TRUE(form.ui().PnlRepeat->isVisible());
        EXPECT_FALSE(form.ui().BtnAufheben->isVisible());
        QTest::keyClicks(form.ui().EdtKeyword, "Geheim789");
        // The field takes at most eight characters, so the ninth keystroke is dropped.
        EXPECT_EQ(form.ui().EdtKeyword->text(), "Geheim78") << "a ninth character cannot be typed";
        EXPECT_FALSE(form.ui().BtnAktivieren->isEnabled());
        QTest::keyClicks(form.ui().EdtRepeat, "Geheim7");
        // Activate stays disabled while the repeat field holds seven of the eight characters; only
        // the exact word enables it.
        EXPECT_FALSE(form.ui().BtnAktivieren->isEnabled());
        QTest::keyClicks(form.ui().EdtRepeat, "8");
        EXPECT_TRUE(form.ui().BtnAktivieren->isEnabled());
        QTest::mouseClick(form.ui().BtnAktivieren, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowPW({}, *d));
    // Locking clears IsSuperUser. The ini holds only the protected form, never the plain word, and
    // reread shows that the lock and the word survive a fresh start.
    EXPECT_FALSE(d->Settings.IsSuperUser);
    EXPECT_TRUE(d->Settings.CodeWord.Matches("Geheim78"));
    EXPECT_EQ(iniValue("DEFAULT", "IsSuperUser"), "0");
    const std::string stored = iniValue("DEFAULT", "CodeWord");
    EXPECT_TRUE(tCodeWord::IsProtectedForm(stored));
    EXPECT_EQ(stored.find("Geheim78"), std::string::npos);

    d = reread();
    EXPECT_FALSE(d->Settings.IsSuperUser);
    EXPECT_TRUE(d->CodeWordOpensLock("Geheim78"));
}

TEST_F(CodeWordDialog, LockedTheDialogOffersOnlyLiftingAndTheUsersWordLiftsIt) {
    lock("Geheim78");
    test::whenShown<TFrmPW>([](TFrmPW& form) {
        EXPECT_FALSE(form.ui().PnlRepeat->isVisible());
        EXPECT_FALSE(form.ui().BtnAktivieren->isVisible());
        EXPECT_TRUE(form.ui().BtnAufheben->isVisible());
        // With the field still empty, the lift button is disabled.
        EXPECT_FALSE(form.ui().BtnAufheben->isEnabled());
        QTest::keyClicks(form.ui().EdtKeyword, "Geheim78");
        QTest::mouseClick(form.ui().BtnAufheben, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowPW({}, *d));
    EXPECT_TRUE(d->Settings.IsSuperUser);
    EXPECT_TRUE(d->Settings.CodeWord.Matches("Geheim78")) << "lifting keeps the code word";
    EXPECT_EQ(iniValue("DEFAULT", "IsSuperUser"), "1");
}

TEST_F(CodeWordDialog, TheMasterCodeWordLiftsTheLockToo) {
    lock("1234");
    EXPECT_TRUE(lift("8642"));
    EXPECT_TRUE(d->Settings.IsSuperUser);
}

TEST_F(CodeWordDialog, AWrongWordEmptiesTheFieldAndClosesTheInputForAWhile) {
    lock("1234");
    test::whenShown<TFrmPW>([](TFrmPW& form) {
        QTest::keyClicks(form.ui().EdtKeyword, "1243");
        EXPECT_TRUE(form.ui().BtnAufheben->isEnabled()) << "checked on pressing, not while typing";
        QTest::mouseClick(form.ui().BtnAufheben, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        // One failure: the field is emptied, and field and button stay disabled for the first
        // delay of 500 ms.
        EXPECT_EQ(form.Rules().Failures(), 1);
        EXPECT_TRUE(form.ui().EdtKeyword->text().isEmpty());
        EXPECT_FALSE(form.ui().EdtKeyword->isEnabled());
        EXPECT_FALSE(form.ui().BtnAufheben->isEnabled());
        // The input opens again after the delay.
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                QApplication::processEvents();
                return form.ui().EdtKeyword->isEnabled();
            },
            3s));
        QTest::keyClicks(form.ui().EdtKeyword, "1234");
        QTest::mouseClick(form.ui().BtnAufheben, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowPW({}, *d));
    EXPECT_TRUE(d->Settings.IsSuperUser);
}

TEST_F(CodeWordDialog, CancellingEitherWayChangesAndWritesNothing) {
    // First Cancel is pressed while unlocked, then while locked after typing the right word.
    // Neither changes IsSuperUser or a byte of the ini.
    const std::string before = test::readBytes(iniName());
    test::whenShown<TFrmPW>([](TFrmPW& form) {
        QTest::keyClicks(form.ui().EdtKeyword, "9999");
        QTest::keyClicks(form.ui().EdtRepeat, "9999");
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowPW({}, *d));
    EXPECT_TRUE(d->Settings.IsSuperUser);
    EXPECT_EQ(test::readBytes(iniName()), before);

    lock("1234");
    const std::string locked = test::readBytes(iniName());
    test::whenShown<TFrmPW>([](TFrmPW& form) {
        QTest::keyClicks(form.ui().EdtKeyword, "1234");
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowPW({}, *d));
    EXPECT_FALSE(d->Settings.IsSuperUser);
    EXPECT_EQ(test::readBytes(iniName()), locked);
}

TEST_F(CodeWordDialog, Screenshots) {
    // The true and false forms give the lock and lift screens. The empty callback is never reached
    // because no entry is tried.
    TFrmPW lockForm(nullptr, tPasswordRules(true, {}));
    lockForm.InitData(nullptr);
    test::saveScreenshot(lockForm, "FrmPW-lock.png");
    test::ExpectFitsWorkArea(lockForm, "FrmPW-lock");
    TFrmPW liftForm(nullptr, tPasswordRules(false, {}));
    liftForm.InitData(nullptr);
    test::saveScreenshot(liftForm, "FrmPW-lift.png");
    test::ExpectFitsWorkArea(liftForm, "FrmPW-lift");
}

}  // namespace
}  // namespace quorix
