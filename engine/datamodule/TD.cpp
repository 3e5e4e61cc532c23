/*
 * Sets up and tears down the single data module that owns the device list, the link and work
 * environments, the device worker threads, the radio events and the program settings. The
 * constructor fills missing environment pieces with process defaults and registers itself as the
 * one instance that D() returns. It then reads the device parameters, the install settings and the
 * program INI, and builds the device engine last. destroy() takes these parts down in an order
 * that keeps every thread away from what it frees. Device changes go through ChangeHeld, which
 * stops the device's worker, optionally closes its port, applies the change and then restores what
 * was running, while settings pass through the program INI with a read-only mode that never
 * writes.
 */
#include "engine/datamodule/TD.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/catalogue/AsciiTextCompare.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/settings/DataFolderTemplates.h"
#include "engine/datamodule/DataModuleBoxHost.h"
#include "engine/datamodule/DataModuleExcelHost.h"
#include "engine/datamodule/DataModuleRadioHost.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/cycle/RequestSender.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/settings/TimeText.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/dispatch/ValueDispatchTargets.h"
#include "engine/cycle/WorkCycle.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/MoveFile.h"
#include "foundation/PathResolver.h"
#include "foundation/PgIniFile.h"
#include "foundation/ProgramFolders.h"
#include "links/steute/SteuteReceiver.h"
#include "links/common/ThreadsSuspended.h"
#include "platform/spreadsheet/Spreadsheet.h"

