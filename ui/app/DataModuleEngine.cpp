#include "ui/app/DataModuleEngine.h"

#include <QApplication>
#include <QWidget>

#include "engine/device/Device.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/ExcelOutput.h"
#include "foundation/DiagLog.h"
#include "foundation/PathResolver.h"
#include "links/ant/AntDevice.h"
#include "links/common/ThreadsSuspended.h"
#include "links/fm2/FM2Device.h"

namespace quorix {

namespace {

// A window of the program has the keys now: values for the keyboard must
// not be typed in. Not only a dialog or message box, whose end key would
// press its button: in the device list Enter opens the selected gauge's
// settings and the arrows move the selection, in the main window a value
// would land in the barcode field. With another program's window active the
// keys go there, even while a window of ours waits behind it.
bool OwnWindowActive() {
    return QApplication::activeWindow() != nullptr;
}

tDataModuleEnv WithOwnWindows(tDataModuleEnv env) {
    if (!env.ownWindowActive) env.ownWindowActive = OwnWindowActive;
    return env;
}

}  // namespace

// The window reads the data module's results by the names it knows them by.
static_assert(kSendDelivered == kMwDelivered && kSendCycleFinished == kMwCycleEnded &&
              kSendBookIdFailed == kMwBookIdFailed && kSendSwitchOff == kMwSwitchOff &&
              kSendNotDelivered == kMwNotDelivered && kSendQueued == kMwQueued && kMwQueued == kXlsQueued &&
              kSendCycleFinishedNotWritten == kMwCycleEndedNotWritten &&
              kMwCycleEndedNotWritten == kXlsCycleEndedNotWritten && kMwCycleEnded == kXlsCycleEnded);

DataModuleEngine::DataModuleEngine(tDataModuleEnv env)
    : d_(std::make_unique<TD>(WithOwnWindows(std::move(env)))) {}

DataModuleEngine::~DataModuleEngine() = default;

void DataModuleEngine::ApplySwitches(const CommandLineSwitches& s) {
    // Before any worker runs: the workers read the flags without a lock.
    tCommandLineFlags& f = d_->Flags;
    f.DemoMode = s.DemoMode;
    f.Service = s.Service;
    f.Test = s.Test;
    f.IncomeInspect = s.IncomeInspect;
    f.NoId = s.NoId;
    f.Hk61 = s.Hk61;
    f.NoSrch = s.NoSrch;
    f.NoHook = s.NoHook;
    f.EverPairing = s.EverPairing;
}

void DataModuleEngine::GetDevicesForInit() {
    // Switch I: only the wired gauges are opened once, so that their ports
    // are set up; no radio link is touched.
    d_->GetDevices(true, true, false, false, false, false, false);
}

void DataModuleEngine::StartAllDevices(bool withThread, bool rfAutoStart) {
    d_->StartAllDevices(withThread, rfAutoStart);
}

void DataModuleEngine::EndSession() {
    // Workers stop, ports close and the running station is kept in the
    // temporary station file for the next start.
    d_->UnInstallZorvHook();
    d_->ClearDevices();
}

void DataModuleEngine::SetThreadsSuspended(bool on) {
    ThreadsSuspended.store(on);
}

void DataModuleEngine::SetSpreadsheetRoad(tSpreadsheetRoad* road) {
    if (road)
        d_->ExcelOutput().SetRoad(*road);
    else
        d_->ExcelOutput().SetOwnRoad();
}

void DataModuleEngine::LoadExcelTable(const std::string& barcode) {
    d_->ExcelOutput().LoadExcelTable(barcode);
}

std::string DataModuleEngine::IncomeInspectFolder() const {
    // Settings written on another system may spell the folder with
    // backslashes or in another case.
    const std::string& path = d_->Settings.IncomeInspectPath;
    if (path.empty()) return {};
    const auto resolved = PathResolver::resolve(d_->DataFolder(), path);
    return resolved ? withTrailingSlash(*resolved) : std::string();
}

SignalSounds DataModuleEngine::Sounds() const {
    const tProgramSettings& s = d_->Settings;
    return {s.SignalTonMw, s.SignalTonMwWav, s.SignalTonEnd, s.SignalTonEndWav};
}

RadioOverview DataModuleEngine::Radio() const {
    RadioOverview r;
    r.allReached = true;
    const std::uint64_t now = d_->DeviceClock().nowMs();
    for (int i = 0; i < d_->LstDevices.Count(); ++i) {
        const tDevice& dev = d_->LstDevices.At(i);
        if (dev.InterfaceType_ == itANT_ && dev.AntDevice_ != nullptr && dev.IsOpen.load()) {
            r.anyRadio = true;
            // A gauge counts as reached until its link has used up its tries
            // without a delivered transfer (an open starts with them used up,
            // so the symbol blinks until the gauge first answers).
            const bool connected = dev.AntDevice_->IsConnected.load();
            const int tries = dev.FunkConnectionTry.load();
            if (!connected && tries >= 3) r.allReached = false;
            if (!connected && tries == 3) r.trying = true;
        } else if (dev.InterfaceType_ == itFM2 && dev.FM2Device != nullptr) {
            r.anyRadio = true;
            // An FM2 sender counts as reached while its last value is
            // younger than its request timeout.
            const std::uint64_t timeoutMs = static_cast<std::uint64_t>(dev.RequestTimeout) * 1000u;
            if (dev.FM2Device->LastValTick + timeoutMs < now) r.allReached = false;
        }
    }
    if (!r.anyRadio) r.allReached = false;
    return r;
}

void DataModuleEngine::HandleAntMessage(int device, int event) {
    // The window's guards have checked the number against the current set.
    d_->Radio().HandleAntMessage(d_->LstDevices.At(device), event);
}

void DataModuleEngine::HandleFM2Message(int device, int event, std::string_view payload) {
    d_->Radio().HandleFM2Message(d_->LstDevices.At(device), event, payload);
}

void DataModuleEngine::HandleSteuteMessage(int stateByte, int address) {
    d_->Radio().HandleSteuteMessage(stateByte, address);
}

void DataModuleDeviceList::GetDevices() {
    if (!DExists()) return;
    D().GetDevices(true, true, true, true, true, true, true);
}

void DataModuleDeviceList::ClearDevices(bool /*closing*/) {
    if (DExists()) D().ClearDevices();
}

void DataModuleDeviceList::MItResetZyklusClick() {
    if (DExists()) ResetAllCycles(D().LstDevices, "all");
}

}  // namespace quorix
