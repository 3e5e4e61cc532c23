/*
 * Adapts the data module TD to the StartupEngine and MainWindowEngine interfaces: DataModuleEngine
 * owns one TD through d_ and forwards nearly every call unchanged. ForMainWindow hands out this
 * same object, so start-up and the main window share one data module. DataModuleDeviceList builds
 * and clears the device set through the data module and does nothing when DExists() is false.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/datamodule/TD.h"
#include "ui/startup/DeviceListWindow.h"
#include "ui/startup/MainWindowEngine.h"
#include "ui/startup/StartupEngine.h"

namespace quorix {

// The data module as start-up, shut-down and the main window's handlers see
// it: it makes the data module and passes every call on. Main thread only.
class DataModuleEngine final : public StartupEngine, public MainWindowEngine {
  public:
    // env gets an own-window check when it has none, then moves into the new TD, which lives as
    // long as this engine.
    explicit DataModuleEngine(tDataModuleEnv env);
    ~DataModuleEngine() override;
    // Neither copied nor moved: the main window keeps this object's address through ForMainWindow.
    DataModuleEngine(const DataModuleEngine&) = delete;
    DataModuleEngine& operator=(const DataModuleEngine&) = delete;

    // The reference stays valid while this engine lives.
    TD& Data() { return *d_; }

    // StartupEngine
    void ApplySwitches(const CommandLineSwitches& switches) override;
    std::string ExeVersionStr() const override { return d_->ExeVersionStr; }
    const tTranslator& Translator() const override { return d_->Translator(); }
    void InstallZorvHook() override { d_->InstallZorvHook(); }
    void UnInstallZorvHook() override { d_->UnInstallZorvHook(); }
    void ebCreateLibrary() override { d_->ebCreateLibrary(); }
    bool ZorvFxHookOk() const override { return d_->ZorvFxHookOk; }
    void GetComPorts(bool again) override { d_->GetComPorts(again); }
    void CreateBoxes() override { d_->CreateBoxes(); }
    bool OneBoxOpened() const override { return d_->OneBoxOpened(); }
    // Read from d_->Settings on each call, so a settings change shows at once.
    bool MainBigIsOpen() const override { return d_->Settings.MainBigIsOpen; }
    bool RfAutoStart() const override { return d_->Settings.RfAutoStart; }
    void GetDevicesForInit() override;
    void StartAllDevices(bool withThread, bool rfAutoStart) override;
    void StopAllDevices(bool withThread) override { d_->StopAllDevices(withThread); }
    void SaveQzcToIni(bool tmp) override { d_->SaveQzcToIni(tmp); }
    bool SaveToIni() override { return d_->SaveToIni(); }
    void FreeAllAntUsbSticks() override { d_->FreeAllAntUsbSticks_(); }
    void FreeAllFM2Transceivers() override { d_->FreeAllFM2Transceivers(); }
    void SetThreadsSuspended(bool on) override;
    // Counts the ANT sticks in LstANTDevices_, a different list from the device set DeviceCount
    // counts.
    int AntDeviceCount() const override { return static_cast<int>(d_->LstANTDevices_.size()); }
    void EndSession() override;
    void ProgramEnds() override { d_->ProgramEnds(); }
    std::string EndNotice() const override { return d_->EndNotice(); }
    bool AllStopped() const override { return d_->AllStopped.load(); }
    int DeviceCount() const override { return d_->LstDevices.Count(); }
    std::uint64_t DeviceSetGeneration() const override { return d_->Generation(); }
    // The main window's engine is this very object, not a second data module.
    MainWindowEngine* ForMainWindow() override { return this; }

    // MainWindowEngine
    tDeviceSet& Devices() override { return d_->LstDevices; }
    bool ScanNewMwStr(int device) override { return d_->ScanNewMwStr(device); }
    void ClearLastMw(int device) override { d_->ClearLastMw(device); }
    int SendNewMw(int device) override { return d_->SendNewMw(device); }
    bool KeyboardAnforderung(std::uint16_t virtualKey) override {
        return d_->KeyboardAnforderung(virtualKey);
    }
    SignalSounds Sounds() const override;
    std::string GeneralErrorTxt() const override { return d_->ErrorTxt; }
    bool CtrlAllFunksOff() const override { return d_->CtrlAllFunksOff(); }
    // A plain field write and read without a lock, so main thread only.
    void SetRfOpenSelected(bool on) override { d_->RfOpenSelected = on; }
    bool RfOpenSelected() const override { return d_->RfOpenSelected; }
    bool CtrlOneButtonTimerActive() const override { return d_->CtrlOneButtonTimerActive(); }
    void DelLastExcelMw() override { d_->DelLastExcelMw(); }
    // A null road returns the spreadsheet output to its own road; otherwise it takes the given
    // one.
    void SetSpreadsheetRoad(tSpreadsheetRoad* road) override;
    void SetCycleEndedHandler(std::function<void(int device, bool valueWritten)> handler) override {
        d_->SetCycleEndedHandler(std::move(handler));
    }
    bool ShowHelp(std::uint32_t context) override { return d_->ShowHelp(context); }
    void LoadExcelTable(const std::string& barcode) override;
    // Empty when no folder is set or it cannot be resolved against the data folder; otherwise it
    // ends with a slash.
    std::string IncomeInspectFolder() const override;
    std::string IncomeInspectExt() const override { return d_->Settings.IncomeInspectExt; }
    std::string StrErrGeraetOff() const override { return d_->Texts.StrErrGeraetOff; }
    // allReached is false without any radio gauge, for an open ANT link unconnected after 3 or
    // more tries, or an FM2 sender whose last value is too old: RequestTimeout 5 and LastValTick
    // 1000 fail once now passes 6000.
    RadioOverview Radio() const override;
    // Both handlers index LstDevices unchecked, so the device number must already match the
    // current set.
    void HandleAntMessage(int device, int event) override;
    void HandleFM2Message(int device, int event, std::string_view payload) override;
    void HandleBlueDatMessage(int device, int event, std::string_view payload) override {
        d_->HandleBlueDatMessage(device, event, payload);
    }
    void SetBlueDatOn(int device, bool on) override { d_->SetBlueDatOn(device, on); }
    void HandleSteuteMessage(int stateByte, int address) override;

  private:
    // Set in the constructor and never reset, so every forwarder dereferences it unchecked.
    std::unique_ptr<TD> d_;
};

// The device list as start-up and shut-down drive it, until its window is
// built in: it builds the device set of every kind of hardware and the
// station file, and clears it. Reaches the data module through D().
class DataModuleDeviceList final : public DeviceListWindow {
  public:
    // Opens every kind of hardware, all seven flags true, unlike GetDevicesForInit, which opens
    // the wired gauges only.
    void GetDevices() override;
    // closing is ignored; the set is cleared whenever DExists() is true.
    void ClearDevices(bool closing) override;
    // Resets the cycles of the whole device set through ResetAllCycles with "all".
    void MItResetZyklusClick() override;
};

}  // namespace quorix
