// The data module's value side: the request triggers, the value dispatch
// and its outputs (spreadsheet, text file, keyboard), and the keyboard hook
// that reports the request keys. Everything here runs on the main thread.

#include <stdexcept>

#include "engine/box/Box.h"
#include "engine/box/StationBoxKeys.h"
#include "engine/datamodule/DataModuleBoxHost.h"
#include "engine/datamodule/DataModuleExcelHost.h"
#include "engine/datamodule/TD.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/dispatch/ValueDispatchTargets.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/outputs/TextFileOutput.h"
#include "foundation/DiagLog.h"
#include "platform/spreadsheet/Spreadsheet.h"
#include "platform/spreadsheet/SpreadsheetError.h"
#include "platform/vserial/VirtualPortFolder.h"

namespace quorix {

namespace {

// A data module made without a spreadsheet application: a value for the
// spreadsheet reports that none can be reached, as when the office is gone.
class NoSpreadsheetHost final : public SpreadsheetHost {
  public:
    // Every call throws, so no connection is ever returned; the spreadsheet output meets a
    // SpreadsheetError on each value it tries to write.
    SpreadsheetConnection connect() override {
        throw SpreadsheetError("no spreadsheet application is available");
    }
};

}  // namespace

tDataModuleExcelHost::tDataModuleExcelHost(TD& d) : d_(d) {}

// Builds a new snapshot on each call, so a setting or text changed in the data module reaches the
// spreadsheet output at its next call.
tExcelSettings tDataModuleExcelHost::ExcelSettings() const {
    tExcelSettings s;
    s.XlsGlobSlct = d_.XlsGlobSlct;
    s.XlsGlobVorlageSlct = d_.XlsGlobVorlageSlct;
    s.XlsGlobVorlage = d_.XlsGlobVorlage;
    s.XlsGlobFile = d_.XlsGlobFile;
    s.ExcelFormatNegativAngels = d_.Settings.ExcelFormatNegativAngels;
    s.ExcelDecSep = d_.ExcelDecSep;
    // The slice assignment copies only the tAdditionalItems base of Settings into the base of s;
    // the other fields of Settings are copied one by one.
    static_cast<tAdditionalItems&>(s) = d_.Settings;
    s.IncomeInspectPath = d_.Settings.IncomeInspectPath;
    s.IncomeInspectExt = d_.Settings.IncomeInspectExt;
    s.IncomeInspectSheet = d_.Settings.IncomeInspectSheet;
    s.DataFolder = d_.DataFolder();
    s.StrErrXls = d_.Texts.StrErrXls;
    s.StrErrXlsVorlage = d_.Texts.StrErrXlsVorlage;
    s.StrErrXlsDatei = d_.Texts.StrErrXlsDatei;
    s.StrXlsBusy = d_.Texts.StrXlsBusy;
    s.StrXlsNoAnswer = d_.Texts.StrXlsNoAnswer;
    s.StrXlsNoList = d_.Texts.StrXlsNoList;
    s.StrXlsNotNow = d_.Texts.StrXlsNotNow;
    s.StrBadBarcode = d_.Texts.StrBadBarcode;
    s.StrXlsReason = d_.Texts.StrXlsReason;
    s.StrXlsConnectError = d_.Texts.StrXlsConnectError;
    s.StrXlsNoTable = d_.Texts.StrXlsNoTable;
    s.StrXlsNoTemplate = d_.Texts.StrXlsNoTemplate;
    s.StrNotDeliveredRebuilt = d_.Texts.StrNotDeliveredRebuilt;
    s.StrXlsNoFreeCell = d_.Texts.StrXlsNoFreeCell;
    // Read at the time of the call, so a snapshot taken before a rebuild keeps the older
    // generation.
    s.Generation = d_.Generation();
    return s;
}

bool tDataModuleExcelHost::QuorixHasFocus() const {
    return d_.QuorixHasFocus;
}

void tDataModuleExcelHost::SetGeneralErrorTxt(std::string text) {
    d_.ErrorTxt = std::move(text);
}

// Goes to the same dispatch as TD::ReportCycleEnded, so a cycle ended by the spreadsheet output is
// handled like one the data module reports itself.
void tDataModuleExcelHost::CycleEnded(int devIdx, bool valueWritten) {
    d_.ReportCycleEnded(devIdx, valueWritten);
}

void tDataModuleExcelHost::ShowMessage(const std::string& text) {
    // A refused barcode has emptied its field: only the message tells the
    // operator why nothing opened.
    d_.ShowOperatorMessage(text);
}

// With boxPortFolder empty and com 5, the path is defaultVirtualPortFolder() joined with "COM5"; a
// configured folder takes its place.
std::string TD::BoxPortPath(int com) const {
    const std::filesystem::path folder =
        env_.boxPortFolder.empty() ? defaultVirtualPortFolder() : env_.boxPortFolder;
    return (folder / ("COM" + std::to_string(com))).string();
}

// The parts are made in the order they depend on each other: the hosts before the outputs that
// keep references to them, the three outputs and the boxes before tOutputTargets, the targets
// before the dispatch, and the dispatch before the triggers. Moving a step earlier would
// dereference a unique_ptr that is still empty.
void TD::setUpValueOutput() {
    SpreadsheetHost* spreadsheet = env_.spreadsheet;
    if (!spreadsheet) {
        // excel_ keeps a reference to this host, so ownSpreadsheet_ must live at least as long as
        // excel_.
        ownSpreadsheet_ = std::make_unique<NoSpreadsheetHost>();
        spreadsheet = ownSpreadsheet_.get();
    }
    boxHost_ = std::make_unique<tDataModuleBoxHost>(*this);
    boxes_ = std::make_unique<TBoxSet>(
        *boxHost_, *linkEnv_.Loop, *env_.clock,
        env_.boxPortFolder.empty() ? defaultVirtualPortFolder() : env_.boxPortFolder);
    excelHost_ = std::make_unique<tDataModuleExcelHost>(*this);
    excel_ =
        std::make_unique<tExcelOutput>(*spreadsheet, LstDevices, linkEnv_.Poster, *env_.clock, *excelHost_);
    excelTarget_ = std::make_unique<tExcelOutputTarget>(*excel_);
    textFile_ = std::make_unique<tTextFileOutput>(
        LstDevices, tTextFileOutputEnv{.Settings = Settings,
                                       .DeviceClock = *env_.clock,
                                       .Poster = linkEnv_.Poster,
                                       .DataFolder = env_.dataDir,
                                       .Format = nullptr,
                                       .Generation = [this] { return Generation(); },
                                       .Texts = &Texts});
    keyboardOut_ = std::make_unique<tKeyboardOutput>(
        LstDevices, tKeyboardOutputEnv{
                        *env_.keyboard, Settings, *this, *env_.clock, nullptr, env_.ownWindowActive, &Texts,
                        [this] { return !hook_ || hook_->WaitKeysReleased(kHeldRequestKeyWait); }});
    targets_ = std::make_unique<tOutputTargets>(*excelTarget_, *textFile_, *keyboardOut_, boxes_.get(),
                                                Settings, &Texts);
    dispatch_ = std::make_unique<tValueDispatch>(LstDevices, Settings, Flags, *targets_);
    triggers_ = std::make_unique<tRequestTriggers>(
        LstDevices, *dispatch_, *targets_,
        tRequestTriggerEnv{*env_.clock, linkEnv_.Poster, *this, [this] { return Generation(); }});
}

void TD::CreateBoxes(bool registerPorts) {
    // The box set works on its own copy of the station's box settings. The VirtualComActive flags
    // and BoxInfoVisible it may change are copied back below.
    boxes_->Settings = StationBoxes(Settings);
    const BoxSettings& b = boxes_->Settings;
    boxes_->BoxInfoVisible = BoxInfoVisible;
    boxes_->CreateBoxes(registerPorts);
    // A box whose port is present in hardware was switched off. A box whose
    // port could not be made is not shown as one other programs can open.
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Settings.VirtualComActive[k] = b.box[k].virtualComActive;
        const TBox* box = boxes_->Box(i);
        // A port counts as created only when the box exists and its port reports VSPortAxOk.
        VirtualComCreated[k] = box != nullptr && box->VSPortAxOk();
    }
    BoxInfoVisible = boxes_->BoxInfoVisible;
}

