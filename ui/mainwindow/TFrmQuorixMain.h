#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/MessageBoxes.h"
#include "ui/mainwindow/BarcodeRules.h"
#include "ui/mainwindow/HintLabel.h"
#include "ui/mainwindow/MainLifecycle.h"
#include "ui/mainwindow/MainMessageHandlers.h"
#include "ui/mainwindow/MainTray.h"
#include "ui/mainwindow/MainWindowPeers.h"
#include "ui/mainwindow/MeasureEndNotice.h"
#include "ui/mainwindow/PowerBroadcast.h"
#include "ui/mainwindow/RadioDialogs.h"
#include "ui/mainwindow/RadioMessages.h"
#include "ui/mainwindow/SignalPlayer.h"
#include "ui/mainwindow/ValueMessages.h"
#include "ui/mainwindow/ValuePanelFit.h"
#include "ui/runtime/QtMessagePoster.h"
#include "ui/runtime/SoundSink.h"
#include "ui/runtime/TrayPlace.h"
#include "ui/runtime/WindowMessageDispatcher.h"
#include "ui/widgets/BlinkClock.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/WindowSizeMemory.h"

namespace quorix {

class InfoWindows;
class SpreadsheetWaitPump;
class tTranslator;
class MainLoop;
class TFrmDiag;
class TMultiLang;

// The small window that stays on top while the operator measures: the
// latest value with its device name and a lamp, and the buttons for radio,
// global timer, step back, cycle reset and help. It receives every posted
// window message and runs start-up and shut-down.
//
// The window holds its widgets and their refresh (this file, the widgets'
// set-up in TFrmQuorixMainWidgets.cpp, the buttons and the control timer in
// TFrmQuorixMainButtons.cpp); beside it, each with one concern: whom it
// talks to (MainWindowPeers), the messages by what they serve
// (MainMessageHandlers: ValueMessages, RadioMessages), the sounds
// (SignalPlayer), the tray (MainTray), start and close (MainLifecycle),
// suspend and resume (PowerBroadcast) and the barcode field (BarcodeRules).
class TFrmQuorixMain final : public QWidget, public LifecycleHost, public PowerHost, private ValueWindow {
  public:
    TFrmQuorixMain(MainLoop& loop, DiagLog& diag, MainLifecycle::EngineFactory makeEngine,
                   MainLifecycle::DeviceListFactory makeDeviceList, const Clock& clock = systemClock());
    ~TFrmQuorixMain() override;

    // Made after this window, as at program start.
    void setDiagWindow(TFrmDiag* diagWindow) { diagWindow_ = diagWindow; }
    // The language engine; without one the window keeps its source texts.
    // Made before this window and outlives it.
    void setMultiLang(TMultiLang* multiLang) { multiLang_ = multiLang; }
    // The program INI that keeps the window's place (none: not kept).
    void setPlaceIni(std::function<std::string()> iniName) { Size.setIniName(std::move(iniName)); }
    // The window's creation proper; throws when the data module cannot be made.
    void formCreate(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                    const AskUsePublicDir& ask);
    // Called once the close has run to its end (the program then ends).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Brings the window to the front (a second start asked for it).
    void bringToFront();
    // The session ends or the process was told to end.
    void endSession();

