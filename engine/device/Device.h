#pragma once

// One configured gauge or switch: its link and identity, the description it
// is spoken to by, the keys, switches or timer that trigger its functions,
// where its values go, and the running state of its worker. The data module
// owns every device; the device points at its description and its link
// object and owns neither.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/catalogue/BoxCount.h"
#include "engine/catalogue/DeviceDescr.h"
#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/ActionSlots.h"
#include "engine/device/AnswerQueue.h"
#include "engine/device/AtomicField.h"
#include "engine/device/CommandMailbox.h"
#include "engine/device/DeviceActions.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceFunctions.h"
#include "engine/device/DeviceKeyTexts.h"
#include "engine/device/DeviceLinkRef.h"
#include "engine/device/LockedValue.h"

namespace quorix {

class TNewIniFile;
class tDeviceTimerThread;

// Number of spreadsheet cycles a device keeps; the last index is 98.
inline constexpr int kMaxXlsCycles = 99;
// Keyboard end-key groups.
inline constexpr int kEndKeyGroups = 3;
// Request-timer positions a gauge can answer a switch at.
inline constexpr int kAnforderCycleIdxCount = 3;
// Radio frequencies an FM2 or blue-DAT channel can be put on.
inline constexpr int kRadioChannelCount = 5;

// Key codes of the end-key groups: 500 + virtual key.
inline constexpr std::int16_t kEndKeyTab = 509;
inline constexpr std::int16_t kEndKeyEnter = 513;

// Section name of a device whose link kind has no section of its own.
inline constexpr std::string_view kUndefDeviceSection = "UNDEF-DEVICE";
inline constexpr std::string_view kDeviceTmpFile = "DEVICE.TMP";

// One cycle of spreadsheet cells a device fills.
struct rMwXlsZielCycle {
    std::string Table;    // sheet name
    int ColRow = 0;       // the column (or row) of the cycle
    int StartRowCol = 0;  // first position within it
    int EndRowCol = 0;    // last position within it
    int EndColRow = 0;    // last column (or row) for zsNextRowCol
    tMwXlsZielSuccess Success = zsEnd;

    friend bool operator==(const rMwXlsZielCycle&, const rMwXlsZielCycle&) = default;
};

// The last cell written, so that it can be taken back.
struct rLastExcelStep {
    bool Defined = false;
    std::string ExcelBookIdS;
    int Row = 0;
    int Col = 0;
};

// Layout of a parameter value text.
struct rFormat {
    int Digits = 0;
    int Decimals = 0;
    bool Vorzeichen = false;
    double Max = 0.0;
    double Min = 0.0;
    friend bool operator==(const rFormat&, const rFormat&) = default;
};

// Outcome of reading a device's section.
struct tDeviceLoadResult {
    enum Status {
        Loaded,
        SectionMissing,   // a temporary file without the device's section: nothing was read
        ConversionError,  // a stored number did not convert: its default was taken, the rest was read
        FileError,        // the file exists but cannot be read
    };
    Status status = Loaded;
    std::string Error;  // for ConversionError: the first key and text
};

class tDevice {
  public:
    // Builds a device for `link` (none owned). The caller appends it to the
    // device list at `lstDeviceIndex` and gives it its description.
    tDevice(tInterfaceType_ interfaceType, tLinkRef link, int lstViewIndex, int lstDeviceIndex,
            const tDeviceContext& context);
    ~tDevice();

    tDevice(const tDevice&) = delete;
    tDevice& operator=(const tDevice&) = delete;

    // ---- Operations of the record ----------------------------------------

    // Default settings of a device the operator adds.
    void SetDefaults(tDeviceContext& context);
    // Name of the device's section in a station file.
    std::string IniBlockName() const;
    // Reads the device's section from an open INI object. With `tmp` a
    // missing section leaves the device untouched. Updates the context's
    // highest column.
    [[nodiscard]] tDeviceLoadResult LoadFromOpenIni(TNewIniFile& ini, bool tmp, tDeviceContext& context);
    void SaveToOpenIni(TNewIniFile& ini) const;
    // The undo copy of the settings dialog: DEVICE.TMP in the data folder.
    // False (with the reason logged) when the file could not be written.
    bool SaveToTmpIni(const tDeviceContext& context) const;
    [[nodiscard]] tDeviceLoadResult LoadFromTmpIni(tDeviceContext& context);
    // Gives a gauge without a spreadsheet column the next free one.
    void CtrlColRow(tDeviceContext& context);

