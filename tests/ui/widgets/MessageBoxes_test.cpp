#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/settings/Translator.h"
#include "foundation/FakeClock.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/support/MessageBoxReader.h"
#include "tests/ui/support/ScreenChecks.h"
#include "ui/runtime/ModalWait.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

// Stands in for the operator: once the message box is up, `look` sees it
// and the button is pressed. Checked every 10 ms, for at most 5 s.
void answerNextBox(QMessageBox::StandardButton button, std::function<void(QMessageBox&)> look = {}) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, button, look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!box) return;
        if (look) look(*box);
        box->button(button)->click();
    });
    timer->start();
}

TEST(MsgBoxText, TranslatedTextBlankAndSuffix) {
    const test::ShippedTranslator german("Deutsch");
    EXPECT_EQ(MsgBoxText(german, "FrmQuorixMain", "~Quorix beenden?", ""), "Quorix beenden? ");
    EXPECT_EQ(MsgBoxText(german, "FrmEditExcel", "~Datei", "C:/x.qzc"), "Datei C:/x.qzc");
    const test::ShippedTranslator english("English");
    EXPECT_EQ(MsgBoxText(english, "FrmQuorixMain", "~Quorix beenden?", ""), "Quit Quorix? ");
    EXPECT_EQ(MsgBoxText(english, "FrmEditExcel", "~Datei", "C:/x.qzc"), "File C:/x.qzc");
}

TEST(MsgBoxText, LineBreaksOfTheTexts) {
    EXPECT_EQ(MessageDisplayText("a\r\nb\n\rc\rd\ne"), QStringLiteral("a\nb\nc\nd\ne"));
}

TEST(QtMessageBoxesTest, AsksAndReturnsTheButton) {
    QtMessageBoxes boxes;
    QString text, title;
    bool hasCancel = true;
    answerNextBox(QMessageBox::No, [&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        hasCancel = box.button(QMessageBox::Cancel) != nullptr;
    });
    EXPECT_EQ(boxes.MsgBox(0, "", "~Quorix beenden?", "", msgbox::kYesNo | msgbox::kIconQuestion),
              msgbox::kIdNo);
    EXPECT_EQ(text, QStringLiteral("Quorix beenden? "));
    EXPECT_EQ(title, QStringLiteral("Hinweis"));
    EXPECT_FALSE(hasCancel);

    answerNextBox(QMessageBox::Cancel);
    EXPECT_EQ(boxes.MsgBox(0, "", "~Speichern?", "", msgbox::kYesNoCancel), msgbox::kIdCancel);
    answerNextBox(QMessageBox::Yes);
    EXPECT_EQ(boxes.MsgBox(0, "", "~Speichern?", "", msgbox::kYesNoCancel), msgbox::kIdYes);
}

