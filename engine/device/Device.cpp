/*
 * Builds a device around its link, fills a new device's defaults in a fixed sequence of helper
 * steps, and derives the port label and the station-file section name from the interface kind and
 * the link. It also writes and reads the settings dialog's undo copy in the data folder and guards
 * the error and state texts with one mutex. The constructor keeps only the typed link pointer that
 * matches the interface kind, so every other typed pointer stays null. Each default step writes
 * its own group of fields, and most read only the interface kind, the link and the list index.
 */
#include "engine/device/Device.h"

#include <atomic>
#include <filesystem>
#include <string>

#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"

namespace quorix {

namespace {

// Gives the pointer of kind T held in the variant, or null when the variant holds another kind, so
// a link of the wrong kind leaves the typed member null instead of throwing.
template <typename T>
T* TypedLink(const tTypedLink& typed) {
    if (const auto* p = std::get_if<T*>(&typed)) return *p;
    return nullptr;
}

// The counter only has to hand each caller a distinct number, and fetch_add does that under any
// memory order; the first device gets 1, the next 2.
std::uint64_t NextInstanceId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The steps of a new device's defaults, in the order they are taken.

// Serial and Bluetooth gauges start undefined, the radio kinds and the
// switch box with the one description of their kind; FTDI cables and probes
// keep the description of the rebuild.
void DefaultDescription(tDevice& d, const tDeviceCatalogue& catalogue) {
    // Stays -1 for kinds not listed (FTDI, probes), so they keep the description text the
    // constructor gave them; 0 is the undefined entry and 1 the kind's single description.
    int descrIndex = -1;
    switch (d.InterfaceType_) {
        case itRS232:
        case itBThCom:
            descrIndex = 0;
            break;
        case itANT_:
        case itFM2:
        case itBlueDat:
        case itSteute:
            descrIndex = 1;
            break;
        default:
            break;
    }
    if (descrIndex >= 0) {
        d.SetDescription(catalogue, descrIndex);
        // DeviceDescr can still be null when the catalogue has no entry even at 0, so the text is
        // copied only when an entry was found.
        if (d.DeviceDescr != nullptr) d.DeviceDescription = d.DeviceDescr->Data.KabelKennung;
    }
}

void DefaultName(tDevice& d) {
    switch (d.InterfaceType_) {
        case itRS232:
        case itANT_:
        case itFM2:
        case itBlueDat:
        case itBThCom:
            // The name is the port label: an RS232 link on port 3 gives "COM3", and the first ANT
            // link gives "Tarvo-RF1".
            d.DeviceName = d.PortName();
            break;
        case itFTD2USB:
            // Without a link, an FTDI device gets an empty name rather than a port label.
            d.DeviceName = d.Link != nullptr ? CleanDeviceText(d.Link->SerialNumber()) : std::string();
            break;
        case itSteute:
            // A switch box at address 12 is named "ST12"; one without a link is named "ST0".
            d.DeviceName = "ST" + std::to_string(d.Link != nullptr ? d.Link->SwitchAddress() : 0);
            break;
        default:
            break;
    }
}

void DefaultType(tDevice& d) {
    // Every kind starts with TypeID 0 and "..."; the radio kinds and Bluetooth then get their
    // kind's placeholder type text.
    d.TypeID = 0;
    d.DeviceType = "...";
    switch (d.InterfaceType_) {
        case itANT_:
            d.DeviceType = "ANT NONE";
            break;
        case itFM2:
            d.DeviceType = "FM2-Sender";
            break;
        case itBlueDat:
            d.DeviceType = "Wexelplug";
            break;
        case itBThCom:
            d.DeviceType = "RFCom NONE";
            break;
        default:
            break;
    }
}

void DefaultRadio(tDevice& d, const tDeviceContext& context) {
    // A radio gauge remembers the station number it was created at, and all three channel indices
    // restart at the first frequency.
    d.ANT_SavedMessplatz = context.Messplatz();
    d.ANT_FreqChannelIdx = 0;
    d.FM2_FreqChannelIdx = 0;
    d.BlueDat_FreqChannelIdx = 0;
}

// The bindings and the request timer.
void DefaultBindings(tDevice& d) {
    // Every binding starts with no trigger; the second value is 2 for dfAnforder and 1 for every
    // other function.
    for (std::size_t f = 0; f < d.Bindings.size(); ++f)
        d.Bindings[f] = {affNone, f == dfAnforder ? 2 : 1, {}};
    // The request timer is 10000 ms and does not cycle; of the three answer positions only the
    // first is set (1), and the other two are -1, no position.
    d.AnforderTicksTimer = 10000;
    d.AnforderCycle = false;
    d.AnforderCycleIdx = {1, -1, -1};
    d.SchalterCycleCount = 1;
    d.SchalterCycleIdx = 0;
}

void DefaultTargets(tDevice& d, const tDeviceContext& context) {
    const std::string data = context.DataFolder();
    // The paths are appended to the folder text directly, so the folder must end in a separator;
    // the device at list index 0 writes dat/Device1.txt.
    d.MwZielAppl = zaExcel;
    // Spelled as the data folder has them ("DAT/" for "dat/"): the text
    // shown, the file chooser's folder and the file written are one.
    d.MwTxtZielFile = CaseResolvedPath(data + "dat/Device" + std::to_string(d.LstDeviceIndex + 1) + ".txt");
    d.MwXlsZielVorlageSlct = true;
    d.MwXlsZielVorlage = CaseResolvedPath(data + "Default.xlt");
    d.MwXlsZielFile = CaseResolvedPath(data + "dat/Quorix.xls");
    d.MwXlsZielColRowSlct = true;
    d.MwXlsZielZusatzColRowSlct = false;
    d.MwXlsZielCycleCnt = 1;
}

// Every spreadsheet cycle in the device's own column, and the position at
// the first cycle's start.
void DefaultCycles(tDevice& d) {
    // All kMaxXlsCycles entries are set, not just the MwXlsZielCycleCnt in use; the device at list
    // index 2 gets column 3 in every cycle, each ending at 100.
    for (int i = 0; i < kMaxXlsCycles; ++i) {
        rMwXlsZielCycle& c = d.MwXlsZielCycle[static_cast<std::size_t>(i)];
        c.Table = "Tabelle1";
        c.ColRow = d.LstDeviceIndex + 1;
        // The first cycle starts at position 1 and each later one at the device's own number, for
        // example 3 for list index 2.
        c.StartRowCol = i == 0 ? 1 : d.LstDeviceIndex + 1;
        c.EndRowCol = 100;
        c.EndColRow = 100;
        c.Success = zsEnd;
    }
    d.MwXlsTableDefined = false;
    d.MwXlsZielActCycle = 0;
    // The write position starts at the first cycle's column and start position, that is column
    // LstDeviceIndex+1 and position 1.
    d.MwXlsZielActColRow = d.MwXlsZielCycle[0].ColRow;
    d.MwXlsZielActRowCol = d.MwXlsZielCycle[0].StartRowCol;
}

void DefaultKeyboard(tDevice& d) {
    d.MwKeybdColRowSelect = false;
    d.MwKeybdColSelect = false;
    d.MwKeybdEndCnt = {1, 1, 1};
    // Group 0's first code is Tab and group 1's is Enter, following the 500 + virtual key scheme;
    // group 2 holds no code. The decimal separator defaults to a comma.
    d.MwKeybdEnd = {tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0}, tEndKeyGroup{0, 0, 0}};
    d.MwKeybdDecSep = ',';
    d.MwKeybdInOrder = false;
    d.MwKeybdOrderNumber = 1;
}

}  // namespace

