#pragma once

// The data module: the program settings, the installation's device-type
// lists, the translated texts, the command-line flags and the version text,
// and the hub through which every other unit of the engine reaches them.
// There is one instance at a time; the main window makes it and frees it,
// and every unit reaches it through D().
//
// Threads: the settings are read at creation and changed on the main
// thread. Device workers read only the station number (kept atomically),
// the flags (set before any worker starts) and the device-type lists (read
// once at creation).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/box/BoxSet.h"
#include "engine/catalogue/DeviceCatalogue.h"
#include "engine/catalogue/DeviceParsIni.h"
#include "engine/cycle/ControlTimer.h"
#include "engine/datamodule/DataModuleParts.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceList.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/ComPortList.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/dispatch/HookBinding.h"
#include "engine/params/DeviceParamsExchange.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/radio/RadioEvents.h"
#include "engine/settings/CommandLineFlags.h"
#include "engine/settings/HelpOpener.h"
#include "engine/settings/InstallSettings.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/TranslatedTexts.h"
#include "engine/settings/Translator.h"
#include "engine/workers/DeviceStartStop.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/Clock.h"
#include "foundation/ExeVersion.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/MainLoop.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessagePoster.h"
#include "foundation/SystemInfo.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBSticks.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "links/fm2/FM2Device.h"
#include "links/fm2/FM2Transceiver.h"
#include "links/ftdi/FtDeviceList.h"
#include "links/steute/SteuteDevice.h"
#include "platform/serial/SerialDevicesPresent.h"

namespace quorix {

class SpreadsheetHost;

// What the data module is made from. Pointers are not owned and must
// outlive the data module; a null one is replaced by the built-in default
// (identity translator, xdg-open help, do-nothing parts, no services, the
// process-wide keyboard emulation).
struct tDataModuleEnv {
    const Clock* clock = nullptr;  // default: the system clock
    std::string programDir;        // ends with "/"
    std::string dataDir;           // ends with "/"
    std::string exeBaseName;
    std::string iniName;       // the program INI in the data folder
    std::string olderIniName;  // the program INI of the older folder, moved in when the other is missing
    std::string productName = "Quorix";
    char timeSeparator = ':';
    rExeVersion version;
    tCodeWordStrength codeWordStrength = tCodeWordStrength::Interactive();
    const tTranslator* translator = nullptr;
    tHelpOpener* helpOpener = nullptr;
    const SystemInfo* systemInfo = nullptr;
    // The sysfs tree the USB identity of a serial adapter is read from (the
    // steute receiver is looked for only on adapters of its identity).
    std::string sysfsRoot = "/sys";
    tDataModuleParts* parts = nullptr;
    KeyboardEmulation* keyboard = nullptr;  // gets the key pause and method
    // Where the device links post their messages, and the main thread's
    // loop (pumped while workers stop, timers of the lock-step). Defaults:
    // a poster that drops, a headless loop of the data module's own.
    MessagePoster* poster = nullptr;
    MainLoop* loop = nullptr;
    // One pass of a device's work cycle on its worker and how long the
    // worker may sleep after it (a plain true: idle, false: busy). Default:
    // the work cycle (DeviceWorkerPass).
    std::function<tPassWait(tDevice&, int devIdx, tDeviceWorkEnv&)> pass;
    // The FTDI bus the device set is built from; none: no FTDI devices.
    FtBus* ftBus = nullptr;
    // The COM numbers 1 and 2 where a port opens, and the Bluetooth serial
    // ports. Default: the COM map (PORTS.INI) and a trial open of each port.
    std::function<std::vector<int>()> openableCom12;
    std::function<std::vector<int>()> bluetoothPorts;
    // The serial devices present, which the COM settings and a Bluetooth
    // serial device's port are chosen from. Default: the machine's (/sys,
    // /dev).
    std::function<std::vector<tSerialDevicePresent>()> serialDevicesPresent;
    // The ANT sticks: the slots and what a new stick is made with. Without a
    // setup no stick is made (the ANT part of a rebuild is skipped).
    tAntUSBSticks* antSticks = nullptr;  // default: the program's slots
    std::function<tAntUSBStick::Setup()> antStickSetup;
    // The blue-DAT receiver library. Default: the one in the program folder;
    // a missing file leaves blue-DAT unavailable.
    std::filesystem::path blueDatLibraryFile;
    // The spreadsheet application values of the spreadsheet target go to.
    // Default: none (such a value reports that no spreadsheet is reachable).
    SpreadsheetHost* spreadsheet = nullptr;
    // Loads the keyboard hook library. Default: the real library.
    tHookLoader hookLoader;
    // Where the emulated boxes publish their ports. Default: the program's
    // virtual port folder.
    std::filesystem::path boxPortFolder;
    // Reads the settings and the station but writes nothing: no program INI,
    // no station file, no temporary station file, no templates into the data
    // folder (the program's run that only sets up the ports).
    bool readOnly = false;
    // True while a window of the program is active (the program has the
    // focus): values for the keyboard are not typed then. Default: never.
    std::function<bool()> ownWindowActive;
    // Where a failure the operator must see goes (a station file or the
    // program INI that could not be written). Default: none shown, only
    // logged (command-line modes).
    MessageBoxes* messageBoxes = nullptr;