namespace quorix {

namespace {

// Holds the one live data module. The constructor claims it with a compare-exchange and the
// destructor releases it only if it still names that object, so D() and DExists() can read it from
// any thread.
std::atomic<TD*> gInstance{nullptr};

// Messages of a data module made without a window go nowhere.
class DroppingPoster final : public MessagePoster {
  public:
    void post(WindowMessage) override {}
};

// Fills only the pieces the caller left empty, so a host or test can inject its own clock,
// keyboard, ANT sticks or worker pass. The blue-DAT library file is derived from the program
// folder only when a folder is known and no file was given.
tDataModuleEnv WithDefaults(tDataModuleEnv env) {
    if (!env.clock) env.clock = &systemClock();
    if (!env.keyboard) env.keyboard = &keyboardEmulation();
    if (!env.antSticks) env.antSticks = &AntUSBSticks;
    if (!env.pass) env.pass = DeviceWorkerPass;
    if (env.blueDatLibraryFile.empty() && !env.programDir.empty())
        env.blueDatLibraryFile = BlueDatLibrary::defaultFile(env.programDir);
    return env;
}

}  // namespace

// Builds the environment from the running process: folders, INI names, time separator and version.
// Keyboard, sticks and pass stay empty here and are filled by WithDefaults when the module is
// made.
tDataModuleEnv tDataModuleEnv::FromProcess() {
    tDataModuleEnv env;
    env.clock = &systemClock();
    env.programDir = GetProgramDir();
    env.dataDir = GetUserDir();
    env.exeBaseName = Folders().ExeBaseName;
    env.iniName = GetUserIniName();
    env.olderIniName = Folders().IniName;
    env.timeSeparator = formatSettings().timeSeparator;
    GetExeVersion(env.version);
    return env;
}

// Member initialisers run in declaration order, so env_ is complete before the poster, loop and
// link environment use it. A missing poster or loop is replaced by one this object owns, and
// linkEnv_ refers to whichever one is in use.
TD::TD(tDataModuleEnv env)
    : env_(WithDefaults(std::move(env))),
      ownPoster_(env_.poster ? nullptr : std::make_unique<DroppingPoster>()),
      ownLoop_(env_.loop ? nullptr : std::make_unique<HeadlessMainLoop>(*env_.clock)),
      linkEnv_{
          env_.poster ? *env_.poster : *ownPoster_, *env_.clock, env_.loop ? env_.loop : ownLoop_.get(), {}},
      ctrlTimer_(LstDevices, gate_, *linkEnv_.Loop, *env_.clock) {
    // Translator, help opener and parts are each either borrowed from the environment or owned
    // here. The raw pointer is what the rest of the code uses, so a borrowed object must outlive
    // this module.
    if (env_.translator) {
        translator_ = env_.translator;
    } else {
        ownTranslator_ = std::make_unique<tIdentityTranslator>();
        translator_ = ownTranslator_.get();
    }
    if (env_.helpOpener) {
        helpOpener_ = env_.helpOpener;
    } else {
        ownHelpOpener_ = std::make_unique<tXdgHelpOpener>();
        helpOpener_ = ownHelpOpener_.get();
    }
    if (env_.parts) {
        parts_ = env_.parts;
    } else {
        ownParts_ = std::make_unique<tDataModuleParts>();
        parts_ = ownParts_.get();
    }
    // The code word takes its strength from the environment before the INI is read. The fallback
    // paths in LoadFromIni and loadFromIniReadOnly set the same strength on their fresh defaults.
    Settings.CodeWord = tCodeWord(env_.codeWordStrength);

    // If another module is already registered, the exchange fails and construction throws before
    // anything is read or started.
    TD* expected = nullptr;
    if (!gInstance.compare_exchange_strong(expected, this))
        throw std::logic_error("a second data module was made while one exists");

    try {
        // Device parameters and install settings are read before the INI settings, and the texts
        // are translated after them. The device engine is built last because workEnv_ takes flags
        // and texts that these steps fill.
        ThreadsSuspended.store(false);
        catalogue_ = &tDeviceCatalogue::BuiltIn();
        LstDeviceParsReadFromIni();
        Install = tInstallSettings::Read(env_.programDir);
        LoadFromIni();
        Translate();
        VirtualComCreated.fill(false);
        ExeVersion = env_.version;
        ExeVersionStr = MakeExeVersionStr(ExeVersion);
        setUpDeviceEngine();
    } catch (...) {
        // No destructor runs for a half-made object: D() must not point to it.
        gInstance.store(nullptr);
        throw;
    }
}

// destroy() runs while the instance is still registered, so D() still answers during teardown. The
// exchange then clears gInstance only if it still names this object.
TD::~TD() {
    destroy();
    TD* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
}

void TD::destroy() noexcept {
    // The steps in the order that keeps every thread away from what is freed
    // after it: device workers first, then the receivers' threads, which
    // feed the links, then the boxes.
    int step = 0;
    // step records how far the teardown got, so a throw is logged as "Err 0", "Err 1" or "Err 2"
    // and the remaining steps are skipped. Nothing escapes the noexcept function.
    try {
        UnInstallZorvHook();
        ClearDevices();
        workers_.reset();
        step = 1;
        // No device worker queues blue-DAT requests any more; the binding's
        // own worker and the library's callbacks end here.
        ebFreeLibrary();
        steuteReceiver_.reset();
        // Sticks this data module made call into its radio events.
        if (CreatedAntUsbStickCount > 0) FreeAllAntUsbSticks_();
        radio_->Detach();
        parts_->FreeReceivers();
        step = 2;
        // Boxes go last, after every thread that could feed them has ended. The parts object
        // destroys its own boxes as well.
        if (boxes_) DestroyBoxes(false);
        parts_->DestroyBoxes(false);
    } catch (...) {
        FrmDiag().AddLog("Err " + std::to_string(step));
    }
}

// Builds the engine in dependency order: the gate on the list, the link environment's generation
// and stop hook, the work environment, the request sender and parameter exchange bound to it, the
// radio events, the workers, start/stop, and finally the values copied from the settings and the
// value output.
void TD::setUpDeviceEngine() {
    LstDevices.SetGate(gate_);
    // A message stamped 0 counts as unstamped (always current): the first
    // set has a generation of its own, so that its messages are told apart
    // once it has been cleared.
    linkEnv_.Generation = 1;
    // A link that closes ends the gauge's request timer the cycle's way.
    linkEnv_.StopTimer = [](tDevice& device) { StopTimer(device); };
    workEnv_ = std::make_unique<tDeviceWorkEnv>(tDeviceWorkEnv{.Link = linkEnv_,
                                                               .Context = *this,
                                                               .DemoMode = false,
                                                               .NoId = Flags.NoId,
                                                               .MasterCodeWord = Install.MasterCodeWord,
                                                               .StrErrGeraetOff = Texts.StrErrGeraetOff,
                                                               .StrErrMaxMin = Texts.StrErrMaxMin,
                                                               .DevicePars = &DevicePars,
                                                               .SendSingleRequest = {},
                                                               .DeviceParamsAnswer = {}});
    workEnv_->Gate = &gate_;
    // The start of a lock step is passed on to the control timer through Demand.
    workEnv_->LockStepStarted = [this] { ctrlTimer_.Demand(); };
    BindRequestSender(*workEnv_);
    paramsExchange_.Bind(*workEnv_);
    radioHost_ = std::make_unique<tDataModuleRadioHost>(*this);
    radio_ = std::make_unique<tRadioEvents>(linkEnv_.Poster, *env_.clock, *linkEnv_.Loop, *radioHost_, *this);
    // A device counts as ANT-selected only if it has an ANT device whose OpenSelected is set. Both
    // the workers and start/stop get this same test.
    const auto antSelected = [](const tDevice& d) {
        return d.AntDevice_ != nullptr && d.AntDevice_->OpenSelected;
    };
    workers_ = std::make_unique<tDeviceWorkers>(
        LstDevices, gate_, *linkEnv_.Loop,
        [this](tDevice& device, int devIdx) { return env_.pass(device, devIdx, *workEnv_); }, antSelected);
    startStop_ =
        std::make_unique<tDeviceStartStop>(LstDevices, *workers_, linkEnv_, *linkEnv_.Loop, antSelected);
    refreshDeviceEnv();
    setUpValueOutput();
}

// Copies texts, flags and ANT choices from the current settings into the link and work
// environments. Call it again after settings, flags or texts change, so that the environments see
// the new values.
void TD::refreshDeviceEnv() {
    linkEnv_.StrErrPortNotOpen = Texts.StrErrPortNotOpen;
    linkEnv_.StrErrSenderOff = Texts.StrErrSenderOff;
    linkEnv_.Hk61 = Flags.Hk61;
    linkEnv_.AntGlobSlct = Settings.ANT_GlobSlct;
    linkEnv_.AntGlobFreqChannelIdx = Settings.ANT_GlobFreqChannelIdx;
    workEnv_->NoId = Flags.NoId;
    workEnv_->DemoMode = Flags.DemoMode;
    workEnv_->StrErrGeraetOff = Texts.StrErrGeraetOff;
    workEnv_->StrErrMaxMin = Texts.StrErrMaxMin;
    radioHost_->Refresh();
}

// While a RadioPause lives, radio events are detached. Its destructor attaches them again to the
// device list with the generation that is current at that moment.
TD::RadioPause::RadioPause(TD& d) : d_(d) {
    d_.radio_->Detach();
}

TD::RadioPause::~RadioPause() {
    d_.radio_->Attach(d_.LstDevices, d_.Generation());
}

// rfAutoStart is ignored; starting depends on the current Messplatz and on RfOpenSelected.
void TD::StartAllDevices(bool withThread, bool /*rfAutoStart*/) {
    startStop_->StartAllDevices(Messplatz(), withThread, RfOpenSelected);
}

// Returns false for an index out of range or when the worker does not stop. Otherwise the change
// runs with the worker stopped, and with the port closed if closePort was set and the port was
// open. Afterwards the port is reopened and the worker restarted if it had been running.
bool TD::ChangeHeld(int deviceIndex, bool closePort, const std::function<void(tDevice&)>& change) {
    if (deviceIndex < 0 || deviceIndex >= LstDevices.Count()) return false;
    tDevice& dev = LstDevices.At(deviceIndex);
    // A worker that an earlier hold told to end but that did not end in
    // time was measuring: it is waited for now and comes back afterwards
    // (unless every worker is stopped, as in a suspend). So does one whose
    // end a change still waits for to start it again.
    const bool running =
        dev.ThreadRunning.load() ||
        (Workers().ThreadsRunning() && (Workers().HasWorker(dev) || Workers().ChangeWaiting(dev)));
    if (!StopThread(deviceIndex)) return false;
    const bool open = closePort && dev.IsOpen.load();
    if (open) DeviceClose(dev, false, LinkEnv());
    change(dev);
    if (open) DeviceOpen(dev, Messplatz(), false, LinkEnv());
    if (running) StartThread(deviceIndex);
    return true;
}

// A change that cannot be made now is queued to run when the device's worker ends, and false
// reports that it was deferred. An index out of range returns false without queuing anything.
bool TD::ChangeHeldOrLater(int deviceIndex, std::function<void(tDevice&)> change) {
    if (ChangeHeld(deviceIndex, false, change)) return true;
    if (deviceIndex < 0 || deviceIndex >= LstDevices.Count()) return false;
    Workers().WhenEnded(LstDevices.At(deviceIndex), std::move(change));
    return false;
}

bool TD::ChangeWaiting(int deviceIndex) {
    return deviceIndex >= 0 && deviceIndex < LstDevices.Count() &&
           Workers().ChangeWaiting(LstDevices.At(deviceIndex));
}

// A description change closes and reopens the port around it. The cable identifier is copied only
// if a description was found for the index.
bool TD::ChangeDescription(int deviceIndex, int descrIndex) {
    return ChangeHeld(deviceIndex, true, [&](tDevice& dev) {
        dev.SetDescription(Catalogue(), descrIndex);
        if (dev.DeviceDescr != nullptr) dev.DeviceDescription = dev.DeviceDescr->Data.KabelKennung;
    });
}

void TD::StopAllDevices(bool withThread) {
    startStop_->StopAllDevices(withThread);
}

void TD::ResetAllDevices() {
    startStop_->ResetAllDevices(Messplatz(), Settings.ResetWait, RfOpenSelected);
}

// True only when RfOpenSelected is set and at least one ANT link has OpenSelected.
bool TD::OneAntOpenSelected() const {
    if (!RfOpenSelected) return false;
    for (const auto& link : LstANTDevices_)
        if (link->OpenSelected) return true;
    return false;
}

tSettingsPlace TD::settingsPlace() const {
    tSettingsPlace place;
    place.programDir = env_.programDir;
    place.dataDir = env_.dataDir;
    place.dataDatDir = dataDatDir_;
    place.exeBaseName = env_.exeBaseName;
    place.now = env_.clock->localNow();
    place.defaultCodeWord = Install.DefaultCodeWord;
    return place;
}

void TD::LoadFromIni() {
    if (env_.readOnly) {
        loadFromIniReadOnly();
        return;
    }
    std::error_code ec;
    // An older INI is moved to the new name only if the new file does not exist, the older name is
    // set and differs from it, and it is a regular file. If the move fails it is logged, and
    // reading still uses the new name.
    if (!std::filesystem::exists(env_.iniName, ec) && !env_.olderIniName.empty() &&
        env_.olderIniName != env_.iniName && std::filesystem::is_regular_file(env_.olderIniName, ec)) {
        if (!moveFileNoReplace(env_.olderIniName, env_.iniName))
            FrmDiag().AddLog("Program INI not moved: " + env_.olderIniName + " -> " + env_.iniName);
    }
    // The DAT folder is set up before the settings are read because settingsPlace() includes
    // dataDatDir_.
    dataDatDir_ = EnsureDataDatFolder(env_.dataDir);
    CopyTemplatesToDataFolder(env_.programDir, env_.dataDir, env_.productName);

    const tSettingsPlace place = settingsPlace();
    try {
        tPgIniFile ini(env_.iniName);
        LoadProgramSettings(&ini, place, Settings);
        ini.FlushBuffer();
    } catch (const IniReadError& e) {
        // The file is there but cannot be read: run on the defaults and
        // leave the file untouched for the operator to look at.
        FrmDiag().AddLog(std::string("Program INI not readable, defaults used: ") + e.what());
        tProgramSettings defaults;
        defaults.CodeWord = tCodeWord(env_.codeWordStrength);
        LoadProgramSettings(nullptr, place, defaults);
        Settings = std::move(defaults);
    }
    // The atomic messplatz_ is kept equal to Settings.Messplatz here and in SetMessplatz.
    // SaveToIni copies Messplatz() back into Settings before writing.
    messplatz_.store(Settings.Messplatz, std::memory_order_relaxed);
    applyKeyboardSettings();
    sayFellBack();
}

// Each setting whose folder was missing is logged in English. The operator gets one translated
// message listing the stored and the used value of each such setting, shown only when a
// message-box host is set.
void TD::sayFellBack() {
    if (Settings.FellBack.empty()) return;
    const auto tr = [this](std::string_view source) { return translator_->Translate(source, "_"); };
    std::string text;
    for (const tProgramSettings::tFellBack& f : Settings.FellBack) {
        FrmDiag().AddLog("Program INI: " + f.key + " " + f.stored + " not reachable (folder missing), " +
                         f.used + " used in this run, the setting kept");
        text += tr("~Nicht erreichbar (Ordner fehlt):") + "\n" + f.stored + "\n" +
                tr("~In diesem Programmlauf gilt:") + "\n" + f.used + "\n";
    }
    if (env_.messageBoxes != nullptr)
        env_.messageBoxes->ShowMsgDlg(text + tr("~Die Einstellung bleibt für den nächsten Start erhalten."));
}

void TD::loadFromIniReadOnly() {
    // The settings come from the program INI, else from the older one that a
    // normal start would move in, else the defaults; nothing is moved,
    // copied or written, and a missing file is not made.
    dataDatDir_ = PathResolver::resolve(env_.dataDir, "DAT").value_or(env_.dataDir + "DAT") + "/";
    std::error_code ec;
    std::string name;
    if (std::filesystem::is_regular_file(env_.iniName, ec))
        name = env_.iniName;
    else if (!env_.olderIniName.empty() && std::filesystem::is_regular_file(env_.olderIniName, ec))
        name = env_.olderIniName;
    const tSettingsPlace place = settingsPlace();
    tProgramSettings settings;
    settings.CodeWord = tCodeWord(env_.codeWordStrength);
    try {
        if (name.empty()) {
            LoadProgramSettings(nullptr, place, settings);
        } else {
            tPgIniFile ini(name);
            LoadProgramSettings(&ini, place, settings);
            // Discarding keeps anything the loader touched in the file from being written.
            ini.DiscardChanges();
        }
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("Program INI not readable, defaults used: ") + e.what());
        tProgramSettings defaults;
        defaults.CodeWord = tCodeWord(env_.codeWordStrength);
        LoadProgramSettings(nullptr, place, defaults);
        settings = std::move(defaults);
    }
    // Settings is replaced only once a complete set is ready, whether it was read or built from
    // defaults.
    Settings = std::move(settings);
    messplatz_.store(Settings.Messplatz, std::memory_order_relaxed);
    applyKeyboardSettings();
    sayFellBack();
}