    // Replace the real sound output, tray icon and end-of-cycle notice
    // (tests, and the notice window once it is built in). Not owned.
    void setSoundSink(SoundSink& sink) { sounds_.setSink(sink); }
    void setTrayPlace(TrayPlace& tray) { tray_.setPlace(tray); }
    void setMeasureEndNotice(MeasureEndNotice& notice) { peers_.setMeasureEndNotice(notice); }
    // The radio-connect window and the device settings dialog, once built
    // in (until then the info window holds go to infoWindows()). While the
    // dialog is open the values of the device it edits are dropped.
    void setRadioDialogs(RadioDialogs& dialogs) { peers_.setRadioDialogs(dialogs); }
    // The wait of the spreadsheet calls: the window shows it and, at the
    // end, gives a pending call up. It must outlive the window.
    void setSpreadsheetWait(SpreadsheetWaitPump& wait) { values_.setSpreadsheetWait(wait); }
    // The message boxes the window asks and tells through (real Qt message
    // boxes over this window unless replaced). Not owned.
    void setMessageBoxes(MessageBoxes& boxes) { peers_.setMessageBoxes(boxes); }
    // The program's info window, over this window; the coming windows
    // share it.
    InfoWindows& infoWindows() { return peers_.infoWindows(); }
    // The language of the window's messages (not owned; the source texts
    // without their "~" until set).
    void setTranslator(const tTranslator& translator) { peers_.setTranslator(translator); }
    // Where suspend and resume of the machine come from. Not owned; it
    // must outlive the window or be replaced.
    void setPowerSource(PowerSource& source);

    MessagePoster& poster() { return poster_; }
    MainLifecycle& lifecycle() { return lifecycle_; }

    // Radio button on or off (and the data module's radio selection with it).
    void BtnRf(bool on) override;
    // Global timer button on or off.
    void BtnTimer(bool on) override;
    // Redraws what carries translated text outside the widgets' own texts
    // (the reset picture), after the window was translated.
    void Translate();
    // One tick of the 1 s control timer. A tick that finds nothing to watch
    // lets the timer sleep until an event gives it something again.
    void controlTimerTick();
    // The window sits in the tray.
    bool inTray() const { return tray_.inTray(); }

    QLabel* PnlMw = new QLabel(QStringLiteral("--.-- "), this);
    QWidget* PnlMwOtherPos = new QWidget(this);
    HintLabel* LblDev = new HintLabel(this);
    LedLamp* LedMw = new LedLamp(this);
    QLabel* PnlInit = new QLabel(QStringLiteral("INIT"), this);
    QWidget* PnlBottom = new QWidget(this);
    QToolButton* ImgIntfType = new QToolButton(PnlBottom);
    QToolButton* ImgTimer = new QToolButton(PnlBottom);
    QToolButton* ImgZurueck = new QToolButton(PnlBottom);
    QToolButton* ImgReset = new QToolButton(PnlBottom);
    QToolButton* ImgHelp = new QToolButton(PnlBottom);
    // Texts that are translated with the window and shown elsewhere: the
    // reset picture's caption and the questions and notices.
    QWidget* PnlTexte = new QWidget(this);
    QPushButton* BtnReset = new QPushButton(PnlTexte);
    QLabel* LblMsgDoSaveQuest = new QLabel(PnlTexte);
    QLabel* LblMsgMeasEnd = new QLabel(PnlTexte);
    QLabel* LblMsgDoClose = new QLabel(PnlTexte);
    // Incoming inspection (switch II): the barcode field above the buttons.
    QWidget* PnlBarcode = new QWidget(this);
    QLabel* LblBarcode = new QLabel(QStringLiteral("Barcode"), PnlBarcode);
    QLineEdit* EdtBarcode = new QLineEdit(PnlBarcode);
    QTimer TimerBarcode;
    QTimer TimerStart;
    QTimer TimerCtrl;
    // The "double-click here" hint's blink, on the program's blink clock.
    BlinkFollower TimerFirstMessage;
    WindowSizeMemory Size{*this};

    // Button states: the radio symbol (0 to 3; BtnRf sets 1 or 0), the
    // global timer (-1 until first used, 0 off, 1 on), the step back (1
    // while the last spreadsheet value can be taken back).
    int ImgIntfTypeTag = 0;
    int ImgTimerTag = -1;
    int ImgZurueckTag = 0;
    bool DoShowHinweis = false;
    bool AntBlink = false;

