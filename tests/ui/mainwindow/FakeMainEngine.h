/*
 * Test classes for the interfaces the main window drives: the engine with its per-device value
 * dispatch, the device list, sound, power events, tray, end-of-cycle notice and radio dialogs.
 * Every recording class writes a short text line into a CallLog shared with the test, so one
 * vector shows the order of calls across all of them. FakeMainEngine owns its tDevice objects and
 * serves them through its own tDeviceSet base. A test fills answer lists with queue and sets the
 * public fields to script results, throws and dialog state before driving the code under test.
 */
#pragma once

// Stand-ins for what the main window talks to: the data module with its
// value dispatch, the device list window, the sound output, the tray and the
// end-of-cycle notice. Each notes the calls it gets, in order, in one log.

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "ui/mainwindow/MeasureEndNotice.h"
#include "ui/mainwindow/RadioDialogs.h"
#include "ui/runtime/PowerSource.h"
#include "ui/runtime/SoundSink.h"
#include "ui/runtime/TrayPlace.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/startup/StartupEngine.h"

namespace quorix::test {

using CallLog = std::vector<std::string>;

// A data module with gauges whose answers are taken as they stand: the scan
// makes the oldest answer the value text, the delivery returns what the test
// scripted (default: delivered).
class FakeMainEngine final : public StartupEngine, public MainWindowEngine, public tDeviceSet {
  public:
    // Builds `devices` serial gauges named "Gauge 0", "Gauge 1" and so on, each given its index
    // for both numeric arguments and all sharing context_; zero or a negative count leaves the set
    // empty.
    FakeMainEngine(CallLog& log, int devices) : log_(log) {
        for (int i = 0; i < devices; ++i) {
            devices_.push_back(std::make_unique<tDevice>(itRS232, tLinkRef{}, i, i, context_));
            devices_.back()->DeviceName = "Gauge " + std::to_string(i);
        }
    }

    // StartupEngine
    bool AllStopped() const override { return allStopped; }
    // Goes through Count so the start-up view and the device set always report the same number.
    int DeviceCount() const override { return Count(); }
    // Returns the public generation field as it stands; a test changes it to vary what the caller
    // sees.
    std::uint64_t DeviceSetGeneration() const override { return generation; }
    // Hands out this same object, so the start-up and main-window sides share one device set and
    // one log.
    MainWindowEngine* ForMainWindow() override { return this; }

    // tDeviceSet
    int Count() const override { return static_cast<int>(devices_.size()); }
    // vector::at throws std::out_of_range for an index outside 0..Count()-1, so a wrong device
    // number fails the test instead of reading past the vector.
    tDevice& At(int index) override { return *devices_.at(static_cast<std::size_t>(index)); }