    // Binds the device to entry `index` of its kind's description list; the
    // device takes its own copy of the fields the gauge reports at run time.
    // An index outside the list gives entry 0 ("UNDEF").
    void SetDescription(const tDeviceCatalogue& catalogue, int index);

    // "COM3", "USB1", "Tarvo-RF2", ...: the port the device is reached on.
    std::string PortName() const;
    // Index of the link in the list of its kind; 0 without a link.
    int LinkIndex() const { return Link != nullptr ? Link->LinkListIndex() : 0; }

    // ---- Capabilities (what the gauge can do) ---------------------------

    bool IsGauge() const;
    bool CanVersion() const;
    bool CanNullen() const;
    bool CanNullenAna() const;
    bool CanPreset() const;
    bool CanAbsolut() const;
    bool CanMeister() const;
    bool CanResetExtrem() const;
    bool CanStartStopPause() const;
    bool CanStartStop() const;
    bool CanMaxMin() const;
    bool CanMaxMinAnforder() const;
    bool CanDeviceType() const;
    tCanId CanId() const;
    tDeviceParamsType DeviceParamsType() const;
    // Answer wait in ms for a request (true) or any other command.
    std::uint32_t AntwortWaitTicks(bool anforder) const;
    // Sets the answer wait of the device type.
    void SetPars(const tDeviceContext& context);
    bool AbbruchAllowed(const tDeviceContext& context) const;
    bool KeybdColRow(const tDeviceContext& context) const;
    bool NoRequest(const tDeviceContext& context) const;

    // ---- Engine state shared with the worker ----------------------------

    // Takes the command of the mailbox over as the running one (worker
    // thread, while AktAction is daNone), in one atomic step: a waiter for
    // both being daNone (the settings dialog) never sees the command in
    // neither before it has run, and a withdrawal (DeviceParamsAbort) is
    // either before the take (nothing runs) or after it (the abort follows).
    // A command written after the take stays for the next pass. Returns the
    // command taken, daNone when there was none.
    tDeviceAction StartNextAction();
    // AktAction and NextAction to daNone.
    void Clear();
    // The texts of the last error and state messages; the poster sets them
    // before posting, the main thread reads them on the message.
    void SetErrorTxt(std::string text);
    std::string GetErrorTxt() const;
    void SetStateTxt(std::string text);
    std::string GetStateTxt() const;

    // ---- Identity and description ---------------------------------------

    const tInterfaceType_ InterfaceType_;
    int LstDeviceIndex = 0;
    int ViewPos = 0;
    int LstViewIndex = 0;
    const tDeviceDescr* DeviceDescr = nullptr;  // not owned; from the catalogue
    int LstDeviceDescrIndex = 0;                // 0: "UNDEF", no description
    // The worker (identity, type and unit answers) and the radio callbacks
    // write the following while the main thread formats and sends values
    // with them; see docs/workers.md for which thread owns which field.
    tLockedValue<tValueFormat> ValueFormat;  // the device's own copy of its description's value fields
    std::string DeviceDescription;
    std::string DeviceName;
    tLockedValue<std::string> DeviceType;
    std::string ReadedDeviceType;
    std::atomic<std::uint32_t> IdTeileNr{0};
    std::atomic<std::uint32_t> IdSerienNr{0};
    std::atomic<bool> IdReaded{false};
    // The numbers to write, set by the main thread, sent by the worker.
    tAtomicField<std::uint32_t> NewIdTeileNr = 0;
    tAtomicField<std::uint32_t> NewIdSerienNr = 0;
    // Version, options and the firmware flags are also set by the radio
    // callback thread from a radio gauge's version answer.
    std::atomic<std::int32_t> Firmware{-1};  // -1: no version read
    std::string sFirmware;
    std::atomic<std::uint8_t> GeraeteOption{0};
    std::atomic<bool> FirmwareOk{false};
    std::atomic<bool> DoReadFirmware{true};
    tAtomicField<std::uint8_t> TypeID = 1;  // the worker asks the capabilities by it

    // ---- Link objects (exactly one set, none owned) ---------------------