void TD::RegisterBoxPorts() {
    boxes_->RegisterPorts();
}

// False as soon as one box is active, has a COM number above 0 and got no port. For example,
// active with VirtualCom 7 and VirtualComCreated false gives false. Inactive boxes and boxes
// numbered 0 never count.
bool TD::BoxesSetUp() const {
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (Settings.VirtualComActive[k] && Settings.VirtualCom[k] > 0 && !VirtualComCreated[k]) return false;
    }
    return true;
}

void TD::DestroyBoxes(bool doShowInfo) {
    boxes_->DestroyBoxes(doShowInfo);
    // After this, BoxesSetUp returns false for every box that is still active and numbered, until
    // CreateBoxes runs again.
    VirtualComCreated.fill(false);
    BoxInfoVisible = boxes_->BoxInfoVisible;
}

void TD::BoxAnforderung(int boxIndex, int channel) {
    boxHost_->BoxAnforderung(boxIndex, channel);
}

void TD::wakeTriggered() {
    // A trigger only writes the gauges' mailboxes; their workers may be
    // waiting out an idle pause and take the action over at once when woken.
    for (int i = 0; i < LstDevices.Count(); ++i)
        if (LstDevices.At(i).NextAction.load() != daNone) Workers().Wake(i);
}

// The trigger's result is returned as it is. The wake runs whether or not this scan triggered, and
// it wakes every device with a pending action.
bool TD::ScanNewMwStr(int deviceIndex) {
    const bool triggered = triggers_->ScanNewMwStr(deviceIndex);
    wakeTriggered();
    return triggered;
}

