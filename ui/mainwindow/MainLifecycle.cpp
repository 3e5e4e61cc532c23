#include "ui/mainwindow/MainLifecycle.h"

#include <exception>
#include <utility>

#include "foundation/DiagLog.h"
#include "foundation/ProgramFolders.h"
#include "ui/mainwindow/StandInEngine.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

}  // namespace

MainLifecycle::MainLifecycle(LifecycleHost& host, DiagLog& diag, EngineFactory makeEngine,
                             DeviceListFactory makeDeviceList)
    : host_(host),
      diag_(diag),
      makeEngine_(std::move(makeEngine)),
      makeDeviceList_(std::move(makeDeviceList)) {}

MainLifecycle::~MainLifecycle() {
    giveBackWindowEvents();
}

void MainLifecycle::create(const CommandLineSwitches& switches, const DataFolderPaths& paths,
                           const AskUsePublicDir& ask) {
    StartDiagInfo = "C1";
    switches_ = switches;
    OnlyInit = switches.OnlyInit;
    AutoStartedMini = switches.AutoStartedMini;
    Folders().DemoMode = switches.DemoMode;

    const DataFolderChoice choice = SetUpDataFolder(paths, OnlyInit, ask);
    Folders().UsePublicDir = choice.usePublicDir;
    host_.translateForms();

    StartDiagInfo = "C2";
    engine_ = makeEngine_ ? makeEngine_() : nullptr;
    if (!engine_) engine_ = std::make_unique<StartupEngine>();
    StartDiagInfo = "C3";
    engine_->ApplySwitches(switches_);
    StartDiagInfo = "C4";
    if (!OnlyInit) host_.showSplash();
    host_.startStartTimer();
}

void MainLifecycle::startTimerTick() {
    if (TimerStartSema || Closing) return;
    TimerStartSema = true;
    if (OnlyInit) {
        runOnlyInit();
        TimerStartSema = false;
        return;
    }
    const int step = StartStep;
    try {
        runStep(step);
    } catch (...) {
        // A failed step must not stop the start-up half way: the start timer
        // would run on, and a running start timer refuses every close.
        diag_.AddLog("Start step " + std::to_string(step) +
                     " failed: " + FailureText(std::current_exception()));
        if (step >= 4) host_.stopStartTimer();
    }
    ++StartStep;
    TimerStartSema = false;
}

void MainLifecycle::runOnlyInit() {
    host_.stopStartTimer();
    StartupEngine& d = engine_ ? *engine_ : NoStartupEngine();
    try {
        d.GetDevicesForInit();
        d.StartAllDevices(false, false);
        d.StopAllDevices(false);
    } catch (...) {
        diag_.AddLog("Init failed: " + FailureText(std::current_exception()));
    }
    host_.requestClose();
}

void MainLifecycle::runStep(int step) {
    StartupEngine& d = engine_ ? *engine_ : NoStartupEngine();
    switch (step) {
        case 0: {
            const bool diagnose = switches_.Diag || switches_.DiagLog;
            diag_.Diagnose = diagnose;
            diag_.DoLog = switches_.DiagLog;
            diag_.Detail = switches_.Detail;
            if (diagnose) {
                host_.showDiagWindow();
                if (switches_.Detail) diag_.Add("Detail");
                diag_.Add("Version: " + d.ExeVersionStr());
                diag_.Add(StartDiagInfo);
            }
            host_.startControlTimer();
            host_.hideInitPanel();
            deviceList_ = makeDeviceList_ ? makeDeviceList_() : nullptr;
            if (!deviceList_) deviceList_ = std::make_unique<DeviceListWindow>();
            d.qzvCreateLibrary();
            d.ebCreateLibrary();
            d.InstallZorvHook();
            break;
        }
        case 1:
            break;  // one second of pause
        case 2: {
            DeviceListWindow& big = deviceList_ ? *deviceList_ : NoDeviceListWindow();
            host_.appendCaption(" Professional");
            d.GetComPorts(true);
            d.CreateBoxes();
            big.GetDevices();
            if (d.MainBigIsOpen()) {
                WasEditing = true;
                host_.showMainBig();
            }
            host_.pumpFor(500ms);
            big.SetDiagnoseMenuVisible(host_.diagWindowVisible());
            host_.setValueText("");
            try {
                d.StartAllDevices(true, d.RfAutoStart());
                host_.pumpFor(0ms);
            } catch (...) {
                // A device that cannot start must not keep the others from it.
                diag_.AddDetail("StartAllDevices: " + FailureText(std::current_exception()));
            }
            host_.showDeviceLabel();
            d.TakeHardwareCounts();
            break;
        }
        case 3:
            if (d.RfAutoStart()) host_.clickRadioButton();
            host_.setValueText("--.-- ");
            host_.setStayOnTop();
            break;
        case 4:
            (deviceList_ ? *deviceList_ : NoDeviceListWindow()).SetHardwareWatch(true);
            host_.stopStartTimer();
            StartStepsDone = true;
            if (AutoStartedMini) host_.minimiseToTray();
            break;
        default:
            break;  // steps beyond 4 do nothing
    }
}

