#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/Clock.h"
#include "foundation/MessageBoxes.h"
#include "ui/mainwindow/MainLifecycle.h"
#include "ui/runtime/MainWindowHandlers.h"
#include "foundation/MessageBoxes.h"
#include "ui/mainwindow/BarcodeRules.h"
#include "ui/mainwindow/MeasureEndNotice.h"
#include "ui/mainwindow/PowerBroadcast.h"
#include "ui/runtime/QtMessagePoster.h"
#include "ui/mainwindow/RadioDialogs.h"
#include "ui/mainwindow/RequestKeyGate.h"
#include "ui/runtime/SoundSink.h"
#include "ui/runtime/TrayPlace.h"
#include "ui/mainwindow/ValuePanelFit.h"
#include "ui/widgets/WindowSizeMemory.h"
#include "ui/runtime/WindowMessageDispatcher.h"

class QLabel;
class QPushButton;
class QLineEdit;
class QToolButton;

namespace quorix {

class InfoWindows;
class LedLamp;
class QtMessageBoxes;
class SpreadsheetWaitPump;
class tTranslator;
class MainLoop;
class MainWindowEngine;
class TFrmDiag;
class TMultiLang;
class tDevice;

// The small window that stays on top while the operator measures: the
// latest value with its device name and a lamp, and the buttons for radio,
// global timer, step back, cycle reset and help. It receives every posted
// window message and runs start-up and shut-down.
class TFrmQuorixMain final : public QWidget,
                             public LifecycleHost,
                             public MainWindowHandlers,
                             public PowerHost {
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
    void setSoundSink(SoundSink& sink) { sound_ = &sink; }
    void setTrayPlace(TrayPlace& tray) { tray_ = &tray; }
    void setMeasureEndNotice(MeasureEndNotice& notice) { notice_ = &notice; }
    // The radio-connect window and the device settings dialog, once built
    // in (until then the info window holds go to infoWindows()). While the
    // dialog is open the values of the device it edits are dropped.
    void setRadioDialogs(RadioDialogs& dialogs) { dialogs_ = &dialogs; }
    // The wait of the spreadsheet calls: the window shows it and, at the
    // end, gives a pending call up. It must outlive the window.
    void setSpreadsheetWait(SpreadsheetWaitPump& wait);
    // The message boxes the window asks and tells through (real Qt message
    // boxes over this window unless replaced). Not owned.
    void setMessageBoxes(MessageBoxes& boxes) { boxes_ = &boxes; }
    MessageBoxes& messageBoxes();
    // The program's info window, over this window; the coming windows
    // share it.
    InfoWindows& infoWindows();
    // The language of the window's messages (not owned; the source texts
    // without their "~" until set).
    void setTranslator(const tTranslator& translator);
    // Where suspend and resume of the machine come from. Not owned; it
    // must outlive the window or be replaced.
    void setPowerSource(PowerSource& source);
    PowerBroadcast& power() { return power_; }
    BarcodeRules& barcode() { return barcode_; }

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
    bool inTray() const { return inTray_; }

    QLabel* PnlMw;
    QWidget* PnlMwOtherPos;
    QLabel* LblDev;
    LedLamp* LedMw;
    QLabel* PnlInit;
    QWidget* PnlBottom;
    QToolButton* ImgIntfType;
    QToolButton* ImgTimer;
    QToolButton* ImgZurueck;
    QToolButton* ImgReset;
    QToolButton* ImgHelp;
    QWidget* PnlTexte;
    QPushButton* BtnReset;
    QLabel* LblMsgDoSaveQuest;
    QLabel* LblMsgMeasEnd;
    QLabel* LblMsgDoClose;
    // Incoming inspection (switch II): the barcode field above the buttons.
    QWidget* PnlBarcode;
    QLabel* LblBarcode;
    QLineEdit* EdtBarcode;
    QTimer TimerBarcode;
    QTimer TimerStart;
    QTimer TimerCtrl;
    QTimer TimerFirstMessage;
    WindowSizeMemory Size;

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
    void storeWindowPlace() override { Size.WriteToPgIni(); }
    void requestClose() override;

    // MainWindowHandlers
    void Msg_NewMw(const WindowMessage& m) override;
    void Msg_ErrorMsg(const WindowMessage& m) override;
    void Msg_LedState(const WindowMessage& m) override;
    void RefreshAnforderTime(const WindowMessage& m) override;
    void RefreshTimerOnOff(const WindowMessage& m) override;
    void RefreshFunkSym(const WindowMessage& m) override;
    void FunkConnected(const WindowMessage& m) override;
    void RefreshId(const WindowMessage& m) override;
    void RefreshDeviceParams(const WindowMessage& m) override;
    void Msg_SchrittZurueck(const WindowMessage& m) override;
    void RefreshDeviceType(const WindowMessage& m) override;
    void RefreshStateMsg(const WindowMessage& m) override;
    void HandleAntMessage(const WindowMessage& m) override;
    void HandleFM2Message(const WindowMessage& m) override;
    void HandleBlueDatMessage(const WindowMessage& m) override;
    void HandleSteuteMessage(const WindowMessage& m) override;
    void HandleSteuteError(const WindowMessage& m) override;
    void Msg_WinKey(const WindowMessage& m) override;
    void TrayIcon(const WindowMessage& m) override;
    void TrayRestore(const WindowMessage& m) override;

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
    void pending(const char* handler, const WindowMessage& m);
    MainWindowEngine* engine() const;
    DeviceListWindow& deviceList() const;
    SoundSink& soundSink();
    TrayPlace& trayPlace();
    MeasureEndNotice& notice() const;
    RadioDialogs& dialogs() const;
    bool dialogEdits(int device) const;
    void showTimeoutMessage();

    void showMainValue(const tDevice& device);
    void afterDelivery(int device, tDevice& d, int result);
    // A value its target did not take stays visible in this window (the
    // device's error text and a red lamp) until a value is delivered again:
    // the operator looks here while working in the target application.
    void holdFailedDelivery(int device);
    // Work that may wait for the spreadsheet runs in this scope: values that
    // arrive meanwhile stay queued and are taken up once it ends.
    class SpreadsheetRoad;
    void showSpreadsheetWaiting(bool waiting);
    void clearFailedDelivery();
    void playSignal(const std::string& wavFile);
    void radioClick();
    void timerClick();
    void setRadioSymbol(int state);
    // The control timer, switched on, ticks again (it sleeps while nothing
    // it watches is pending).
    void wakeControlTimer();
    bool controlTimerHasWork(const RadioOverview& radio) const;
    void drawResetImage(bool down);
    void toTray();
    void fromTray();
    void applyResize();

    MainLoop& loop_;
    DiagLog& diag_;
    const Clock& clock_;
    TFrmDiag* diagWindow_ = nullptr;
    TMultiLang* multiLang_ = nullptr;
    QtMessagePoster poster_;
    MainLifecycle lifecycle_;
    WindowMessageDispatcher dispatcher_;
    std::function<void()> onClosed_;

    RequestKeyGate keyGate_;
    std::optional<std::uint64_t> endSoundTick_;  // when the end-of-cycle sound last played
    std::optional<int> failedDelivery_;          // the device whose last value was not delivered
    SpreadsheetWaitPump* spreadsheetWait_ = nullptr;
    int spreadsheetRoad_ = 0;     // depth of work that may wait for the spreadsheet
    std::set<int> putOffValues_;  // gauges whose values arrived meanwhile
    QString textBeforeWaiting_;   // the device label's text before "waiting" replaced it
    // A blue-DAT transmitter switched on while the radio-connect window
    // waits for its configuration.
    std::optional<std::uint64_t> blueDatConnectStartTick_;
    int blueDatConnectDeviceIdx_ = -1;
    bool inTray_ = false;
    bool shownOnce_ = false;
    int radioSymbol_ = -1;  // the symbol drawn; -1 before the first
    bool controlTimerOn_ = false;  // switched on by the start, off by the close
    ValuePanelDesign design_;

    const tTranslator* translator_;
    std::unique_ptr<QtMessageBoxes> ownBoxes_;
    MessageBoxes* boxes_ = nullptr;
    // Hands on to boxes_, or to the window's own boxes while none is set;
    // made before the barcode rules, which keep it.
    std::unique_ptr<MessageBoxes> forwardBoxes_;
    std::unique_ptr<InfoWindows> infoWindows_;
    std::unique_ptr<RadioDialogs> ownDialogs_;
    std::unique_ptr<SoundSink> ownSound_;
    std::unique_ptr<TrayPlace> ownTray_;
    SoundSink* sound_ = nullptr;
    TrayPlace* tray_ = nullptr;
    MeasureEndNotice* notice_ = nullptr;
    RadioDialogs* dialogs_ = nullptr;
    BarcodeRules barcode_;
    PowerBroadcast power_;
    PowerSource* powerSource_ = nullptr;
};

}  // namespace quorix