    tDeviceLink* Link = nullptr;
    tRS232_Device* RS232Device = nullptr;
    tFT_Device* FTDevice_ = nullptr;
    tAntDevice* AntDevice_ = nullptr;
    tFM2Device* FM2Device = nullptr;
    std::uint16_t FM2DeviceNo = 0;
    tBlueDatDevice* BlueDatDevice = nullptr;
    std::uint16_t BlueDatDeviceNo = 0;
    tSteuteDevice* SteuteDevice = nullptr;
    tBThCom_Device* BThComDevice = nullptr;
    std::uint16_t BThComDeviceNo = 0;

    // ---- Radio settings and state ---------------------------------------

    std::uint16_t ANT_DeviceNo_ = 0;
    int ANT_SavedMessplatz = 0;
    bool ANT_ECO = false;
    int ANT_FreqChannelIdx = 0;
    bool ANT_Pairing = false;
    bool ANT_PairingMem = false;
    // Tries, wait tick and the identity request flag are shared with the
    // radio callback thread (and the tries shown by the main window).
    std::atomic<int> ANT_TryCount{0};
    std::atomic<bool> ANT_DoPostMwMem{false};
    std::string sMwMem;
    std::atomic<std::uint64_t> ANT_WaitStartTick{0};
    std::atomic<bool> Ant_I_Sended{false};
    bool FM2_Pairing = false;
    int FM2_FreqChannelIdx = 0;
    bool BlueDat_Pairing = false;
    int BlueDat_FreqChannelIdx = 0;
    std::atomic<bool> SenderOn{false};  // the worker's silence check against the radio events
    // The link check's state: the worker steps it, a radio value received
    // on the callback thread resets it.
    std::atomic<std::uint64_t> LastFunkConnectTick{0};
    std::atomic<int> FunkConnectionCtrl{0};
    std::atomic<int> FunkConnectionTry{0};  // counted on the radio callback thread
    int FunkAnforderTry = 0;

    // ---- Function bindings ----------------------------------------------

    tFunctionBindings Bindings{};
    tFunctionBinding& Binding(tDeviceFunction f) { return Bindings[f]; }
    const tFunctionBinding& Binding(tDeviceFunction f) const { return Bindings[f]; }

    // ---- Request timer and cycles ---------------------------------------

    // Timer, request timeout and MaxMinAnforder are settings the worker
    // reads while the main thread may change them.
    tAtomicField<std::uint32_t> AnforderTicksTimer = 0;  // ms; 0: continuous requests
    tAtomicField<int> RequestTimeout = 0;
    bool AnforderCycle = false;
    std::array<int, kAnforderCycleIdxCount> AnforderCycleIdx{0, 0, 0};  // -1: no position
    int SchalterCycleCount = 0;
    int SchalterCycleIdx = 0;
    tAtomicField<bool> MaxMinAnforder = false;
    std::atomic<bool> MaxMinFirstVal{true};  // cleared by the radio callback thread
    tDeviceAction LastMaxMinAction = daNor;
    // The request timer is switched by the main thread and run by the
    // worker; the lock-step fields are also set by the control timer.
    std::atomic<std::uint64_t> NextAnforderTick{0};
    std::atomic<bool> TimerAnforderActive{false};
    std::uint64_t LastAnforderTick = 0;
    std::atomic<int> TimerTicksNullState{0};
    std::atomic<bool> CycleStopped{
        false};  // set by the spreadsheet output, cleared by workers and radio values
    std::uint32_t RepeatWaitTicks = 500;

    // ---- Value target ---------------------------------------------------

    tAtomicField<tMwZielAppl> MwZielAppl = zaNone;  // also read by the worker (request timer)
    std::string MwTxtZielFile;
    int MwBoxZielTypeIdx = 0;
    std::array<int, kBoxCount> MwBoxChannel{};
    bool MwXlsZielVorlageSlct = false;
    std::string MwXlsZielVorlage;
    std::string MwXlsZielFile;
    bool MwXlsZielColRowSlct = false;
    bool MwXlsZielZusatzColRowSlct = false;
    int MwXlsZielCycleCnt = 0;
    std::array<rMwXlsZielCycle, kMaxXlsCycles> MwXlsZielCycle{};
    bool MwXlsTableDefined = false;
    int MwXlsZielActCycle = 0;
    int MwXlsZielActColRow = 0;
    int MwXlsZielActRowCol = 0;
    std::string LastXlsFile;
    std::string ExcelBookIdS;
    std::string ExcelBookIdSAlt;
    bool LastXlsVorlageSlct = false;
    std::string LastXlsVorlage;
    std::string LastWorkSheetName;
    rLastExcelStep LastExcelStep;
    bool MwKeybdColRowSelect = false;
    bool MwKeybdColSelect = false;
    std::array<int, kEndKeyGroups> MwKeybdEndCnt{};
    std::array<tEndKeyGroup, kEndKeyGroups> MwKeybdEnd{};  // codes 1 to 3 of each group at 0 to 2
    char MwKeybdDecSep = '\0';                             // single-byte character
    bool MwKeybdInOrder = false;
    int MwKeybdOrderNumber = 0;
    bool MwKeybdSaved = false;
    std::vector<std::string> LstMwToSendMem;
    // Why a part of the answer being typed was not (empty: every part so
    // far was): its later parts are not typed either.
    std::string MwKeybdPartRefused;