TEST(ShowMsgDlgTest, InFrontOfAStayOnTopOwnerThatStaysOnTop) {
    QWidget form(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    form.resize(300, 200);
    form.show();
    bool ownerOnTopWhileShown = true;
    bool ownerVisibleWhileShown = false;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    answerNextBox(QMessageBox::Ok, [&](QMessageBox& box) {
        ownerOnTopWhileShown = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        ownerVisibleWhileShown = form.isVisible();
        parent = box.parentWidget();
        icon = box.icon();
        buttons = static_cast<int>(box.buttons().size());
    });
    EXPECT_EQ(ShowMsgDlg(&form, "~Taste schon belegt"), msgbox::kIdOk);
    EXPECT_FALSE(ownerOnTopWhileShown);
    EXPECT_TRUE(ownerVisibleWhileShown);
    EXPECT_EQ(parent, &form);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
}

TEST(ShowMsgDlgTest, ListBoxLinesOneUnderTheOther) {
    QListWidget list;
    list.addItems({QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")});
    QString text;
    answerNextBox(QMessageBox::Ok, [&](QMessageBox& box) { text = box.text(); });
    EXPECT_EQ(ShowListBoxMsg(nullptr, list), msgbox::kIdOk);
    EXPECT_EQ(text, QStringLiteral("Zeile 1\nZeile 2\n"));
}

// ---- the one message path -------------------------------------------------

// The message boxes on screen that run no loop of their own; closed and
// freed by the caller.
std::vector<QMessageBox*> noticesShown() {
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal())
            out.push_back(box);
    return out;
}

struct MessagePathCase {
    const char* name;
    // Shows the box through one of the program's message functions.
    std::function<int(QWidget& owner, QtMessageBoxes& boxes)> show;
    bool asks;
};

void PrintTo(const MessagePathCase& c, std::ostream* os) {
    *os << c.name;
}

class MessagePath : public ::testing::TestWithParam<MessagePathCase> {
  protected:
    MessagePath() {
        owner.resize(300, 200);
        owner.show();
        previousRefused = WaitGate::main().setRefused(
            [this](WaitGate::Action, const std::string& waitingFor) { refusedWhile.push_back(waitingFor); });
    }
    ~MessagePath() override { WaitGate::main().setRefused(std::move(previousRefused)); }

    QWidget owner;
    QtMessageBoxes boxes{nullptr, &owner};
    std::vector<std::string> refusedWhile;
    WaitGate::Refused previousRefused;
};

// Outside a wait every box is modal and a wait of the gate while it shows
// (a close meanwhile is put off and gives the box up), and its button is
// returned.
TEST_P(MessagePath, OutsideAWaitTheBoxIsModalAndAWaitOfTheGate) {
    const MessagePathCase& c = GetParam();
    test::MessageBoxReader person(c.asks ? QMessageBox::Yes : QMessageBox::Ok);
    EXPECT_EQ(c.show(owner, boxes), c.asks ? msgbox::kIdYes : msgbox::kIdOk);
    ASSERT_EQ(person.texts.size(), 1u);
    EXPECT_TRUE(person.gateWaited.at(0));
    EXPECT_TRUE(refusedWhile.empty());
    EXPECT_TRUE(noticesShown().empty());
}

// Inside a wait of the program's own (here a value waiting for the
// spreadsheet) nothing waits for the operator: a notice shows without a
// loop of its own and the call returns at once; a question is refused at
// the gate, the operator told what the program waits for.
TEST_P(MessagePath, InsideABoundedWaitNoBoxHoldsTheWait) {
    const MessagePathCase& c = GetParam();
    test::MessageBoxReader person(c.asks ? QMessageBox::Yes : QMessageBox::Ok);
    int result = 0;
    {
        const WaitGate::Wait wait(WaitGate::main(), "~Ein Wert wird in die Tabelle geschrieben.",
                                  WaitGate::Holds::DeviceSet);
        result = c.show(owner, boxes);
    }
    EXPECT_TRUE(person.texts.empty()) << "a box ran a loop of its own inside the wait";
    const std::vector<QMessageBox*> notices = noticesShown();
    if (c.asks) {
        EXPECT_EQ(result, msgbox::kIdCancel);
        EXPECT_EQ(refusedWhile, std::vector<std::string>{"~Ein Wert wird in die Tabelle geschrieben."});
        EXPECT_TRUE(notices.empty());
    } else {
        EXPECT_EQ(result, msgbox::kIdOk);
        EXPECT_TRUE(refusedWhile.empty());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0]->text().startsWith(QStringLiteral("Tabelle nicht gefunden")));
        // Over its owner; the operator's OK frees it.
        EXPECT_EQ(notices[0]->parentWidget(), &owner);
        notices[0]->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(noticesShown().empty());
    }
}

// A dialog waits for the operator anyway: a box over it may wait as well.
TEST_P(MessagePath, InsideADialogsWaitTheBoxIsModalOverIt) {
    const MessagePathCase& c = GetParam();
    test::MessageBoxReader person(c.asks ? QMessageBox::Yes : QMessageBox::Ok);
    int result = 0;
    {
        const WaitGate::Wait wait(WaitGate::main(), "~Ein Dialog ist offen.", WaitGate::Holds::Dialog);
        result = c.show(owner, boxes);
    }
    EXPECT_EQ(result, c.asks ? msgbox::kIdYes : msgbox::kIdOk);
    EXPECT_EQ(person.texts.size(), 1u);
    EXPECT_TRUE(refusedWhile.empty());
}