    // LifecycleHost
    void startStartTimer() override { TimerStart.start(); }
    void stopStartTimer() override { TimerStart.stop(); }
    bool startTimerActive() const override { return TimerStart.isActive(); }
    void startControlTimer() override;
    void stopControlTimer() override;
    void showSplash() override;
    void translateForms() override;
    void showDiagWindow() override;
    bool diagWindowVisible() const override;
    void hideInitPanel() override;
    void appendCaption(const std::string& text) override;
    void showMainBig() override;
    void setValueText(const std::string& text) override;
    void showDeviceLabel() override;
    void clickRadioButton() override;
    void setStayOnTop() override;
    void minimiseToTray() override;
    void pumpFor(std::chrono::milliseconds duration) override;
    CloseAnswer askSaveSettings() override;
    bool askQuit() override;
    void showBoxInUse() override;
    void showEndNotice(const std::string& text) override;
    void storeWindowPlace() override { Size.WriteToPgIni(); }
    void requestClose() override;

    // PowerHost
    StartupEngine* powerEngine() override;
    DeviceListWindow* powerDeviceList() override;
    void showPowerException(const std::string& what) override;

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    // ValueWindow
    bool starting() const override { return TimerStart.isActive(); }
    void firstValueArrived() override;
    void comeToFront() override;
    std::string measureEndText() const override { return LblMsgMeasEnd->text().toStdString(); }
    void measureEndNoticeDue() override { DoShowHinweis = true; }

    // The widgets as designed, and what their buttons and timers do
    // (TFrmQuorixMainWidgets.cpp).
    void setUpValueArea();
    void setUpButtons();
    void setUpTexts();
    void setUpBarcode();
    void connectButtons();
    void setUpTimers();
    BarcodeRules::View barcodeView();
    BarcodeRules::Target barcodeTarget();
    void applyResize();

    // The buttons (TFrmQuorixMainButtons.cpp).
    void radioClick();
    void timerClick();
    void stepBackReleased();
    void showStepBack(bool possible);
    void setRadioSymbol(int state);
    void drawResetImage(bool down);
    // The control timer, switched on, ticks again (it sleeps while nothing
    // it watches is pending).
    void wakeControlTimer();
    bool controlTimerHasWork(const RadioOverview& radio) const;

    // The close asked for while a wait runs: its question without a loop
    // of its own, and what the answer does.
    void closeInsideWait();
    // Brings the open close question to the front.
    void raiseCloseQuestion();
    void closeAnswered(CloseAnswer answer);
    void closeThroughGate();
    std::string closeQuestionText(bool save) const;
    static unsigned closeQuestionFlags(bool save);
    static CloseAnswer closeAnswerOf(bool save, int button);

    MainLoop& loop_;
    DiagLog& diag_;
    const Clock& clock_;
    TFrmDiag* diagWindow_ = nullptr;
    TMultiLang* multiLang_ = nullptr;
    QtMessagePoster poster_{this};
    MainLifecycle lifecycle_;
    MainWindowPeers peers_{*this, loop_, clock_, lifecycle_};
    MainTray tray_{*this, poster_};
    SignalPlayer sounds_{clock_};
    ValueMessages values_{*this, {*PnlMw, *LblDev, *LedMw}, peers_, lifecycle_, poster_, sounds_, diag_};
    RadioMessages radio_{peers_, diag_, clock_, [this] { BtnRf(false); }};
    MainMessageHandlers handlers_;
    WindowMessageDispatcher dispatcher_{handlers_, [this] { return lifecycle_.dispatchState(); }, diag_};
    std::function<void()> onClosed_;

    bool shownOnce_ = false;
    int radioSymbol_ = -1;         // the symbol drawn; -1 before the first
    bool controlTimerOn_ = false;  // switched on by the start, off by the close
    bool closeQuestion_ = false;   // the close's question, asked inside a wait, is open
    QPointer<QMessageBox> openCloseQuestion_;  // that question, when it is a box of this window
    // The close's question was answered (inside a wait); the close that
    // follows does not ask again.
    std::optional<CloseAnswer> closeAnswer_;
    ValuePanelDesign design_;

    BarcodeRules barcode_{clock_, peers_.messageBoxes(), diag_, barcodeView(), barcodeTarget()};
    PowerBroadcast power_{*this, diag_};
    PowerSource* powerSource_ = nullptr;
};

}  // namespace quorix