    // MainWindowEngine
    tDeviceSet& Devices() override { return *this; }
    // Reads the oldest answer without removing it, so repeated scans see the same answer until
    // ClearLastMw runs; an empty list gives empty text and parameter 0. Always reports false.
    bool ScanNewMwStr(int device) override {
        log_.push_back("scan " + std::to_string(device));
        tDevice& d = At(device);
        const auto oldest = d.LstAntworten.Oldest();
        d.ActMesswertStr = oldest ? oldest->Text : std::string();
        d.ActMesswertParam = oldest ? oldest->Param : 0;
        return false;
    }
    void ClearLastMw(int device) override {
        log_.push_back("clear " + std::to_string(device));
        // With answers "1" and "2" queued, scan, clear, scan yields "2"; with stuckQueue set the
        // second scan yields "1" again.
        if (!stuckQueue) At(device).LstAntworten.RemoveOldest();
    }
    int SendNewMw(int device) override {
        // The log line is written before any throw or scripted result, so even a failing send
        // shows up, carrying the value text the scan left.
        log_.push_back("send " + std::to_string(device) + " " + At(device).ActMesswertStr);
        // Precedence: throwInSend first, then onSend, then the sendResults queue, then the default
        // of delivered.
        if (throwInSend) throw std::runtime_error("target gone");
        if (onSend) {
            // Such a target is spreadsheet work: it takes the window's road,
            // as the data module's spreadsheet output does.
            if (!road) return onSend(device);
            // The Scope object lives only for the onSend call and ends when the function returns.
            const tSpreadsheetRoad::Scope onRoad(*road);
            return onSend(device);
        }
        // Each scripted result is used once, front first: {2, 0} gives 2, then 0, then
        // kSendDelivered for every later send.
        if (sendResults.empty()) return kSendDelivered;
        const int r = sendResults.front();
        sendResults.pop_front();
        return r;
    }
    // Records the key and always reports it handled.
    bool KeyboardAnforderung(std::uint16_t key) override {
        log_.push_back("key " + std::to_string(key));
        return true;
    }
    SignalSounds Sounds() const override { return sounds; }
    std::string GeneralErrorTxt() const override { return generalError; }
    RadioOverview Radio() const override { return radio; }
    bool CtrlOneButtonTimerActive() const override { return buttonTimerActive; }
    void SetRfOpenSelected(bool on) override {
        rfSelected = on;
        log_.push_back(std::string("rf ") + (on ? "on" : "off"));
    }
    bool RfOpenSelected() const override { return rfSelected; }
    void DelLastExcelMw() override { log_.push_back("take back"); }
    // The pointer is only stored, not owned; null sends SendNewMw back to calling onSend without a
    // scope.
    void SetSpreadsheetRoad(tSpreadsheetRoad* r) override { road = r; }
    bool ShowHelp(std::uint32_t context) override {
        log_.push_back("help " + std::to_string(context));
        return true;
    }
    void HandleFM2Message(int d, int e, std::string_view) override {
        log_.push_back("fm2 " + std::to_string(d) + " " + std::to_string(e));
    }
    void HandleBlueDatMessage(int d, int e, std::string_view) override {
        log_.push_back("bd " + std::to_string(d) + " " + std::to_string(e));
    }
    void SetBlueDatOn(int d, bool on) override {
        log_.push_back("bd " + std::string(on ? "on " : "off ") + std::to_string(d));
    }

    void LoadExcelTable(const std::string& barcode) override { log_.push_back("load table " + barcode); }
    std::string IncomeInspectFolder() const override { return incomeInspectFolder; }
    std::string IncomeInspectExt() const override { return "XLT"; }

    // Appends to the device's answer list, which ScanNewMwStr reads from the oldest end.
    void queue(int device, const std::string& answer) { At(device).LstAntworten.Add(answer, true); }

    bool allStopped = false;
    std::uint64_t generation = 0;
    bool stuckQueue = false;  // ClearLastMw takes nothing off
    bool throwInSend = false;
    // Consumed by SendNewMw front first; see the precedence above.
    std::deque<int> sendResults;
    // When set, the delivery is this (a target that takes its time).
    std::function<int(int)> onSend;
    tSpreadsheetRoad* road = nullptr;
    SignalSounds sounds{true, "", true, ""};
    std::string generalError;
    RadioOverview radio;
    bool buttonTimerActive = false;
    std::string incomeInspectFolder;
    bool rfSelected = false;

  private:
    // Held by reference: the CallLog must outlive this object.
    CallLog& log_;
    // Declared before devices_, so it is built before the devices that are given it and destroyed
    // after them.
    FakeDeviceContext context_;
    std::vector<std::unique_ptr<tDevice>> devices_;
};

// Each refresh or action becomes one line naming the row index and, where given, its value; all of
// them pass through note so any can be made to throw.
class RecordingDeviceList final : public DeviceListWindow {
  public:
    explicit RecordingDeviceList(CallLog& log) : log_(log) {}

    void RefreshMwStr(int d) override { note("row value " + std::to_string(d)); }
    void RefreshLblDest(int d) override { note("row target " + std::to_string(d)); }
    void RefreshErrorMsg(int d, int e) override {
        note("row error " + std::to_string(d) + " " + std::to_string(e));
    }
    void RefreshLed(int d, tLedState s) override {
        note("row led " + std::to_string(d) + " " + std::to_string(s));
    }
    void RefreshAnforderTime(int d) override { note("row time " + std::to_string(d)); }
    void RefreshTimerOnOff(int d, bool on) override {
        note("row timer " + std::to_string(d) + (on ? " on" : " off"));
    }
    void RefreshFunkSym(int d, int s) override {
        note("row radio " + std::to_string(d) + " " + std::to_string(s));
    }
    void HandleSteuteError(int s) override { note("steute error " + std::to_string(s)); }
    void TimerDeactivate(int d) override { note("timer off " + std::to_string(d)); }
    void TimersActivate(bool on) override { note(std::string("timers ") + (on ? "on" : "off")); }
    void MItResetZyklusClick() override { note("reset cycle"); }
    void SetSchrittZurueckEnabled(bool on) override { note(std::string("step back ") + (on ? "on" : "off")); }
    void RFsActivate(bool on, bool) override { note(std::string("rfs ") + (on ? "on" : "off")); }
    void ClearDevices(bool) override { note("clear devices"); }
    void GetDevices() override { note("get devices"); }
    void SetDevicesChanged() override { note("devices changed"); }

