#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/WaitGate.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/language/LanguageEngine.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/WindowMessageEvent.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

// The splash stays this long after the window is first shown.
constexpr int kSplashAfterShowMs = 2500;

}  // namespace

TFrmQuorixMain::~TFrmQuorixMain() {
    if (powerSource_) powerSource_->setListener(nullptr);
    poster_.detach();
}

void TFrmQuorixMain::translateForms() {
    if (!multiLang_) return;
    // Switch I leaves the data folder as it finds it.
    multiLang_->Engine().WriteChangeFile = !lifecycle_.OnlyInit;
    multiLang_->DoInit();
    multiLang_->TranslateForm(*this);
    Translate();
}

// ---- Events ---------------------------------------------------------------

bool TFrmQuorixMain::event(QEvent* e) {
    if (e->type() == WindowMessageEvent::eventType()) {
        // What the control timer watches changes only through the window's
        // messages, buttons and start: each wakes it.
        wakeControlTimer();
        dispatcher_.dispatch(static_cast<WindowMessageEvent*>(e)->message());
        return true;
    }
    return QWidget::event(e);
}

void TFrmQuorixMain::closeEvent(QCloseEvent* e) {
    if (WaitGate::main().waiting()) {
        // A wait further down this very stack holds what the close frees (a
        // value waiting for the spreadsheet, a rebuild, a dialog).
        e->ignore();
        closeInsideWait();
        return;
    }
    // After the end of the session (or a finished close) the window only
    // goes: no question and no further close step. Qt's quit also closes
    // every window, which must not ask anything once the session ends.
    if (lifecycle_.Closing && !lifecycle_.CloseSema) {
        e->accept();
        return;
    }
    // The close's question asked inside a wait is still open once the wait
    // is over: it answers this close too; one question at a time.
    if (closeQuestion_) {
        e->ignore();
        raiseCloseQuestion();
        return;
    }
    const std::optional<CloseAnswer> answered = std::exchange(closeAnswer_, std::nullopt);
    if (!lifecycle_.closeQuery() || !lifecycle_.close(answered)) {
        e->ignore();
        return;
    }
    e->accept();
    TimerFirstMessage.stop();
    poster_.detach();
    tray_.hideIcon();
    if (diagWindow_) diagWindow_->close();
    if (onClosed_) onClosed_();
}

void TFrmQuorixMain::closeInsideWait() {
    // "Yes" was given: the end is on its way through the gate.
    if (closeAnswer_) return;
    // The session has ended, or switch I closes by itself: no question, the
    // window goes after the wait.
    if (lifecycle_.Closing || lifecycle_.OnlyInit) {
        closeThroughGate();
        return;
    }
    // One question at a time; nothing asked that the close would refuse.
    if (closeQuestion_) {
        raiseCloseQuestion();
        return;
    }
    if (lifecycle_.closeRefusedNow() || !lifecycle_.closeQuery()) return;
    // Asked at once, and nothing is given up before the answer: "No" keeps
    // the wait below (a rebuild's pauses, a value's spreadsheet call) as it
    // runs. The question has no loop of its own, so the wait keeps its
    // bound while it is open.
    closeQuestion_ = true;
    const bool save = lifecycle_.closeAsksToSave();
    const auto answered = [self = QPointer<TFrmQuorixMain>(this), save](int button) {
        // Out of the box's own signal: the close may free the windows.
        QTimer::singleShot(0, self, [self, save, button] {
            if (self) self->closeAnswered(closeAnswerOf(save, button));
        });
    };
    const QList<QMessageBox*> before = findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly);
    peers_.messageBoxes().AskLater(0, "", closeQuestionText(save), "", closeQuestionFlags(save), answered);
    // The question is this window's (its message boxes are over it): kept to
    // bring it to the front when the operator closes again.
    for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(box)) openCloseQuestion_ = box;
}

void TFrmQuorixMain::raiseCloseQuestion() {
    if (!openCloseQuestion_) return;
    openCloseQuestion_->raise();
    openCloseQuestion_->activateWindow();
}

void TFrmQuorixMain::closeAnswered(CloseAnswer answer) {
    closeQuestion_ = false;
    if (answer == CloseAnswer::Cancel) return;
    // The close that follows does not ask again.
    closeAnswer_ = answer;
    closeThroughGate();
}

void TFrmQuorixMain::closeThroughGate() {
    // Inside a wait the waits give up now and the close runs once the stack
    // has unwound; without one it runs at once.
    WaitGate::main().ask(
        WaitGate::Action::End,
        [self = QPointer<TFrmQuorixMain>(this)] {
            if (self) self->close();
        },
        "close");
}

void TFrmQuorixMain::mouseDoubleClickEvent(QMouseEvent* e) {
    if (lifecycle_.StartStep > 0 && !lifecycle_.Closing) {
        lifecycle_.WasEditing = true;
        showMainBig();
    }
    QWidget::mouseDoubleClickEvent(e);
}

void TFrmQuorixMain::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyResize();
}

void TFrmQuorixMain::showEvent(QShowEvent* e) {
    Size.ReadFromPgIni();
    QWidget::showEvent(e);
    applyResize();
    if (!shownOnce_) {
        shownOnce_ = true;
        QTimer::singleShot(kSplashAfterShowMs, this, [] { CloseFrmInfo(); });
    }
}

void TFrmQuorixMain::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // With switch AT every minimise goes on into the tray; after the state
    // change has settled, so the window system is not fought mid-change.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && lifecycle_.AutoStartedMini &&
        !lifecycle_.Closing && !inTray())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && !inTray()) tray_.toTray();
        });
}

// ---- What the value messages do in the window --------------------------------