    // ---- Engine state (behaviour in the worker and its parts) ------------

    tDeviceTimerThread* Thread_ = nullptr;  // owned by the device workers
    // Ends the worker's sleep between passes: a new command (the mailbox
    // below does it), an answer that came by radio, a timer switched on, the
    // lock-step's release. Any thread; it lives as long as the device, so a
    // waker never reaches a freed worker.
    tWakeSignal WorkerWake;
    // Set by the worker while it sleeps between passes (its device then does
    // not hold the fairness cycle of the others); read under the gate's lock.
    std::atomic<bool> WorkerAsleep{false};
    std::atomic<bool> ThreadRunning{false};
    std::atomic<bool> Closing{false};
    bool NewCreated = true;
    std::uint64_t CreateStartTick = 0;
    // The running action and the mailbox share one atomic word (see
    // tActionSlots); the two members below are its halves.
    tActionSlots ActionSlots;
    tRunningAction AktAction{ActionSlots};
    tCommandMailbox NextAction{ActionSlots, WorkerWake};
    tAnswerQueue LstAntworten;
    std::vector<std::string> LstAntwortenTmp;
    std::string AktAntwort;
    std::string sKomplettAntwort;
    std::array<std::uint8_t, 101> bKomplettAntwort{};
    int bKomplettAntwortLen = 0;
    std::string ActMesswertStr;  // UTF-8 (docs/valuetext.md), never device bytes
    bool MesswertIstWinkel = false;
    double ActMesswert = 0.0;
    int ActMesswertParam = 0;
    int ActMesswertParamOld = 0;
    std::atomic<bool> MesswertReady{true};
    std::atomic<bool> IsOpen{false};
    int AktFTDIError = -1;
    int NeuError = 0;
    // The request ticks are also set by the radio callback thread (a value
    // or a failed transfer of a radio gauge).
    std::atomic<std::uint64_t> AnforderStartTick{0};
    bool WasAnforderung = false;
    std::atomic<std::uint64_t> VerwerfenStartTick{0};
    std::atomic<std::uint64_t> LedStartTick{0};
    std::uint64_t OldSek = 0;
    int AktBitStateCnt = 0;
    std::uint64_t LastSwitchOnTick = 0;
    std::uint64_t LastSwitchOffTick = 0;
    std::int8_t SendCheckByte = -1;
    bool MsgBIT = false;
    std::string MsgAntwort;
    bool MsgAnforderung = false;
    bool Handled = false;
    std::atomic<std::uint32_t> AntwortWaitTicksSpez{0};  // ms; 0: the description's
    std::uint64_t FTDIConnectCtrlLastTick = 0;
    int FTDIConnectCtrlCnt = 0;
    int FTDIConnectCtrlComPort = 0;
    bool CTS = false;
    bool DSR = false;
    bool CTS_New = false;
    bool DSR_New = false;
    int DemoAnforderCnt = 0;
    double NullOffset = 0.0;
    int TestStep = 0;
    rFormat AntFormat;
    int PresetTolIdx = 0;
    int AktParamsStep = 0;
    int AktParamsSubStep = 0;
    bool SetDeviceParamsStart = false;
    bool SetDeviceParamsFirstParam = false;
    // Unique for the program's run: tells this device apart from one made
    // later, even at the same address or under the same number.
    const std::uint64_t InstanceId;

  private:
    mutable std::mutex textMutex_;
    std::string errorTxt_;
    std::string stateTxt_;
};

}  // namespace quorix