    // The folders, version and time separator of the running program.
    static tDataModuleEnv FromProcess();
};

class tPgIniFile;
struct ComPortMapRefusal;
class tDataModuleBoxHost;
class tDataModuleExcelHost;
class tDataModuleRadioHost;
class tSteuteReceiver;
class tExcelOutput;
class tExcelOutputTarget;
class tKeyboardOutput;
class tOutputTargets;
class tRequestTriggers;
class tTextFileOutput;
class tValueDispatch;

class TD final : public tDeviceContext {
  public:
    // Makes the data module (reads DevicePars.INI and the program INI,
    // translates the texts, makes the version text) and registers it as the
    // one instance. Only one may exist at a time.
    explicit TD(tDataModuleEnv env);
    ~TD() override;
    TD(const TD&) = delete;
    TD& operator=(const TD&) = delete;

    // The program settings. LoadFromIni is called by the constructor.
    void LoadFromIni();
    // Writes every setting into the program INI, keeping its other keys.
    // The file is replaced atomically, so a failed save leaves the previous
    // file whole; false then (the failure is logged and shown).
    bool SaveToIni();
    // The part-number list entry remembered for a device type (program INI,
    // [PartNumberIdxs]); 0 when none is, and when the file is there but
    // cannot be read (logged).
    int ReadPartNumberIdx(const std::string& deviceType);
    // Remembers it. A file that cannot be read is not replaced (nor is one
    // that cannot be written left half): the write is skipped, logged and
    // shown like any failed save; false then.
    bool WritePartNumberIdx(const std::string& deviceType, int index);

    // Translates the texts again (after a language change).
    void Translate();
    // The translator the texts came from (for the help language).
    const tTranslator& Translator() const { return *translator_; }

    // Reads Devices/DevicePars.INI again (at creation).
    void LstDeviceParsReadFromIni();
    bool KeybdColRow(std::string_view deviceType) const override {
        return DevicePars.KeybdColRow(deviceType);
    }
    bool NoRequestInDeviceParsIni(std::string_view deviceType) const override {
        return DevicePars.NoRequest(deviceType);
    }
    bool StartStopInDeviceParsIni(std::string_view deviceType) const override {
        return DevicePars.StartStop(deviceType);
    }
    std::optional<std::uint32_t> AnswerWaitMs(std::string_view deviceType) const override {
        return DevicePars.AnswerWaitMs(deviceType);
    }
    std::int32_t PartNumberInDeviceParsIni(std::string_view description) const {
        return DevicePars.PartNumber(description);
    }
    std::string DeviceTypeInDeviceParsIni(std::int32_t teileNr) const {
        return DevicePars.DeviceTypeOfPartNumber(teileNr);
    }

