#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/startup/CommandLineSwitches.h"
#include "ui/startup/DataFolderSetup.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/StartupEngine.h"
#include "ui/runtime/WindowMessageDispatcher.h"

namespace quorix {

class DiagLog;

// What the operator answered to the close's question: Yes ends the program
// and saves, No ends it without saving, Cancel keeps it running.
enum class CloseAnswer { Yes, No, Cancel };

// The main window as start-up and shut-down drive it.
class LifecycleHost {
  public:
    virtual ~LifecycleHost() = default;

    virtual void startStartTimer() = 0;
    virtual void stopStartTimer() = 0;
    virtual bool startTimerActive() const = 0;
    virtual void startControlTimer() = 0;
    virtual void stopControlTimer() = 0;

    // The language is read and the window translated; the data folder is
    // known, the data module not yet made.
    virtual void translateForms() {}
    virtual void showSplash() = 0;
    virtual void showDiagWindow() = 0;
    virtual bool diagWindowVisible() const = 0;
    virtual void hideInitPanel() = 0;
    virtual void appendCaption(const std::string& text) = 0;
    virtual void showMainBig() = 0;
    virtual void setValueText(const std::string& text) = 0;
    virtual void showDeviceLabel() = 0;
    virtual void clickRadioButton() = 0;
    virtual void setStayOnTop() = 0;
    virtual void minimiseToTray() = 0;
    // Runs pending events for `duration` (0: what is pending now).
    virtual void pumpFor(std::chrono::milliseconds duration) = 0;

    // Yes also saves; Cancel keeps the program running.
    virtual CloseAnswer askSaveSettings() = 0;
    // True: end the program.
    virtual bool askQuit() = 0;
    // What the operator's close could not do at the end (the running
    // station not kept), once the station is taken apart.
    virtual void showEndNotice(const std::string& /*text*/) {}
    virtual void showBoxInUse() = 0;
    virtual void storeWindowPlace() = 0;
    // Closes the main window; the close then runs through closeQuery()/close().
    virtual void requestClose() = 0;
};

// Start-up, start steps and shut-down of the main window, without Qt: the
// window forwards its creation, its start timer's ticks and its close
// request here.
class MainLifecycle {
  public:
    using EngineFactory = std::function<std::unique_ptr<StartupEngine>()>;
    using DeviceListFactory = std::function<std::unique_ptr<DeviceListWindow>()>;

    MainLifecycle(LifecycleHost& host, DiagLog& diag, EngineFactory makeEngine,
                  DeviceListFactory makeDeviceList);
    ~MainLifecycle();

    // The window's creation: switches, data folder, data module. Throws when
    // the data module cannot be made; the program must not go on then.
    void create(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                const AskUsePublicDir& ask);
    // One tick of the 1000 ms start timer.
    void startTimerTick();
    // False when the close must be refused (an emulated box's port is in use).
    bool closeQuery();
    // A close would be refused without a word (the start steps still run,
    // or a close is under way).
    bool closeRefusedNow() const;
    // The question the close asks: whether to save the settings (the device
    // list was open), or whether to end at all.
    bool closeAsksToSave() const { return WasEditing; }
    // The close; false when it was refused and the program keeps running.
    // `answered`: the operator answered the close's question already (it was
    // asked while a wait ran); it is not asked again.
    bool close(std::optional<CloseAnswer> answered = std::nullopt);
    // The session ends, the process is told to end or the display has gone:
    // no questions, nothing saved but the temporary station file; every
    // later message is ignored.
    //
    // The end has these entries and the close; they share one road: once
    // the end is decided no wait takes window events (beginEnd), and
    // whichever comes while another end is under way does only what is left
    // of keeping the station, never anything twice.
    void endSession();

    DispatchState dispatchState() const;

    // The state fields of the main window.
    std::string StartDiagInfo;
    int StartStep = 0;
    bool TimerStartSema = false;
    bool OnlyInit = false;
    bool AutoStartedMini = false;
    bool WasEditing = false;
    bool CloseSema = false;
    bool Closing = false;
    bool StartStepsDone = false;

    const CommandLineSwitches& switches() const { return switches_; }
    StartupEngine* engine() const { return engine_.get(); }
    DeviceListWindow* deviceList() const { return deviceList_.get(); }

  private:
    void runStep(int step);
    void runOnlyInit();
    // The end is decided: timers stopped, window events held (unless the
    // entry that came first holds them already).
    void beginEnd();
    // Gives back the window events this end held.
    void giveBackWindowEvents();

    LifecycleHost& host_;
    DiagLog& diag_;
    EngineFactory makeEngine_;
    DeviceListFactory makeDeviceList_;
    CommandLineSwitches switches_;
    std::unique_ptr<StartupEngine> engine_;
    std::unique_ptr<DeviceListWindow> deviceList_;
    bool endBegun_ = false;
    // The running station is kept (or its keep was tried): the end's part
    // that must not be skipped is done.
    bool stationKept_ = false;
    bool holdsWindowEvents_ = false;
};

}  // namespace quorix