    std::string throwIn;  // a note that begins with this throws

  private:
    // The line is logged before the check, so the call that throws is still in the log. rfind at
    // position 0 is a prefix test: throwIn "row led" throws on "row led 2 1" but not on "row value
    // 2"; an empty throwIn never throws.
    void note(std::string line) {
        log_.push_back(line);
        if (!throwIn.empty() && line.rfind(throwIn, 0) == 0) throw std::runtime_error("row gone");
    }
    CallLog& log_;
};

// hasOutput lets a test report no sound device; waves and beeps are logged either way.
class FakeSoundSink final : public SoundSink {
  public:
    explicit FakeSoundSink(CallLog& log) : log_(log) {}
    bool hasOutputDevice() override { return hasOutput; }
    void playWave(const std::string& path) override { log_.push_back("wave " + path); }
    void beep(int hz, int ms) override {
        log_.push_back("beep " + std::to_string(hz) + " " + std::to_string(ms));
    }
    bool hasOutput = true;

  private:
    CallLog& log_;
};

// The machine's power management as the test plays it.
class FakePowerSource final : public PowerSource {
  public:
    // Only the last listener set is kept; deliver does nothing until one is set.
    void setListener(Listener listener) override { listener_ = std::move(listener); }
    // released counts how often the caller reported its suspend steps finished.
    void suspendStepsDone() override { ++released; }
    void deliver(PowerEvent e) {
        if (listener_) listener_(e);
    }
    int released = 0;

  private:
    Listener listener_;
};

// Keeps only state and writes nothing to the log; tests read visible after the code runs.
class FakeTray final : public TrayPlace {
  public:
    bool available() const override { return hasTray; }
    void showIcon() override { visible = true; }
    void hideIcon() override { visible = false; }
    bool iconVisible() const override { return visible; }
    bool hasTray = true;
    bool visible = false;
};

class RecordingNotice final : public MeasureEndNotice {
  public:
    explicit RecordingNotice(CallLog& log) : log_(log) {}
    void AddMsgDevice(int d) override { log_.push_back("notice add " + std::to_string(d)); }
    void DoShow() override { log_.push_back("notice show"); }

  private:
    CallLog& log_;
};

class RecordingDialogs final : public RadioDialogs {
  public:
    explicit RecordingDialogs(CallLog& log) : log_(log) {}

    int FunkConnectMode() const override { return mode; }
    void CtrlClose(int d) override { log_.push_back("close " + std::to_string(d)); }
    bool EditDeviceOpen() const override { return open; }
    // Reports -1 while no edit dialog is open, whatever edited holds.
    int EditedDevice() const override { return open ? edited : -1; }
    void ShowDeviceName() override { log_.push_back("dlg name"); }
    void ShowConnectSerNr() override { log_.push_back("dlg sernr"); }
    void ShowRequestTimeout() override { log_.push_back("dlg timeout"); }
    void MsgIdOccupied() override { log_.push_back("dlg occupied"); }
    void SetSendRequestResult(bool ok) override {
        log_.push_back(ok ? "dlg result ok" : "dlg result not ok");
    }
    void BlueDatCmdGotoConfig() override { log_.push_back("dlg goto config"); }
    void RefreshId(int d) override { log_.push_back("dlg id " + std::to_string(d)); }
    void RefreshDeviceParams(int d, int r) override {
        log_.push_back("dlg params " + std::to_string(d) + " " + std::to_string(r));
    }
    void InfoShow(const std::string& text) override { log_.push_back("info show " + text); }
    void InfoRelease() override { log_.push_back("info release"); }

    int mode = 0;
    bool open = false;
    int edited = -1;

  private:
    CallLog& log_;
};

}  // namespace quorix::test