// A notice inside a wait of a modal dialog's own (a send under the device
// settings dialog) goes over that dialog, which blocks every other window:
// the operator can press its OK at once. A stay-on-top owner is a normal
// window until then.
TEST(MessagePathNotice, InsideADialogsSendTheNoticeIsOverTheDialogAndTheOwnerOnTopAfterIt) {
    QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    owner.resize(300, 200);
    owner.show();
    QDialog dialog(&owner);
    // Should the notice wait for the operator after all, the test's person
    // answers it late.
    QTimer latePerson;
    QObject::connect(&latePerson, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    latePerson.start(3000);
    QMessageBox* notice = nullptr;
    bool ownerOnTopWhileShown = true;
    QTimer::singleShot(0, &dialog, [&] {
        const WaitGate::Wait send(WaitGate::main(), "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
        EXPECT_EQ(ShowMsgDlg(&owner, "~Senden fehlgeschlagen"), msgbox::kIdOk);
        const std::vector<QMessageBox*> notices = noticesShown();
        EXPECT_EQ(notices.size(), 1u);
        if (notices.size() == 1) {
            notice = notices[0];
            ownerOnTopWhileShown = owner.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            EXPECT_EQ(notice->parentWidget(), &dialog);
            notice->button(QMessageBox::Ok)->click();
        }
        dialog.accept();
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(ownerOnTopWhileShown);
    EXPECT_TRUE(owner.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(owner.isVisible());
}

// The same notice not yet read when the dialog ends (its Cancel, a rebuild
// closing it) and is freed: the notice stays until the operator has read it,
// and the owner is stay-on-top again after it.
TEST(MessagePathNotice, ANoticeOverADialogOutlivesTheDialogUntilItIsRead) {
    QWidget owner(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    owner.resize(300, 200);
    owner.show();
    auto dialog = std::make_unique<QDialog>(&owner);
    QTimer latePerson;
    QObject::connect(&latePerson, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    latePerson.start(3000);
    QPointer<QMessageBox> notice;
    QTimer::singleShot(0, dialog.get(), [&] {
        const WaitGate::Wait send(WaitGate::main(), "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
        EXPECT_EQ(ShowMsgDlg(&owner, "~Senden fehlgeschlagen"), msgbox::kIdOk);
        const std::vector<QMessageBox*> notices = noticesShown();
        EXPECT_EQ(notices.size(), 1u);
        if (notices.size() == 1) notice = notices[0];
        dialog->reject();
    });
    EXPECT_EQ(ExecModal(*dialog), QDialog::Rejected);
    dialog.reset();
    QCoreApplication::processEvents();
    ASSERT_FALSE(notice.isNull()) << "freed with the dialog, unread";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(owner.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "on top of its notice";
    notice->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());
    EXPECT_TRUE(owner.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(owner.isVisible());
}

// A question asked for later (the close's, inside a wait) belongs to the
// outermost window of its owner, never to a dialog or notice that may go
// first; should its window go all the same, the asker hears Cancel, once.
TEST(AskLaterTest, TheQuestionLastsAndIsAnsweredOnce) {
    auto main = std::make_unique<QWidget>(nullptr, Qt::Window);
    main->show();
    auto* notice = new QWidget(main.get(), Qt::Window);
    notice->show();
    QtMessageBoxes boxes(nullptr, notice);
    std::vector<int> answers;
    boxes.AskLater(0, "", "~Quorix beenden?", "", msgbox::kYesNo | msgbox::kIconQuestion,
                   [&](int button) { answers.push_back(button); });
    const auto asked = main->findChildren<QMessageBox*>();
    ASSERT_EQ(asked.size(), 1u);
    const QPointer<QMessageBox> question = asked.front();
    EXPECT_EQ(question->parentWidget(), main.get());
    delete notice;
    ASSERT_FALSE(question.isNull()) << "gone with the notice, unanswered";
    EXPECT_TRUE(answers.empty());
    main.reset();
    EXPECT_EQ(answers, std::vector<int>{msgbox::kIdCancel});
}

int showMsgDlg(QWidget& owner, QtMessageBoxes&) {
    return ShowMsgDlg(&owner, "Tabelle nicht gefunden");
}
int showListBoxMsg(QWidget& owner, QtMessageBoxes&) {
    QListWidget list;
    list.addItem(QStringLiteral("Tabelle nicht gefunden"));
    return ShowListBoxMsg(&owner, list);
}
int boxesShowMsgDlg(QWidget&, QtMessageBoxes& boxes) {
    boxes.ShowMsgDlg("Tabelle nicht gefunden");
    return msgbox::kIdOk;
}
int msgBoxOk(QWidget&, QtMessageBoxes& boxes) {
    return boxes.MsgBox(0, "", "Tabelle nicht gefunden", "", msgbox::kOk);
}
int msgBoxQuestion(QWidget&, QtMessageBoxes& boxes) {
    return boxes.MsgBox(0, "", "~Quorix beenden?", "", msgbox::kYesNo | msgbox::kIconQuestion);
}
int ownQuestion(QWidget& owner, QtMessageBoxes&) {
    return ShowMessageBox(std::make_unique<QMessageBox>(QMessageBox::Question, QString(),
                                                        QStringLiteral("Schreiben?"),
                                                        QMessageBox::Yes | QMessageBox::No, &owner));
}

INSTANTIATE_TEST_SUITE_P(EveryMessageFunction, MessagePath,
                         ::testing::Values(MessagePathCase{"ShowMsgDlg", showMsgDlg, false},
                                           MessagePathCase{"ShowListBoxMsg", showListBoxMsg, false},
                                           MessagePathCase{"MessageBoxesShowMsgDlg", boxesShowMsgDlg, false},
                                           MessagePathCase{"MsgBoxOk", msgBoxOk, false},
                                           MessagePathCase{"MsgBoxQuestion", msgBoxQuestion, true},
                                           MessagePathCase{"ShowMessageBoxQuestion", ownQuestion, true}),
                         [](const ::testing::TestParamInfo<MessagePathCase>& info) {
                             return std::string(info.param.name);
                         });

// Pictures of the info window and a message box for a person to look at,
// saved beside the test program (run it on a display, e.g. under Xvfb with
// QT_QPA_PLATFORM=xcb, for the real rendering).
TEST(Screenshots, InfoWindowAndMessageBox) {
    const QString folder = QCoreApplication::applicationDirPath();
    QtMainLoop loop;
    const test::ShippedTranslator translator("English");
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral(" Quorix"));
    mainWindow.resize(400, 200);
    mainWindow.show();
    InfoWindows info(loop, systemClock(), translator);
    info.setMainWindow(&mainWindow);
    // As the device list shows it while the set is rebuilt.
    const tTranslator& english = translator;
    info.ShowInfo(0, "FrmMainBig", "", "~Bitte warten.",
                  english.Translate("~Konfiguration wird aktualisiert!", "FrmMainBig"), 0);
    loop.pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(info.InfoWind()->grab().save(folder + QStringLiteral("/InfoWind.png")));
    EXPECT_EQ(info.InfoWind()->LBlMsg1->text(), QStringLiteral("Please wait."));
    test::expectWhatAPersonChecks(*info.InfoWind());
    test::ExpectFitsWorkArea(*info.InfoWind(), "InfoWind");
    info.RemoveAllInfo();

    QtMessageBoxes boxes(&english, &mainWindow);
    bool saved = false;
    QString asked;
    answerNextBox(QMessageBox::Cancel, [&](QMessageBox& box) {
        saved = box.grab().save(folder + QStringLiteral("/MsgBox.png"));
        asked = box.text();
        test::expectWhatAPersonChecks(box);
    });
    boxes.MsgBox(0, "FrmQuorixMain", "~Aktuelle Einstellungen Speichern?", "",
                 msgbox::kYesNoCancel | msgbox::kIconQuestion);
    EXPECT_TRUE(saved);
    EXPECT_EQ(asked.trimmed(), QStringLiteral("Save the current settings?"));
}

}  // namespace
}  // namespace quorix