// RS232, FTDI and Bluetooth links are told the device's list index; each radio kind instead takes
// the description text of its kind's entry 1.
tDevice::tDevice(tInterfaceType_ interfaceType, tLinkRef link, int lstViewIndex, int lstDeviceIndex,
                 const tDeviceContext& context)
    : InterfaceType_(interfaceType),
      LstDeviceIndex(lstDeviceIndex),
      ViewPos(lstDeviceIndex),
      LstViewIndex(lstViewIndex),
      Link(link.Link),
      CreateStartTick(context.DeviceClock().nowMs()),
      InstanceId(NextInstanceId()) {
    // Looks up the kind's entry 1 at call time and gives an empty text when the catalogue has
    // none.
    const auto radioKennung = [&] {
        const tDeviceDescr* first = context.Catalogue().At(InterfaceType_, 1);
        return first != nullptr ? first->Data.KabelKennung : std::string();
    };
    switch (InterfaceType_) {
        case itRS232:
            RS232Device = TypedLink<tRS232_Device>(link.Typed);
            if (Link != nullptr) Link->SetGlobalLstDeviceIndex(LstDeviceIndex);
            break;
        case itFTD2USB:
            FTDevice_ = TypedLink<tFT_Device>(link.Typed);
            if (Link != nullptr) {
                // An FTDI device takes its description text from the cable itself, cleaned.
                DeviceDescription = CleanDeviceText(Link->DescriptionText());
                Link->SetGlobalLstDeviceIndex(LstDeviceIndex);
            }
            break;
        case itANT_:
            AntDevice_ = TypedLink<tAntDevice>(link.Typed);
            DeviceDescription = radioKennung();
            break;
        case itFM2:
            FM2Device = TypedLink<tFM2Device>(link.Typed);
            DeviceDescription = radioKennung();
            break;
        case itBlueDat:
            BlueDatDevice = TypedLink<tBlueDatDevice>(link.Typed);
            DeviceDescription = radioKennung();
            break;
        case itSteute:
            SteuteDevice = TypedLink<tSteuteDevice>(link.Typed);
            DeviceDescription = radioKennung();
            break;
        case itBThCom:
            BThComDevice = TypedLink<tBThCom_Device>(link.Typed);
            if (Link != nullptr) Link->SetGlobalLstDeviceIndex(LstDeviceIndex);
            break;
        default:
            break;
    }
}