bool TD::KeyboardAnforderung(std::uint16_t virtualKey) {
    const bool triggered = triggers_->KeyboardAnforderung(virtualKey);
    wakeTriggered();
    return triggered;
}

int TD::SendNewMw(int deviceIndex) {
    return dispatch_->SendNewMw(deviceIndex);
}

int TD::SkipValue(int deviceIndex) {
    return dispatch_->Skip(deviceIndex);
}

void TD::SetCycleEndedHandler(std::function<void(int, bool)> handler) {
    dispatch_->SetCycleEnded(std::move(handler));
}

void TD::ReportCycleEnded(int deviceIndex, bool valueWritten) {
    dispatch_->CycleEnded(deviceIndex, valueWritten);
}

void TD::ClearLastMw(int deviceIndex) {
    dispatch_->ClearLastMw(deviceIndex);
}

// Only the devices the dispatch lists as last written to the spreadsheet have their value removed.
void TD::DelLastExcelMw() {
    excel_->DelLastExcelMw(dispatch_->LstLastExcelDevices());
}

void TD::CleanKeybdOrder() {
    keyboardOut_->CleanKeybdOrder();
}

void TD::InstallZorvHook() {
    // Made here rather than with the data module: NOHOOK is known only once
    // the command line has been applied.
    if (!hook_) {
        // The binding is made once and kept across uninstalls. Its NoHook flag is therefore the
        // one set on the first install, and a later change of Flags.NoHook does not reach it.
        hook_ = env_.hookLoader
                    ? std::make_unique<tHookBinding>(env_.programDir, linkEnv_.Poster, Flags.NoHook,
                                                     env_.hookLoader)
                    : std::make_unique<tHookBinding>(env_.programDir, linkEnv_.Poster, Flags.NoHook);
    }
    hook_->InstallZorvHook();
    // Refreshed on every install, so a hook that failed before may now report success. Request
    // keys are handed over only while it reports success.
    ZorvFxHookOk = hook_->ZorvFxHookOk();
    if (ZorvFxHookOk) hook_->ActivateZorvHookTasten(LstDevices);
}

void TD::UnInstallZorvHook() {
    // Only the hook is removed; hook_ stays, so the key-release wait used by the keyboard output
    // still goes through this binding.
    if (hook_) hook_->UnInstallZorvHook();
    ZorvFxHookOk = false;
}

// Does nothing before the first InstallZorvHook, and nothing while the hook is not working. The
// keys come from the current LstDevices, so it is called again after each rebuild.
void TD::ActivateZorvHookTasten() {
    if (hook_ && hook_->ZorvFxHookOk()) hook_->ActivateZorvHookTasten(LstDevices);
}

}  // namespace quorix