    // Opens the help page of a context number; false when there is no page
    // (the operator is told) or no viewer could be started (the opener
    // tells).
    bool ShowHelp(std::uint32_t hidd);
    // What the operator is told when a file could not be written (the
    // station files, the program INI, PORTS.INI): the translated notice,
    // the file and the reason, one per line.
    std::string SaveFailureText(const std::string& path, const std::string& why) const;
    // The same for PORTS.INI: its reasons of our own in the operator's
    // language.
    std::string SaveFailureText(const std::string& path, const ComPortMapRefusal& why) const;
    // The same for a file that could not be read or written: the step and
    // the file in the operator's language, the system's error text as it is.
    std::string SaveFailureText(const std::string& path, const FileFailure& why) const;
    // Tells the operator a translated text in a message box, and logs it;
    // without message boxes (command-line modes) it is only logged.
    void ShowOperatorMessage(const std::string& text);

    // The program ends: the clear that follows keeps the running
    // configuration in the temporary station file as at every clear, but a
    // keep that fails cannot be made up for by a next build (the process
    // ends with it). It is logged as lost, no box is shown from inside the
    // end, and the operator's text waits in EndNotice() for the window that
    // can still show it (the operator's own close; at a signal or the
    // session's end nobody reads a box).
    void ProgramEnds() { programEnds_ = true; }
    // Empty while all was kept.
    const std::string& EndNotice() const { return endNotice_; }

    std::string TicksToTimeString(std::uint32_t ticks) const;
    std::uint32_t TimeStringToTicks(std::string_view timeText) const;

    // Sets MdmServiceRunning from the list of running services.
    void DetectIfMdmServiceRunning();

    // The settings lock: the entry opens it when it equals the user's code
    // word or the installation's master code word.
    bool CodeWordOpensLock(std::string_view entry) const;
    // The operator locks with a new code word.
    bool SetCodeWord(std::string_view plain) { return Settings.CodeWord.Set(plain); }

    // ---- The device set -------------------------------------------------

    // Rebuilds the device set from the hardware of the kinds asked for, the
    // station file and, after a clear, the temporary station file; switches
    // the lock-step timer on. Main thread.
    void GetDevices(bool com, bool ftd2, bool ant, bool qzv, bool fm2, bool blueDat, bool bthCom);
    // Stops the workers, saves the running configuration to the temporary
    // station file, closes and frees every device and link. Main thread.
    // Run during a build (in one of its waits) it saves nothing, and the
    // build adds nothing more to the cleared set.
    void ClearDevices();
    // Makes one new radio device, Bluetooth device or steute switch; false
    // (with the reason in LastCreateError) when the hardware is missing.
    bool CreateNewAntDevice();
    bool CreateNewFM2Device();
    bool CreateNewBlueDatDevice();
    bool CreateNewBThComDevice();
    bool CreateNewSteuteDevice(std::int32_t adr);
    bool SteuteDeviceExists(std::int32_t adr) const;
    // ANT, FM2, blue-DAT, steute and Bluetooth devices can be deleted.
    static bool IsDeletableRadioKind(tInterfaceType_ kind);
    // Deletes a radio, steute or Bluetooth device and its link. The later
    // devices move down one number, the later links of its kind one index;
    // a later device still named after its port takes its new port name.
    // Stops and joins every worker first (none may hold a device whose
    // number changes) and starts a new message generation, so a message
    // posted under the old numbers is dropped. The set is to be rebuilt
    // after (ClearDevices, GetDevices). False for another kind or number.
    bool RfDelete(int deviceIdx);
    // The FTDI cables present now, for the hardware watch; 0 without a bus
    // or when the bus cannot count.
    int FtDeviceCountNow() const;
    // The ANT sticks present now (the stick library's count); without a stick
    // setup the number the last build made.
    int AntStickCountNow() const;
    // The COM port search found the steute receiver (its switches can work).
    bool SteuteReceiverPresent() const { return steuteReceiver_ != nullptr; }
    std::string LastCreateError;
    // The COM numbers of the Bluetooth serial ports (for the device dialog).
    std::vector<int> BluetoothPorts() const;
    // The serial devices of the machine now (for the COM settings and the
    // port of a Bluetooth serial device).
    std::vector<tSerialDevicePresent> SerialDevicesPresentNow() const;
    // The serial ports of the machine: fills ComPorts (when `again` or never
    // filled) and looks for the steute receiver among the USB bridges.
    void GetComPorts(bool again);
    tComPortList ComPorts;
    // State questions of the windows. CtrlState posts WM_ERRORMSG for an
    // ANT or FM2 device whose receiver is missing or whose sender was never
    // assigned (103/102) or is fine (0).
    void CtrlState(int deviceIdx);
    void CtrlAllFunkStates();
    bool CtrlAllFunksOff() const;
    bool CtrlOneButtonTimerActive() const;
    // Frees the sticks or the transceivers (program end, suspend).
    void FreeAllAntUsbSticks_();
    void FreeAllFM2Transceivers();