tDevice::~tDevice() = default;

tDeviceAction tDevice::StartNextAction() {
    return NextAction.TakeOver();
}

// Falls back to entry 0 when `index` has no entry, so index 7 in a list of three gives 0. With no
// entry at all, DeviceDescr is null, the index is 0 and the value format is the default.
void tDevice::SetDescription(const tDeviceCatalogue& catalogue, int index) {
    const tDeviceDescr* descr = catalogue.At(InterfaceType_, index);
    if (descr == nullptr) {
        index = 0;
        descr = catalogue.At(InterfaceType_, 0);
    }
    DeviceDescr = descr;
    LstDeviceDescrIndex = descr != nullptr ? index : 0;
    ValueFormat = descr != nullptr ? descr->Data.ValueFormat() : tValueFormat{};
}

std::string tDevice::PortName() const {
    // Radio, FTDI and Bluetooth labels count from 1, so link list index 0 gives "USB1"; RS232 uses
    // the port number itself, and 0 without a link.
    const int n = LinkIndex() + 1;
    switch (InterfaceType_) {
        case itRS232:
            return "COM" + std::to_string(Link != nullptr ? Link->PortNumber() : 0);
        case itFTD2USB:
            return "USB" + std::to_string(n);
        case itANT_:
            return "Tarvo-RF" + std::to_string(n);
        case itFM2:
            return "FM2-RF" + std::to_string(n);
        case itBlueDat:
            return "Wexel-RF" + std::to_string(n);
        case itSteute:
            return "Steute" + std::to_string(n);
        case itBThCom:
            return "RFCOM" + std::to_string(n);
        default:
            return "...";
    }
}

