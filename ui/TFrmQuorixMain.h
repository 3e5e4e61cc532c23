#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/MainLifecycle.h"
#include "ui/MainWindowHandlers.h"
#include "ui/QtMessagePoster.h"
#include "ui/WindowMessageDispatcher.h"

class QLabel;

namespace quorix {

class MainLoop;
class TFrmDiag;

// The small main window that stays on top while the operator measures. It
// receives every posted window message and runs start-up and shut-down.
class TFrmQuorixMain final : public QWidget, public LifecycleHost, public MainWindowHandlers {
  public:
    TFrmQuorixMain(MainLoop& loop, DiagLog& diag, MainLifecycle::EngineFactory makeEngine,
                   MainLifecycle::DeviceListFactory makeDeviceList);
    ~TFrmQuorixMain() override;

    // Made after this window, as at program start.
    void setDiagWindow(TFrmDiag* diagWindow) { diagWindow_ = diagWindow; }
    // The window's creation proper; throws when the data module cannot be made.
    void formCreate(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                    const AskUsePublicDir& ask);
    // Called once the close has run to its end (the program then ends).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Brings the window to the front (a second start asked for it).
    void bringToFront();
    // The session ends or the process was told to end.
    void endSession();

    MessagePoster& poster() { return poster_; }
    MainLifecycle& lifecycle() { return lifecycle_; }

    QLabel* PnlMw;
    QLabel* LblDev;
    QLabel* PnlInit;
    QWidget* PnlBottom;
    QTimer TimerStart;
    QTimer TimerCtrl;

    // LifecycleHost
    void startStartTimer() override { TimerStart.start(); }
    void stopStartTimer() override { TimerStart.stop(); }
    bool startTimerActive() const override { return TimerStart.isActive(); }
    void startControlTimer() override { TimerCtrl.start(); }
    void stopControlTimer() override { TimerCtrl.stop(); }
    void showSplash() override {}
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
    void storeWindowPlace() override {}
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

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    void pending(const char* handler, const WindowMessage& m);

    MainLoop& loop_;
    DiagLog& diag_;
    TFrmDiag* diagWindow_ = nullptr;
    QtMessagePoster poster_;
    MainLifecycle lifecycle_;
    WindowMessageDispatcher dispatcher_;
    std::function<void()> onClosed_;
};

}  // namespace quorix