    // The blue-DAT receiver binding: made once at start (its worker and the
    // library's callbacks run until it is freed), opened anew at every
    // rebuild, freed with the data module. Each returns 0.
    int ebCreateLibrary();
    int ebInitLibrary();
    int ebCloseLibrary();
    int ebFreeLibrary();
    // None before ebCreateLibrary and after ebFreeLibrary.
    std::shared_ptr<tEliasBlueDatLib> EliasBlueDatLib() const { return blueDatLib_; }
    // Run on the main thread when the blue-DAT library reported a receiver
    // plugged in or pulled out (the hardware watch counts then); empty: no
    // one is told. Main thread only.
    void SetBlueDatReceiversChanged(std::function<void()> onMainThread) {
        *blueDatReceiversChanged_ = std::move(onMainThread);
    }
    // WM_BLUEDATMESSAGE for a device of the current set, in the main thread:
    // the device takes the event, its link the new transmitter id and the
    // time of the value.
    void HandleBlueDatMessage(int deviceIdx, std::int32_t event, std::string_view payload);
    // The device's transmitter reported itself on or off.
    void SetBlueDatOn(int deviceIdx, bool on);

    // Workers and links of every device (see tDeviceStartStop).
    void StartAllDevices(bool withThread, bool rfAutoStart);
    void StopAllDevices(bool withThread);
    void ResetAllDevices();
    void StartThread(int deviceIndex) { Workers().StartThread(deviceIndex); }
    bool StopThread(int deviceIndex) { return Workers().StopThread(deviceIndex); }
    // Gives a device the catalogue's description `descrIndex` of its
    // interface. Its worker reads the description and its port runs on the
    // description's line settings, so the worker is stopped and the port
    // closed first, and both come back as they were. Main thread only.
    // False (nothing changed) when the worker did not end within its bound.
    bool ChangeDescription(int deviceIndex, int descrIndex);
    // Runs `change` on a device while its worker is held: the worker reads
    // the device's settings without a lock, so it is stopped first and
    // started again afterwards if it ran. With `closePort` the port is
    // closed around the change as well and opened again if it was open.
    // Main thread only. False (nothing run) when the worker did not end
    // within its bound.
    bool ChangeHeld(int deviceIndex, bool closePort, const std::function<void(tDevice&)>& change);
    // ChangeHeld without closing the port, for a change that may not be
    // refused (Cancel's undo once its dialog has gone): when the worker did
    // not end within its bound, `change` runs once it has ended, and the
    // worker is started again then (tDeviceWorkers::WhenEnded). True when
    // it ran now. Main thread only.
    bool ChangeHeldOrLater(int deviceIndex, std::function<void(tDevice&)> change);
    // Whether a change of ChangeHeldOrLater still waits for the device's
    // worker to end.
    bool ChangeWaiting(int deviceIndex);
    bool OneAntOpenSelected() const;
    tDeviceWorkers& Workers() { return *workers_; }
    // The radio links' events (ANT sticks, FM2, steute), attached to the
    // device set while it is complete.
    tRadioEvents& Radio() { return *radio_; }
    // The gauges' parameter images (the settings dialog's side) and the
    // exchange the workers run on them.
    tDeviceParamsStore ParamsStore;
    tDeviceParamsExchange& ParamsExchange() { return paramsExchange_; }
    tFairnessGate& Gate() { return gate_; }
    tControlTimer& TimerCtrlTimer() { return ctrlTimer_; }
    tDeviceLinkEnv& LinkEnv() { return linkEnv_; }
    tDeviceWorkEnv& WorkEnv() { return *workEnv_; }
    // Rises at every clear; stamped on the links' messages, so a message of
    // an earlier set is told apart.
    std::uint64_t Generation() const { return linkEnv_.Generation; }

