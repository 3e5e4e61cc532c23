// The main window's buttons and the control timer that keeps the radio
// symbol and the timer button true to the devices.

#include <QPointer>

#include "ui/mainwindow/ButtonPictures.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/WaitGate.h"
#include "ui/startup/MainWindowEngine.h"

namespace quorix {

void TFrmQuorixMain::BtnRf(bool on) {
    if (lifecycle_.Closing) return;
    wakeControlTimer();
    ImgIntfTypeTag = on ? 1 : 0;
    setRadioSymbol(on ? 2 : 0);
    if (MainWindowEngine* d = peers_.engine()) d->SetRfOpenSelected(on);
}

void TFrmQuorixMain::BtnTimer(bool on) {
    if (lifecycle_.Closing) return;
    if (on) wakeControlTimer();
    const int tag = on ? 1 : 0;
    if (ImgTimerTag != tag) ImgTimer->setIcon(TimerIcon(on));
    ImgTimerTag = tag;
}

void TFrmQuorixMain::radioClick() {
    if (lifecycle_.Closing) return;
    // Links opened or closed under a rebuild or a value's write: after it.
    if (WaitGate::main().later(WaitGate::Action::Radio, [self = QPointer<TFrmQuorixMain>(this)] {
            if (self) self->radioClick();
        }))
        return;
    const bool wasOff = ImgIntfTypeTag <= 0;
    peers_.deviceList().RFsActivate(ImgIntfTypeTag == 0, false);
    BtnRf(wasOff);
}

void TFrmQuorixMain::timerClick() {
    diag_.AddDebug("ImgTimerClick");
    if (lifecycle_.Closing) return;
    BtnTimer(ImgTimerTag <= 0);
    peers_.deviceList().TimersActivate(ImgTimerTag == 1);
}

void TFrmQuorixMain::stepBackReleased() {
    if (ImgZurueckTag != 1) return;
    // Taking a value back inside a wait would land in the middle of a
    // value's write: it comes after it.
    if (WaitGate::main().later(WaitGate::Action::Cycle, [self = QPointer<TFrmQuorixMain>(this)] {
            if (self) self->stepBackReleased();
        }))
        return;
    if (MainWindowEngine* d = peers_.engine()) d->DelLastExcelMw();
    // What taking the value back reported shows before the button is redrawn.
    loop_.pumpFor(std::chrono::milliseconds(0));
    ImgZurueck->setIcon(StepBackIcon(StepBackLook::Inactive));
    ImgZurueckTag = 0;
}

void TFrmQuorixMain::showStepBack(bool possible) {
    ImgZurueckTag = possible ? 1 : 0;
    ImgZurueck->setIcon(StepBackIcon(possible ? StepBackLook::Active : StepBackLook::Inactive));
}

void TFrmQuorixMain::setRadioSymbol(int state) {
    if (state == radioSymbol_) return;
    radioSymbol_ = state;
    ImgIntfType->setIcon(RadioIcon(state));
}

void TFrmQuorixMain::drawResetImage(bool down) {
    // The caption follows the language, so it is drawn, not part of a picture.
    ImgReset->setIcon(SymbolIcon(down ? QColor(150, 150, 150) : QColor(220, 220, 220),
                                 BtnReset->text().remove(QLatin1Char('&'))));
}

void TFrmQuorixMain::Translate() {
    drawResetImage(false);
}

void TFrmQuorixMain::controlTimerTick() {
    if (lifecycle_.Closing) return;
    if (DoShowHinweis) {
        DoShowHinweis = false;
        peers_.notice().DoShow();
    }
    radio_.checkBlueDatConfigWait();
    AntBlink = !AntBlink;
    MainWindowEngine* d = peers_.engine();
    const RadioOverview radio = d ? d->Radio() : RadioOverview{};
    int state = 0;
    if (radio.anyRadio) state = radio.allReached ? 3 : (AntBlink && radio.trying ? 2 : 1);
    ImgIntfTypeTag = state;
    setRadioSymbol(state);
    if (!d || !d->CtrlOneButtonTimerActive()) BtnTimer(false);
    // An idle station should not wake the main thread every second.
    if (!controlTimerHasWork(radio)) TimerCtrl.stop();
}

bool TFrmQuorixMain::controlTimerHasWork(const RadioOverview& radio) const {
    // Radio links are watched while there are any: their symbol blinks, and
    // a radio sender counts as unreached once its request timeout has run.
    return DoShowHinweis || radio_.waitingForBlueDatConfig() || radio.anyRadio || ImgTimerTag == 1;
}

void TFrmQuorixMain::startControlTimer() {
    controlTimerOn_ = true;
    TimerCtrl.start();
}

void TFrmQuorixMain::stopControlTimer() {
    controlTimerOn_ = false;
    TimerCtrl.stop();
}

void TFrmQuorixMain::wakeControlTimer() {
    if (controlTimerOn_ && !TimerCtrl.isActive()) TimerCtrl.start();
}

}  // namespace quorix