void TFrmQuorixMain::firstValueArrived() {
    TimerFirstMessage.stop();
    LblDev->show();
}

void TFrmQuorixMain::comeToFront() {
    if (inTray()) return;
    raise();
    activateWindow();
}

// ---- LifecycleHost --------------------------------------------------------

void TFrmQuorixMain::bringToFront() {
    if (lifecycle_.Closing) return;
    if (inTray()) {
        tray_.fromTray([this] {
            if (peers_.deviceList().IsVisible()) peers_.deviceList().Restore();
        });
        return;
    }
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void TFrmQuorixMain::endSession() {
    lifecycle_.endSession();
    poster_.detach();
}

void TFrmQuorixMain::showSplash() {
    StartupEngine* d = lifecycle_.engine();
    static const tIdentityTranslator identity;
    ShowFrmInfo(this, true, d ? d->Translator() : identity, d ? d->ExeVersionStr() : std::string(), clock_);
}

void TFrmQuorixMain::showDiagWindow() {
    if (diagWindow_) diagWindow_->show();
}

bool TFrmQuorixMain::diagWindowVisible() const {
    return diagWindow_ && diagWindow_->isVisible();
}

void TFrmQuorixMain::hideInitPanel() {
    PnlInit->hide();
}

void TFrmQuorixMain::appendCaption(const std::string& text) {
    setWindowTitle(windowTitle() + QString::fromStdString(text));
}

void TFrmQuorixMain::showMainBig() {
    if (TimerFirstMessage.isActive()) {
        TimerFirstMessage.stop();
        LblDev->setText(QStringLiteral("..."));
        LblDev->show();
    }
    peers_.deviceList().Show();
    peers_.deviceList().Restore();
}

void TFrmQuorixMain::setValueText(const std::string& text) {
    PnlMw->setText(QString::fromStdString(text));
}

void TFrmQuorixMain::showDeviceLabel() {
    LblDev->show();
}

void TFrmQuorixMain::clickRadioButton() {
    ImgIntfTypeTag = 0;
    radioClick();
}

void TFrmQuorixMain::setStayOnTop() {
    const bool wasVisible = isVisible() && !inTray();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing the flags hides the window.
    if (wasVisible) show();
}

void TFrmQuorixMain::minimiseToTray() {
    tray_.toTray();
}

void TFrmQuorixMain::pumpFor(std::chrono::milliseconds duration) {
    loop_.pumpFor(duration);
}

std::string TFrmQuorixMain::closeQuestionText(bool save) const {
    return (save ? LblMsgDoSaveQuest : LblMsgDoClose)->text().toStdString();
}

unsigned TFrmQuorixMain::closeQuestionFlags(bool save) {
    return (save ? msgbox::kYesNoCancel : msgbox::kYesNo) | msgbox::kIconQuestion;
}

CloseAnswer TFrmQuorixMain::closeAnswerOf(bool save, int button) {
    if (button == msgbox::kIdYes) return save ? CloseAnswer::Yes : CloseAnswer::No;
    if (button == msgbox::kIdNo && save) return CloseAnswer::No;
    return CloseAnswer::Cancel;
}

CloseAnswer TFrmQuorixMain::askSaveSettings() {
    return closeAnswerOf(
        true, peers_.messageBoxes().MsgBox(0, "", closeQuestionText(true), "", closeQuestionFlags(true)));
}

bool TFrmQuorixMain::askQuit() {
    return peers_.messageBoxes().MsgBox(0, "", closeQuestionText(false), "", closeQuestionFlags(false)) ==
           msgbox::kIdYes;
}

void TFrmQuorixMain::showBoxInUse() {
    const tTranslator& t = peers_.translator();
    // Language block: FrmMainBig
    peers_.messageBoxes().ShowMsgDlg(t.Translate("~Virtuelle Interfacebox bereits belegt!", "FrmMainBig") +
                                     "\r\n" + t.Translate("~Verbindung zuerst trennen", "FrmMainBig"));
}

void TFrmQuorixMain::showEndNotice(const std::string& text) {
    peers_.messageBoxes().ShowMsgDlg(text);
}

void TFrmQuorixMain::requestClose() {
    // Out of the start timer's tick, so the close never runs inside a step.
    QTimer::singleShot(0, this, [this] { close(); });
}

// ---- Suspend and resume -------------------------------------------------

void TFrmQuorixMain::setPowerSource(PowerSource& source) {
    if (powerSource_) powerSource_->setListener(nullptr);
    powerSource_ = &source;
    power_.setSource(&source);
    source.setListener([this](PowerEvent event) {
        // Before the data module exists and once the close began there is
        // no device set to tear down; the sleep is not held for it.
        if (lifecycle_.Closing || !lifecycle_.engine()) {
            if (!IsResume(event) && powerSource_) powerSource_->suspendStepsDone();
            return;
        }
        power_.WMPowerBroadcast(event);
    });
}

StartupEngine* TFrmQuorixMain::powerEngine() {
    return lifecycle_.Closing ? nullptr : lifecycle_.engine();
}

DeviceListWindow* TFrmQuorixMain::powerDeviceList() {
    return lifecycle_.Closing ? nullptr : lifecycle_.deviceList();
}

void TFrmQuorixMain::showPowerException(const std::string& what) {
    // A wait of the gate while it shows: a close meanwhile gives the box up
    // and runs once the suspend's steps have unwound, not inside them.
    ShowMessageBox(std::make_unique<QMessageBox>(QMessageBox::Warning,
                                                 QStringLiteral("Exception WMPowerBroadcast"),
                                                 QString::fromStdString(what), QMessageBox::Ok));
}

}  // namespace quorix