    // ---- Values: triggers, dispatch and outputs -------------------------
    // Built once with the data module; they refer to the device list, which
    // stays the same object across rebuilds. Main thread only.

    // Turns the device's oldest answer into its value text; a switch's
    // "ON " triggers the gauges bound to it (true: a gauge got an action).
    bool ScanNewMwStr(int deviceIndex);
    // A request key was pressed (its virtual key); true: a gauge got an
    // action. The workers of the triggered gauges are woken at once.
    bool KeyboardAnforderung(std::uint16_t virtualKey);
    // Delivers the device's current value to its target (kMw* results).
    int SendNewMw(int deviceIndex);
    // Skips the device's next target position (the row's skip button).
    int SkipValue(int deviceIndex);
    void ClearLastMw(int deviceIndex);
    // Told when a skip, or work the spreadsheet output ran later, ended a
    // device's measuring cycle (a value's own caller handles that itself);
    // `valueWritten` false: the value that ended it found no free cell.
    void SetCycleEndedHandler(std::function<void(int deviceIndex, bool valueWritten)> handler);
    void ReportCycleEnded(int deviceIndex, bool valueWritten);
    // Takes the last spreadsheet values of the last trigger back.
    void DelLastExcelMw();
    // Keyboard order of the gauges typed in a fixed order.
    void CleanKeybdOrder();
    // The keyboard hook: loaded from the program folder (not with NOHOOK),
    // told the request keys the gauges need after every rebuild.
    void InstallZorvHook();
    void UnInstallZorvHook();
    void ActivateZorvHookTasten();

    tValueDispatch& Dispatch() { return *dispatch_; }
    tRequestTriggers& Triggers() { return *triggers_; }
    tExcelOutput& ExcelOutput() { return *excel_; }
    tTextFileOutput& TextFileOutput() { return *textFile_; }
    tKeyboardOutput& KeyboardOutput() { return *keyboardOut_; }

    // ---- Emulated boxes ---------------------------------------------------
    // Made from the box settings of the program settings (VirtualCom*);
    // a box refused because its port is present in hardware is switched
    // off there. What could not be set up is told the operator. With
    // `registerPorts` the boxes' ports are registered in the COM database
    // (else RegisterBoxPorts does it, once a tried setting has every box set
    // up). Main thread.
    void CreateBoxes(bool registerPorts = true);
    void RegisterBoxPorts();
    void DestroyBoxes(bool doShowInfo);
    // True when every active box with a COM number has its port (after
    // CreateBoxes): a box without one answers nobody.
    bool BoxesSetUp() const;
    // Where the virtual port of a box on COM `com` is published, the path
    // another program opens ("/run/user/1000/quorix/ports/COM3").
    std::string BoxPortPath(int com) const;
    // Another program has the port of a created box open.
    bool OneBoxOpened() const { return boxes_->OneBoxOpened(); }
    // Requests the gauges of a box channel.
    void BoxAnforderung(int boxIndex, int channel);
    TBoxSet& Boxes() { return *boxes_; }
    // The COM database text's file (data folder).
    std::string ComDbFileName() const { return env_.dataDir + "ComDB.txt"; }

    // ---- The station file ------------------------------------------------