// Returns false without writing in read-only mode. When the flush fails, the failure is reported
// with the English reason for the log and the translated one for the screen.
bool TD::SaveToIni() {
    if (env_.readOnly) return false;
    Settings.Messplatz = Messplatz();
    try {
        tPgIniFile ini(env_.iniName);
        SaveProgramSettings(ini, settingsPlace(), Settings);
        // The keyboard settings take effect even if the flush below then fails.
        applyKeyboardSettings();
        if (ini.FlushBuffer()) return true;
        // The previous file stays whole; nothing more is tried when the
        // object goes.
        const std::string why = ini.LastError();
        const std::string shownWhy = Texts.FileFailureText(ini.LastFailure());
        ini.DiscardChanges();
        reportSaveFailure(env_.iniName, why, false, shownWhy);
        return false;
    } catch (const IniReadError& e) {
        reportSaveFailure(env_.iniName, e.what(), false, Texts.FileFailureText(e.failure()));
        return false;
    }
}

namespace {
constexpr const char* kPartNumberIdxs = "PartNumberIdxs";
}

// Reads from the PartNumberIdxs section keyed by device type. A missing key or an unreadable INI
// gives 0, and the changes are discarded, so reading never writes.
int TD::ReadPartNumberIdx(const std::string& deviceType) {
    try {
        TNewIniFile ini(env_.iniName);
        const int index = ini.ReadInteger(kPartNumberIdxs, deviceType, 0);
        ini.DiscardChanges();
        return index;
    } catch (const IniReadError& e) {
        FrmDiag().AddLog("Program INI not readable, the first part number is proposed for " + deviceType +
                         ": " + e.what());
        return 0;
    }
}