bool MainLifecycle::closeQuery() {
    if (engine_ && engine_->OneBoxOpened()) {
        host_.showBoxInUse();
        return false;
    }
    return true;
}

bool MainLifecycle::closeRefusedNow() const {
    return CloseSema || host_.startTimerActive();
}

bool MainLifecycle::close(std::optional<CloseAnswer> answered) {
    if (CloseSema) return false;
    CloseSema = true;
    if (host_.startTimerActive()) {
        CloseSema = false;
        return false;
    }
    host_.stopControlTimer();
    StartupEngine& d = engine_ ? *engine_ : NoStartupEngine();
    std::string endNotice;
    if (!OnlyInit) {
        CloseAnswer answer = CloseAnswer::Cancel;
        if (answered)
            answer = *answered;
        else if (WasEditing)
            answer = host_.askSaveSettings();
        else
            answer = host_.askQuit() ? CloseAnswer::No : CloseAnswer::Cancel;
        const bool keepOpen = answer == CloseAnswer::Cancel;
        // Only the save question saves.
        const bool save = answer == CloseAnswer::Yes && WasEditing;
        // The session ended while the question was open: nothing more of
        // the close runs; the end of the session has done what must be done.
        if (Closing) {
            CloseSema = false;
            return false;
        }
        if (keepOpen) {
            host_.startControlTimer();
            CloseSema = false;
            return false;
        }
        // What the operator asked for during a wait and has not run yet
        // (a save) runs before the set goes.
        WaitGate::main().beforeEnd();
        if (d.ZorvFxHookOk()) d.UnInstallZorvHook();
        host_.storeWindowPlace();
        // The operator's own saves still show what failed.
        if (save) {
            d.SaveQzcToIni(false);
            if (!d.SaveToIni()) diag_.AddLog("Program settings not saved");
        }
        beginEnd();
        diag_.Add("Close 1");
        if (deviceList_) deviceList_->RFsActivate(false, false);
        Closing = true;
        d.ProgramEnds();
        if (deviceList_) deviceList_->ClearDevices(true);
        stationKept_ = true;
        deviceList_.reset();
        diag_.Add("Close 2");
        d.FreeAllAntUsbSticks();
        diag_.Add("Close 3");
        d.FreeAllFM2Transceivers();
        diag_.Add("Close 4");
        endNotice = d.EndNotice();
    }
    // No message may reach a handler once the data module has gone.
    Closing = true;
    stationKept_ = true;
    engine_.reset();
    if (!OnlyInit) diag_.Add("Close 5");
    // The station is taken apart: the windows may take their events again,
    // and the operator who asked for the end reads what it could not keep.
    giveBackWindowEvents();
    if (!endNotice.empty()) host_.showEndNotice(endNotice);
    CloseSema = false;
    return true;
}

void MainLifecycle::endSession() {
    // The end's work is done (a close that kept the station, an earlier end):
    // nothing runs twice. An end still under way further down this stack
    // before its station was kept (the display lost inside it) is finished
    // here up to the kept station; the process ends after it.
    if (stationKept_) return;
    Closing = true;
    beginEnd();
    WaitGate::main().beforeEnd();
    if (engine_) {
        try {
            engine_->ProgramEnds();
            engine_->EndSession();
        } catch (...) {
            diag_.AddLog("End of session: " + FailureText(std::current_exception()));
        }
    }
    stationKept_ = true;
}

void MainLifecycle::beginEnd() {
    if (std::exchange(endBegun_, true)) return;
    host_.stopStartTimer();
    host_.stopControlTimer();
    // From here on no wait of the end takes window events. A shutdown ends
    // the X server beside the program: a wait that met the display's loss
    // would end the process inside the tear-down, before the station is
    // kept. Held by whoever asked for the end first (a signal holds them
    // before it comes here).
    WaitGate& gate = WaitGate::main();
    if (gate.windowEventsHeld()) return;
    gate.holdWindowEvents();
    holdsWindowEvents_ = true;
}

void MainLifecycle::giveBackWindowEvents() {
    if (std::exchange(holdsWindowEvents_, false)) WaitGate::main().holdWindowEvents(false);
}

DispatchState MainLifecycle::dispatchState() const {
    DispatchState s;
    s.closing = Closing;
    if (engine_) {
        s.allStopped = engine_->AllStopped();
        s.deviceCount = engine_->DeviceCount();
        s.generation = engine_->DeviceSetGeneration();
    }
    return s;
}

}  // namespace quorix