    std::string TmpQzcFileName() const;
    // The station file a load or save works on: the temporary one or the
    // operator's.
    std::string QzcPath(bool tmp) const { return tmp ? TmpQzcFileName() : Settings.QzcFileName; }
    // Writes [DEFAULT], every device section and the link sections; with
    // `tmp` the temporary station file, holding the running configuration
    // alone. With `replace` the station file too holds only what this set
    // writes (saved as another station's file), else what it holds of
    // devices not present stays. False when it could not be written (or
    // the set is still being built): the previous file stays whole, and the
    // failure is logged and shown to the operator.
    bool SaveQzcToIni(bool tmp, bool replace = false);
    // Whether a station file chosen to be loaded can be read. One that
    // cannot (no read right, a folder in its place) is logged and shown as
    // a failed save is ("Datei nicht geladen!", the file, the reason), and
    // the caller keeps the station that runs. A missing file reads as empty.
    bool StationFileReadable(const std::string& path);
    // The station's choice of COM1 and COM2 (the temporary file's over it
    // when one was saved), before the serial devices are made from it.
    void LoadShowComFromIni();
    // Reads [DEFAULT] and every device section. A device section that does
    // not read is logged and the next device is read.
    void LoadQzcFromIni(bool tmp);
    void LoadAntDevicesFromIni(bool tmp);
    void LoadFM2DevicesFromIni(bool tmp);
    void LoadBlueDatDevicesFromIni(bool tmp);
    void LoadSteuteDevicesFromIni(bool tmp);
    void LoadBThComDevicesFromIni(bool tmp);

    // What a device needs of the data module (tDeviceContext).
    int Messplatz() const override { return messplatz_.load(std::memory_order_relaxed); }
    // Changes the station number (clamped to 1 to 64).
    void SetMessplatz(int value);
    int MaxColRow() const override { return maxColRow_.load(std::memory_order_relaxed); }
    void SetMaxColRow(int value) override { maxColRow_.store(value, std::memory_order_relaxed); }
    bool Service() const override { return Flags.Service; }
    std::string DataFolder() const override { return env_.dataDir; }
    const std::string& ProgramFolder() const { return env_.programDir; }
    const tDeviceCatalogue& Catalogue() const override { return *catalogue_; }
    const Clock& DeviceClock() const override { return *env_.clock; }
    const std::string& IniName() const { return env_.iniName; }

    tProgramSettings Settings;
    tInstallSettings Install;
    tDevicePars DevicePars;
    tTranslatedTexts Texts;
    tCommandLineFlags Flags;

    // State the data module starts with; the units that use it change it.
    std::string KeybdString;
    bool KeybdSend = false;
    std::uint32_t Tmp_FT_DeviceCount = 0;
    std::atomic<bool> ThreadSema{false};
    std::atomic<bool> AllStopped{false};
    bool TmpSaved = false;
    bool ZorvFxHookOk = false;
    bool QuorixHasFocus = false;
    bool RfOpenSelected = false;
    int ExcelVorlageIdx = 0;
    int ExcelBookId = 0;
    bool InitExcelFormat = true;
    char ExcelDecSep = '.';
    int AntUsbStickCount = 0;
    int CreatedAntUsbStickCount = 0;
    bool ZUsbCreated = false;
    int Akt_BlueDatReceiverCount = 0;
    bool BoxInfoVisible = false;
    // Per box: made with its port, so other programs can open it.
    std::array<bool, kVirtualBoxCount> VirtualComCreated{};
    int KnownFTDeviceCount = 0;
    // FTDI cables present at the last build that this user may not open.
    int RefusedFTDeviceCount = 0;
    // Global spreadsheet settings of the station file.
    bool XlsGlobSlct = true;
    bool XlsGlobVorlageSlct = true;
    std::string XlsGlobVorlage;
    std::string XlsGlobFile;