// Returns false in read-only mode or when writing fails; a failure is reported the same way as in
// SaveToIni.
bool TD::WritePartNumberIdx(const std::string& deviceType, int index) {
    if (env_.readOnly) return false;
    try {
        TNewIniFile ini(env_.iniName);
        ini.WriteInteger(kPartNumberIdxs, deviceType, index);
        if (ini.FlushBuffer()) return true;
        // The log keeps the English reason, the operator reads it in the
        // screen's language.
        const std::string why = ini.LastError();
        const std::string shownWhy = Texts.FileFailureText(ini.LastFailure());
        ini.DiscardChanges();
        reportSaveFailure(env_.iniName, why, false, shownWhy);
        return false;
    } catch (const IniReadError& e) {
        reportSaveFailure(env_.iniName, e.what(), false, Texts.FileFailureText(e.failure()));
        return false;
    }
}

void TD::applyKeyboardSettings() {
    env_.keyboard->KeyDelay.store(Settings.KeyCodeWait);
    env_.keyboard->UseSendInput.store(Settings.UseSendKey);
}

void TD::Translate() {
    Texts.Translate(*translator_);
}

void TD::LstDeviceParsReadFromIni() {
    DevicePars.ReadFromIni(tDevicePars::FileName(env_.programDir));
}