// Without a link every kind gets the undefined section. Radio and Bluetooth sections carry the
// link's list index unchanged, so the ANT link at index 1 gives "RF_1".
std::string tDevice::IniBlockName() const {
    if (Link == nullptr) return std::string(kUndefDeviceSection);
    const std::string index = std::to_string(Link->LinkListIndex());
    switch (InterfaceType_) {
        case itRS232:
            return "COM_" + std::to_string(Link->PortNumber());
        case itFTD2USB: {
            // Named after the cable type and its own serial number, so that
            // two cables of one type keep separate sections. Both come from
            // the cable and are cleaned so that they cannot end the name; an
            // "=" goes too, or the section would read back as a key.
            const std::string bezeichnung =
                DeviceDescr != nullptr ? DeviceDescr->Data.Bezeichnung : std::string();
            std::string name = CleanDeviceText(bezeichnung) + " " + CleanDeviceText(Link->SerialNumber());
            std::erase(name, '=');
            return name;
        }
        case itANT_:
            return "RF_" + index;
        case itFM2:
            return "QZ_" + index;
        case itBlueDat:
            return "BD_" + index;
        case itSteute:
            return "ST_" + std::to_string(Link->SwitchAddress());
        case itBThCom:
            return "RFCOM_" + index;
        default:
            return std::string(kUndefDeviceSection);
    }
}

// Each step overwrites only its own fields. What the constructor set is kept unless a step
// replaces it, as DefaultDescription does for the serial, Bluetooth and radio kinds.
void tDevice::SetDefaults(tDeviceContext& context) {
    DefaultDescription(*this, context.Catalogue());
    DefaultName(*this);
    DefaultType(*this);
    DefaultRadio(*this, context);
    DefaultBindings(*this);
    DefaultTargets(*this, context);
    DefaultCycles(*this);
    DefaultKeyboard(*this);
}

void tDevice::CtrlColRow(tDeviceContext& context) {
    // Acts only on a gauge whose first cycle has column -1, that is no column yet. It takes one
    // past the context's highest column, for example 5 when the highest is 4, and raises that
    // highest so the next such device gets 6.
    if (!IsGauge() || MwXlsZielCycle[0].ColRow != -1) return;
    const int colRow = context.MaxColRow() + 1;
    context.SetMaxColRow(colRow);
    for (rMwXlsZielCycle& c : MwXlsZielCycle) c.ColRow = colRow;
    MwXlsZielActColRow = colRow;
}

bool tDevice::SaveToTmpIni(const tDeviceContext& context) const {
    // Every device uses the same file name in the data folder.
    const std::string fileName = context.DataFolder() + std::string(kDeviceTmpFile);
    try {
        TNewIniFile ini(fileName);
        SaveToOpenIni(ini);
        // The result is whether writing the buffered file succeeded; a read error while opening is
        // logged with the device's list index and gives false.
        return ini.FlushBuffer();
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::to_string(LstDeviceIndex) + ": " + e.what());
        return false;
    }
}

tDeviceLoadResult tDevice::LoadFromTmpIni(tDeviceContext& context) {
    const std::string fileName = context.DataFolder() + std::string(kDeviceTmpFile);
    // Opening a missing file would create it; without a file there is
    // nothing to restore.
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return {tDeviceLoadResult::SectionMissing, {}};
    try {
        TNewIniFile ini(fileName);
        // The true flag makes a missing section leave the device unchanged.
        return LoadFromOpenIni(ini, true, context);
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::to_string(LstDeviceIndex) + ": " + e.what());
        // The error text goes both to the diagnostic log and to the caller.
        return {tDeviceLoadResult::FileError, e.what()};
    }
}

void tDevice::Clear() {
    // These are two separate atomic steps, running half first and mailbox second. Storing daNone
    // in the mailbox wakes no worker.
    AktAction.store(daNone);
    NextAction.store(daNone);
}

void tDevice::SetErrorTxt(std::string text) {
    // The error and state texts share one mutex, and the getters return copies, so a caller holds
    // no reference into text that another thread may replace.
    std::lock_guard lock(textMutex_);
    errorTxt_ = std::move(text);
}

std::string tDevice::GetErrorTxt() const {
    std::lock_guard lock(textMutex_);
    return errorTxt_;
}

void tDevice::SetStateTxt(std::string text) {
    std::lock_guard lock(textMutex_);
    stateTxt_ = std::move(text);
}

std::string tDevice::GetStateTxt() const {
    std::lock_guard lock(textMutex_);
    return stateTxt_;
}

}  // namespace quorix