    // The devices and the link objects they talk through. The lists are
    // changed on the main thread only, and only while no worker runs on
    // what is taken out.
    tDeviceList LstDevices;
    std::vector<std::unique_ptr<tRS232_Device>> LstRS232Devices;
    tFT_DeviceList LstFTD2Devices_;
    std::vector<std::shared_ptr<tFM2Transceiver>> LstFM2Transceivers;
    std::vector<std::unique_ptr<tAntDevice>> LstANTDevices_;
    std::vector<std::unique_ptr<tFM2Device>> LstFM2Devices;
    std::vector<std::unique_ptr<tBlueDatDevice>> LstBlueDatDevices;
    std::vector<std::unique_ptr<tSteuteDevice>> LstSteuteDevices;
    std::vector<std::unique_ptr<tBThCom_Device>> LstBThComDevices;
    bool MdmServiceRunning = false;
    std::string ErrorTxt;

    rExeVersion ExeVersion;
    std::string ExeVersionStr;

  private:
    tSettingsPlace settingsPlace() const;
    void setUpDeviceEngine();
    // Takes the texts, switches and radio settings into the links'
    // environment; only while no worker runs (a build).
    void refreshDeviceEnv();
    tDevice& appendDevice(tInterfaceType_ kind, tLinkRef link, int descrIndex);
    void buildAntSticks();
    void addRs232Devices();
    // Lists the FTDI cables and makes the devices and transceivers of them;
    // `stopWhenCleared` ends the build when the listing's wait saw a clear.
    void addFtdiDevices(const std::function<void()>& stopWhenCleared);
    // Tells the operator once about FTDI cables refused to this user, after
    // a build; said again only after a build found none.
    void reportRefusedFtdiCables();
    // Tells the operator once that PORTS.INI cannot be read (the map read
    // before stays), and again only after it was read.
    void reportUnreadablePortsIni(bool read);
    // Values still queued when the set is freed (their window message not
    // handled yet: the main window drops a message of a set being taken
    // apart or gone): logged now and remembered by the gauge's station
    // section, whose gauge in the next set built says so on its row.
    void noteUndeliveredValues();
    void reportUndeliveredValues();
    void addRadioDevices(bool ant, bool fm2, bool blueDat, bool bthCom,
                         const std::function<void()>& stopWhenCleared);
    void freeLinks();
    int smallestFreeNumber(tInterfaceType_ kind) const;
    std::vector<int> openableCom12() const;
    tAntUSBSticks& antSticks() const { return *env_.antSticks; }
    void applyKeyboardSettings();
    void loadFromIniReadOnly();
    // Tells the operator once, at the load, which stored paths this run
    // cannot reach and what it uses instead (tProgramSettings::FellBack).
    void sayFellBack();
    // Tells the operator that a file could not be written; with
    // `keptInMemory` also that the next build sets the devices up from the
    // running configuration (at the program's end: that it is lost).
    // `why` is for the log; `shownWhy` (when given) is the same reason in
    // the operator's language, for a reason of our own.
    void reportSaveFailure(const std::string& path, const std::string& why, bool keptInMemory = false,
                           const std::string& shownWhy = {});
    // What a station file holds of the running configuration.
    void writeStation(tPgIniFile& ini) const;
    // Keeps the running configuration for the next build when the
    // temporary station file cannot be written.
    void holdUnsavedTmp();
    // The running configuration kept in its place, for a read of the
    // temporary station file; nullptr: the file is read.
    const std::string* heldTmp(bool tmp) const { return tmp && unsavedTmp_ ? &*unsavedTmp_ : nullptr; }
    void setUpValueOutput();
    // Keeps the radio events away from the device list while it changes:
    // detached for the guard's life, attached to the new list after.
    class RadioPause {
      public:
        explicit RadioPause(TD& d);
        ~RadioPause();
        RadioPause(const RadioPause&) = delete;
        RadioPause& operator=(const RadioPause&) = delete;

      private:
        TD& d_;
    };
    void wakeTriggered();
    void destroy() noexcept;