// When no page exists for the context, the miss is logged and the operator is told which page was
// wanted, and the result is false. Otherwise the result is whatever the help opener returns.
bool TD::ShowHelp(std::uint32_t hidd) {
    const std::string page = HelpPagePath(env_.programDir, translator_->LanguageName(), hidd);
    if (page.empty()) {
        FrmDiag().AddLog("No help page for context " + std::to_string(hidd));
        // The "?" was pressed for something: the operator learns it is not there.
        ShowOperatorMessage(NotOpenedText(*translator_,
                                          HelpPageWanted(env_.programDir, translator_->LanguageName(), hidd),
                                          tNotOpened::FileMissing));
        return false;
    }
    return helpOpener_->OpenPage(page);
}

std::string TD::TicksToTimeString(std::uint32_t ticks) const {
    return quorix::TicksToTimeString(ticks, env_.timeSeparator);
}

std::uint32_t TD::TimeStringToTicks(std::string_view timeText) const {
    return quorix::TimeStringToTicks(timeText);
}

// Stays false when no system info is set. It becomes true only if some listed service compares
// equal to the given name under AsciiCompareText.
void TD::DetectIfMdmServiceRunning() {
    MdmServiceRunning = false;
    if (!env_.systemInfo) return;
    std::vector<std::string> services;
    env_.systemInfo->GetServiceList(services);
    MdmServiceRunning = std::any_of(services.begin(), services.end(), [](const std::string& s) {
        return AsciiCompareText(s, "MDM Service/MDM Service") == 0;
    });
}

// Either the install's master code word or the user's code word opens the lock.
bool TD::CodeWordOpensLock(std::string_view entry) const {
    return Install.IsMasterCodeWord(entry) || Settings.CodeWord.Matches(entry);
}

// Out-of-range values are clamped to kMinMessplatz..kMaxMessplatz before being stored in both
// Settings and the atomic copy.
void TD::SetMessplatz(int value) {
    Settings.Messplatz = std::clamp(value, kMinMessplatz, kMaxMessplatz);
    messplatz_.store(Settings.Messplatz, std::memory_order_relaxed);
}

// Throws logic_error when no module is registered: before construction, after destruction, or
// after a constructor that threw.
TD& D() {
    TD* d = gInstance.load();
    if (!d) throw std::logic_error("the data module does not exist");
    return *d;
}

bool DExists() {
    return gInstance.load() != nullptr;
}

}  // namespace quorix