    tDataModuleEnv env_;
    std::unique_ptr<tTranslator> ownTranslator_;
    std::unique_ptr<tHelpOpener> ownHelpOpener_;
    std::unique_ptr<tDataModuleParts> ownParts_;
    const tTranslator* translator_ = nullptr;
    tHelpOpener* helpOpener_ = nullptr;
    tDataModuleParts* parts_ = nullptr;
    const tDeviceCatalogue* catalogue_ = nullptr;
    std::string dataDatDir_;
    std::atomic<int> messplatz_{1};
    std::atomic<int> maxColRow_{0};

    // The device engine. The workers are made last and go first: they are
    // joined before the devices, the gate or the environment go.
    std::unique_ptr<MessagePoster> ownPoster_;
    std::unique_ptr<MainLoop> ownLoop_;
    tFairnessGate gate_{LstDevices, ThreadSema};
    tDeviceLinkEnv linkEnv_;
    std::unique_ptr<tDeviceWorkEnv> workEnv_;
    tDeviceParamsExchange paramsExchange_{ParamsStore};
    tControlTimer ctrlTimer_;
    // Serial numbers of the FTDI cables that were devices at the last build:
    // such a cable stays a device even when its description is unknown.
    std::vector<std::string> knownFtdiSerials_;
    bool ftdiRefusalSaid_ = false;
    // Station sections of gauges whose values the last clear freed unsent.
    std::vector<std::string> undeliveredSections_;
    bool portsUnreadableSaid_ = false;
    // A set was built since the last clear: its clear saves the temporary
    // station file even when the set is empty.
    bool setBuilt_ = false;
    // The temporary station file's bytes a failed save could not write: the
    // next build reads these, not the older file, so a full or read-only
    // data folder does not take the set back to an earlier state.
    std::optional<std::string> unsavedTmp_;
    bool programEnds_ = false;
    std::string endNotice_;
    // A build runs (set and station settings still incomplete): neither a
    // clear nor a save writes the set now.
    bool building_ = false;
    std::unique_ptr<SystemInfo> ownSystemInfo_;
    // The steute receiver the COM port search found; its reader thread
    // feeds the switches, so it goes before them (destroy()).
    std::unique_ptr<tSteuteReceiver> steuteReceiver_;
    // The blue-DAT binding; its links hold it weakly. Freed in destroy(),
    // after the device workers, which queue its requests, have ended.
    std::shared_ptr<tEliasBlueDatLib> blueDatLib_;
    // Shared with the tasks the library's reports post, which may run after
    // a new one is set; read and written on the main thread only.
    std::shared_ptr<std::function<void()>> blueDatReceiversChanged_ =
        std::make_shared<std::function<void()>>();
    // The boxes go last of all (destroy()); the outputs refer to them.
    std::unique_ptr<tDataModuleBoxHost> boxHost_;
    std::unique_ptr<TBoxSet> boxes_;
    // The value side; they go after the workers, which never touch them.
    std::unique_ptr<SpreadsheetHost> ownSpreadsheet_;
    std::unique_ptr<tDataModuleExcelHost> excelHost_;
    std::unique_ptr<tExcelOutput> excel_;
    std::unique_ptr<tExcelOutputTarget> excelTarget_;
    std::unique_ptr<tTextFileOutput> textFile_;
    std::unique_ptr<tKeyboardOutput> keyboardOut_;
    std::unique_ptr<tOutputTargets> targets_;
    std::unique_ptr<tValueDispatch> dispatch_;
    std::unique_ptr<tRequestTriggers> triggers_;
    std::unique_ptr<tHookBinding> hook_;
    // The sticks' callbacks reach the devices through the radio events, so
    // they are made before any stick and go after the sticks (destroy()).
    std::unique_ptr<tDataModuleRadioHost> radioHost_;
    std::unique_ptr<tRadioEvents> radio_;
    std::unique_ptr<tDeviceWorkers> workers_;
    std::unique_ptr<tDeviceStartStop> startStop_;
};

// The one data module; only while it exists.
TD& D();
bool DExists();

}  // namespace quorix
