#include "engine/outputs/ExcelOutput.h"

#include <filesystem>
#include <system_error>

#include "engine/device/Device.h"
#include "engine/outputs/ExcelBookId.h"
#include "engine/outputs/ExcelWalk.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/PathResolver.h"
#include "foundation/Trim.h"
#include "foundation/WindowMessages.h"
#include "platform/spreadsheet/CellInput.h"
#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

// The degree format of an angle cell: [h]"°"mm"'"ss"''".
constexpr std::string_view kAngleFormat = "[h]\"\xC2\xB0\"mm\"'\"ss\"''\"";
// A time value without the angle setting still reads as a time.
constexpr std::string_view kTimeFormat = "[h]:mm:ss";
constexpr std::string_view kNoData = "no data";

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A time or angle text ("1:02:03", "-1:02:03,5") with "." before its
// fraction, as the cell input reads it; nothing for any other text.
std::optional<std::string> TimeInput(std::string_view text) {
    std::string out(text);
    const std::size_t start = !out.empty() && out.front() == '-' ? 1 : 0;
    if (out.find(':') == std::string::npos || out.size() == start) return std::nullopt;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == ',') out[i] = '.';
        if (!((out[i] >= '0' && out[i] <= '9') || out[i] == ':' || out[i] == '.')) return std::nullopt;
    }
    return out;
}

// The value dispatch hands a negative angle over as the formula that
// negates the quoted time (=-"1:02:03"). The cell gets the number that
// formula gives, so no text from a gauge is ever evaluated as a formula.
std::string CellInputOf(std::string_view value) {
    constexpr std::string_view kHead = "=-\"";
    if (value.size() > kHead.size() + 1 && value.substr(0, kHead.size()) == kHead && value.back() == '"') {
        const std::string_view time = value.substr(kHead.size(), value.size() - kHead.size() - 1);
        if (time.front() != '-') {
            if (auto t = TimeInput(time)) return "-" + *t;
        }
        return std::string(value);
    }
    if (auto t = TimeInput(value)) return *t;
    return std::string(value);
}

bool IsTemplateExtension(const fs::path& file) {
    const std::string ext = file.extension().string();
    for (std::string_view t : {".xlt", ".xltx", ".xltm", ".ots"}) {
        if (PathResolver::sameNameIgnoringCase(ext, t)) return true;
    }
    return false;
}

bool BarcodeAcceptable(std::string_view barcode) {
    if (barcode.empty() || barcode.find("..") != std::string_view::npos) return false;
    for (char c : barcode) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string PaddedNumber(std::uint32_t n, std::size_t digits) {
    std::string s = std::to_string(n);
    if (s.size() < digits) s.insert(0, digits - s.size(), '0');
    return s;
}

}  // namespace

tExcelOutput::tExcelOutput(SpreadsheetHost& spreadsheet, tDeviceSet& devices, MessagePoster& poster,
                           const Clock& clock, tExcelOutputHost& host)
    : spreadsheet_(spreadsheet),
      devices_(devices),
      poster_(poster),
      clock_(clock),
      host_(host),
      ticks_(clock) {}

tExcelOutput::~tExcelOutput() = default;

// ---- Messages and log ---------------------------------------------------

tExcelOutput::Value tExcelOutput::ValueOf(const tDevice& device) {
    return {device.ActMesswertStr, device.ActMesswertParam, device.ActMesswertParamOld};
}

bool tExcelOutput::QueuedBehindRoad(int devIdx, const char* what, std::function<void(tDeviceSet&)> work) {
    if (!road_->Taken()) return false;
    // The call in progress owns the settings, the objects and the walk it
    // works with: this one waits for it and keeps its place in the queue.
    Log(devIdx, std::string(what) + " queued: another call waits for the spreadsheet");
    const std::uint64_t generation = host_.ExcelSettings().Generation;
    // The device's station section names the same gauge in a set built again.
    const std::string section =
        devIdx >= 0 && devIdx < devices_.Count() ? devices_.At(devIdx).IniBlockName() : std::string();
    road_->After([this, alive = std::weak_ptr<int>(alive_), generation, what, devIdx, section,
                  work = std::move(work)] {
        if (alive.expired()) return;
        // Device numbers name the devices of the set they were given for:
        // in another set the work is refused where the operator sees it.
        if (host_.ExcelSettings().Generation != generation) {
            RefuseForRebuiltSet(devIdx, section, what);
            return;
        }
        work(devices_);
    });
    return true;
}

void tExcelOutput::RefuseForRebuiltSet(int devIdx, const std::string& section, const char* what) {
    FrmDiag().AddLog((devIdx >= 0 ? std::to_string(devIdx) + ": " : std::string()) + what +
                     " not done: the device set was built again before it could run");
    if (section.empty()) return;
    settings_ = host_.ExcelSettings();
    int index = -1;
    if (tDevice* device = DeviceOfSection(devices_, section, &index))
        PostDeviceError(*device, index, settings_.StrNotDeliveredRebuilt);
}

void tExcelOutput::Log(int devIdx, const std::string& text) const {
    FrmDiag().AddDebug(devIdx >= 0 ? std::to_string(devIdx) + ": " + text : text);
}

void tExcelOutput::Post(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam, std::string payload) {
    poster_.post(msg, wParam, lParam, std::move(payload), settings_.Generation);
}

void tExcelOutput::PostDeviceError(tDevice& device, int devIdx, const std::string& text) {
    device.SetErrorTxt(text);
    Post(WM_ERRORMSG, kErrExcel, devIdx, text);
}

std::string tExcelOutput::Shown(const std::exception& e) const {
    if (const auto* noAnswer = dynamic_cast<const SpreadsheetNoAnswerError*>(&e))
        return WithDetails(settings_.StrXlsNoAnswer, {std::to_string(noAnswer->boundSeconds())});
    const auto* refused = dynamic_cast<const SpreadsheetError*>(&e);
    if (refused == nullptr) return e.what();
    const std::string& text = settings_.StrXlsReason[static_cast<std::size_t>(refused->reason())];
    if (text.empty()) return e.what();
    // The operator reads it translated; the log keeps the English words and
    // what the office said.
    Log(-1, std::string("Spreadsheet: ") + e.what());
    return WithDetails(text, refused->details());
}

void tExcelOutput::PostGeneralError(const std::string& text) {
    host_.SetGeneralErrorTxt(text);
    Post(WM_ERRORMSG, kErrExcel, -1, text);
}

// ---- Connection ---------------------------------------------------------

bool tExcelOutput::ConnectExcel(tDevice* device, int devIdx) {
    std::string reason;
    if (failedStartTick_ && clock_.nowMs() - *failedStartTick_ < kExcelStartBackOffMs) {
        // A start failed a moment ago: another one would block the window
        // again for nothing. The value fails at once and is shown as failed.
        // Said again in the language of the moment.
        reason = Shown(*failedStart_);
        Log(devIdx, std::string("CreateOleObject skipped, the last start failed: ") + failedStart_->what());
    } else {
        try {
            SpreadsheetConnection c = spreadsheet_.connect();
            // Asking proves that the application answers; the value written
            // does not depend on it.
            (void)c.app->decimalSeparator();
            excelAppl_ = std::move(c.app);
            failedStartTick_.reset();
            Log(devIdx,
                c.reach == SpreadsheetReach::Attached ? "GetActiveOleObject Ok" : "CreateOleObject Ok");
            return true;
        } catch (const SpreadsheetStartError& e) {
            reason = Shown(e);
            failedStartTick_ = clock_.nowMs();
            failedStart_ = e;
            Log(devIdx, std::string("CreateOleObject FAILS: ") + e.what());
        } catch (const std::exception& e) {
            reason = Shown(e);
            Log(devIdx, std::string("CreateOleObject FAILS: ") + e.what());
        }
    }
    excelAppl_.reset();
    if (device) {
        PostDeviceError(*device, devIdx, settings_.StrErrXls + " " + reason);
    } else {
        PostGeneralError(settings_.StrXlsConnectError + " " + reason);
    }
    return false;
}

void tExcelOutput::UnConnectExcel() {
    actWorksheet_.reset();
    actWorkbook_.reset();
    excelAppl_.reset();
}

std::optional<std::string> tExcelOutput::ResolvePath(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const std::string base = settings_.DataFolder.empty() ? std::string("/") : settings_.DataFolder;
    return PathResolver::resolve(base, path);
}

// ---- Workbook and sheet -------------------------------------------------

tExcelOutput::BookSearch tExcelOutput::FindBookById(const std::string& id, int* index) {
    int count = 0;
    try {
        count = excelAppl_->workbookCount();
    } catch (const SpreadsheetError& e) {
        listError_ = Shown(e);
        return BookSearch::ListFailed;
    }
    for (int i = 1; i <= count; ++i) {
        // A workbook that cannot be read (closed meanwhile, no sheets) is
        // simply not the one.
        try {
            auto book = excelAppl_->workbook(i);
            if (book->sheetCount() < 1) continue;
            if (book->sheet(1)->comment(kExcelBookIdCell) == id) {
                actWorkbook_ = std::move(book);
                workBookFound_ = bookIdSFound_ = true;
                if (index) *index = i;
                return BookSearch::Found;
            }
        } catch (const SpreadsheetError&) {
        }
    }
    return BookSearch::NotFound;
}

std::string tExcelOutput::ListFailedText() const {
    std::string text = settings_.StrErrXls + " " + settings_.StrXlsNoList;
    if (!listError_.empty()) text += ": " + listError_;
    return text;
}

std::optional<std::string> tExcelOutput::ExistingFile(tDevice& device, int devIdx, const std::string& file,
                                                      const std::string& errorText) {
    const auto path = ResolvePath(file);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) {
        PostDeviceError(device, devIdx, errorText + " " + file);
        return std::nullopt;
    }
    return path;
}

bool tExcelOutput::OpenFileWorkbook(tDevice& device, int devIdx, const std::string& file) {
    const auto path = ExistingFile(device, devIdx, file, settings_.StrErrXlsDatei);
    if (!path) return false;
    try {
        // The workbook of that file when it is open already, else loaded.
        const fs::path want = fs::path(*path).lexically_normal();
        const int count = excelAppl_->workbookCount();
        bool wasOpen = false;
        for (int i = 1; i <= count && !actWorkbook_; ++i) {
            auto book = excelAppl_->workbook(i);
            if (book->path().lexically_normal() == want) {
                actWorkbook_ = std::move(book);
                wasOpen = true;
            }
        }
        if (!actWorkbook_) {
            actWorkbook_ = excelAppl_->open(want);
            Log(devIdx, "Load Workbook " + Quoted(want.string()));
        }
        workBookFound_ = true;
        std::optional<std::string> id;
        if (actWorkbook_->sheetCount() > 0) {
            try {
                id = actWorkbook_->sheet(1)->comment(kExcelBookIdCell);
            } catch (const SpreadsheetError&) {
            }
        }
        if (UsableExcelBookId(id)) {
            bookIdSFound_ = true;
            if (!wasOpen) Log(devIdx, "BookIds readed in Sheet 1: " + Quoted(*id));
            if (*id != device.ExcelBookIdS) {
                device.ExcelBookIdS = *id;
                if (!wasOpen) RestartXlsWalk(device);
            }
        } else if (!wasOpen) {
            device.ExcelBookIdS = NewExcelBookId(ticks_.NowTicks());
            RestartXlsWalk(device);
            Log(devIdx, "New BookIds set: " + device.ExcelBookIdS);
        } else if (device.ExcelBookIdS.empty()) {
            // Open already but without an id: it gets one with this value.
            device.ExcelBookIdS = NewExcelBookId(ticks_.NowTicks());
        }
        return true;
    } catch (const SpreadsheetError& e) {
        actWorkbook_.reset();
        workBookFound_ = false;
        device.ExcelBookIdS.clear();
        PostDeviceError(device, devIdx, settings_.StrErrXlsDatei + " " + Shown(e));
        return false;
    }
}

bool tExcelOutput::ActivateExcelWorkBookAndSheet(tDevice& device, int devIdx) {
    namedPlace_ = NextXlsValuePlace(device);
    TakeTarget(device);
    TellValueCell(device, devIdx);
    bool listFailed = xlsVorlageSlct_ && FindTemplateBook(device, devIdx) == BookSearch::ListFailed;
    if (!listFailed && !workBookFound_ && !device.ExcelBookIdS.empty())
        listFailed = SearchBookOfDevice(device, devIdx, true) == BookSearch::ListFailed;
    if (!listFailed && !workBookFound_ && xlsVorlageSlct_) ReleaseGoneBookId(device);
    if (listFailed) {
        device.ExcelBookIdS.clear();
        PostDeviceError(device, devIdx, ListFailedText());
        return false;
    }
    if (!workBookFound_ && !OpenTargetWorkbook(device, devIdx)) return false;
    TellValueCell(device, devIdx);
    return FindCycleSheet(device, devIdx);
}

// The target in effect (the global one overrides the gauge's); a target
// that changed since the last value starts a new workbook and walk.
void tExcelOutput::TakeTarget(tDevice& device) {
    workBookFound_ = workSheetFound_ = bookIdSFound_ = false;
    actWorkbook_.reset();
    actWorksheet_.reset();
    const bool glob = settings_.XlsGlobSlct;
    xlsVorlageSlct_ = glob ? settings_.XlsGlobVorlageSlct : device.MwXlsZielVorlageSlct;
    xlsVorlage_ = glob ? settings_.XlsGlobVorlage : device.MwXlsZielVorlage;
    xlsFile_ = glob ? settings_.XlsGlobFile : device.MwXlsZielFile;

    const bool changed = (!xlsVorlageSlct_ && !SameTargetFile(xlsFile_, device.LastXlsFile)) ||
                         xlsVorlageSlct_ != device.LastXlsVorlageSlct ||
                         (xlsVorlageSlct_ && xlsVorlage_ != device.LastXlsVorlage);
    if (changed) {
        device.ExcelBookIdS.clear();
        device.LastXlsVorlageSlct = xlsVorlageSlct_;
        device.LastXlsFile = xlsFile_;
        device.LastXlsVorlage = xlsVorlage_;
        RestartXlsWalk(device);
    }
    device.LastWorkSheetName = CurrentXlsCycle(device).Table;
}

// The fixed target is read back spelled as the file system has it, the last
// target kept beside it as it was stored (as typed in the settings): the
// two name one workbook when they name one file, whatever their case.
bool tExcelOutput::SameTargetFile(const std::string& file, const std::string& last) const {
    if (file == last) return true;
    const auto resolved = ResolvePath(file);
    return resolved && resolved == ResolvePath(last);
}

tExcelOutput::BookSearch tExcelOutput::SearchBookOfDevice(tDevice& device, int devIdx, bool logIndex) {
    int index = 0;
    const BookSearch s = FindBookById(device.ExcelBookIdS, &index);
    if (s == BookSearch::Found && logIndex) {
        Log(devIdx,
            "BookIds readed in Workbook " + std::to_string(index) + ": " + Quoted(device.ExcelBookIdS));
    }
    return s;
}

// Template mode: the workbook made for the gauge's book id when it is still
// open; else the cycle starts again, and a gauge without a workbook of its
// own takes the book id of another gauge's new workbook or a new one.
tExcelOutput::BookSearch tExcelOutput::FindTemplateBook(tDevice& device, int devIdx) {
    BookSearch s = BookSearch::NotFound;
    if (!device.ExcelBookIdS.empty()) s = SearchBookOfDevice(device, devIdx, false);
    const bool listFailed = s == BookSearch::ListFailed;
    if (!workBookFound_ && !listFailed) {
        ResetExcelCycle(device);
        Log(devIdx, "Zyklus reset");
        TellValueCell(device, devIdx);
    }
    if (workBookFound_) {
        device.MwXlsTableDefined = true;
    } else if (!device.MwXlsTableDefined && !listFailed) {
        JoinNewestBookOfTemplate(device, devIdx);
        device.MwXlsTableDefined = true;
    }
    return s;
}

// Joins the newest workbook another gauge made from the same template since
// this gauge's previous one; without one the gauge gets a new book id.
void tExcelOutput::JoinNewestBookOfTemplate(tDevice& device, int devIdx) {
    const bool glob = settings_.XlsGlobSlct;
    const tDevice* newest = nullptr;
    for (int i = 0; i < devices_.Count(); ++i) {
        const tDevice& g = devices_.At(i);
        if (&g == &device || !g.IsGauge() || g.MwZielAppl != zaExcel) continue;
        const bool gTemplateMode = glob ? settings_.XlsGlobVorlageSlct : g.MwXlsZielVorlageSlct;
        const std::string& gTemplate = glob ? settings_.XlsGlobVorlage : g.MwXlsZielVorlage;
        if (!gTemplateMode || g.ExcelBookIdS.empty() || g.ExcelBookIdS == device.ExcelBookIdS ||
            !PathResolver::sameNameIgnoringCase(gTemplate, xlsVorlage_)) {
            continue;
        }
        Log(devIdx, "Tbl Comp " + Quoted(g.ExcelBookIdS) + " " + Quoted(device.ExcelBookIdS));
        if (g.ExcelBookIdS != device.ExcelBookIdSAlt &&
            ExcelBookIdNewer(g.ExcelBookIdS, device.ExcelBookIdSAlt) &&
            (!newest || ExcelBookIdNewer(g.ExcelBookIdS, newest->ExcelBookIdS))) {
            newest = &g;
        }
    }
    if (newest) {
        device.ExcelBookIdS = newest->ExcelBookIdS;
        device.LastXlsVorlage = newest->LastXlsVorlage;
        Log(devIdx, "Tbl Found " + device.ExcelBookIdS);
    } else {
        device.ExcelBookIdS = NewExcelBookId(ticks_.NowTicks());
        Log(devIdx, "Tbl New " + device.ExcelBookIdS);
    }
}

// Nobody has the gauge's book id open any more: it must not tie other
// gauges to a workbook that is gone, and the gauge gets a new one.
void tExcelOutput::ReleaseGoneBookId(tDevice& device) {
    const std::string gone = device.ExcelBookIdS;
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& g = devices_.At(i);
        if (&g != &device && !gone.empty() && g.ExcelBookIdS == gone) g.ExcelBookIdS.clear();
    }
    device.ExcelBookIdS = NewExcelBookId(ticks_.NowTicks());
}

// A new workbook from the template, or the target file's workbook.
bool tExcelOutput::OpenTargetWorkbook(tDevice& device, int devIdx) {
    if (!xlsVorlageSlct_) return OpenFileWorkbook(device, devIdx, xlsFile_);
    RestartXlsWalk(device);
    // The workbook made now is this run's own: its first cell is known.
    NoteBookReached(device, devIdx);
    TellValueCell(device, devIdx);
    const auto path = ExistingFile(device, devIdx, xlsVorlage_, settings_.StrErrXlsVorlage);
    if (!path) return false;
    try {
        actWorkbook_ = excelAppl_->openFromTemplate(*path);
        workBookFound_ = true;
    } catch (const SpreadsheetError& e) {
        PostDeviceError(device, devIdx, settings_.StrErrXlsVorlage + " " + Shown(e));
        return false;
    }
    return true;
}

bool tExcelOutput::FindCycleSheet(tDevice& device, int devIdx) {
    try {
        const std::string& table = CurrentXlsCycle(device).Table;
        actWorksheet_ = actWorkbook_->findSheet(table);
        if (actWorksheet_) {
            workSheetFound_ = true;
            Log(devIdx, "Worksheet " + table + " found");
        }
    } catch (const SpreadsheetError& e) {
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        return false;
    }
    return true;
}

// ---- Writing a value ----------------------------------------------------

std::string tExcelOutput::ItemText(const tDevice& device, int item) const {
    switch (item) {
        case 1: {
            std::string name(TrimSpacesAndTabs(device.DeviceName));
            if (name.empty() && device.InterfaceType_ == itFTD2USB && device.Link) {
                name = device.Link->SerialNumber();
            }
            return name;
        }
        case 2:
            return PaddedNumber(device.IdSerienNr, 8);
        case 3:
            return PaddedNumber(device.IdTeileNr, 7);
        case 4:
            return formatSettings().formatShortDate(clock_.localNow());
        case 5:
            return formatSettings().formatLongTime(clock_.localNow());
        default:
            return {};
    }
}

int tExcelOutput::SendMwToExcel(tDevice& device, int devIdx) {
    return SendValue(device, devIdx, ValueOf(device));
}

int tExcelOutput::SendValue(tDevice& device, int devIdx, const Value& value) {
    if (QueuedBehindRoad(devIdx, "SendMwTo", [this, devIdx, value](tDeviceSet& set) {
            if (devIdx >= set.Count()) return;
            // Whoever asked has returned long since: a cycle this work
            // ends is told through the host.
            const int result = SendValue(set.At(devIdx), devIdx, value);
            if (result == kXlsCycleEnded || result == kXlsCycleEndedNotWritten)
                host_.CycleEnded(devIdx, result == kXlsCycleEnded);
        }))
        return kXlsQueued;
    const tSpreadsheetRoad::Scope road(*road_);
    settings_ = host_.ExcelSettings();
    Log(devIdx, "SendMwTo BEGIN");
    int result = kXlsDelivered;
    if (device.CycleStopped) {
        device.LstAntworten.Clear();
    } else if (!ConnectExcel(&device, devIdx)) {
        Log(devIdx, "Error Connect Excel");
        result = kXlsConnectFailed;
    } else if (!ActivateExcelWorkBookAndSheet(device, devIdx)) {
        Log(devIdx, "Error Activate Workbook and Sheet");
        result = kXlsWorkbookFailed;
    } else {
        NoteBookReached(device, devIdx);
        result = WriteValue(device, devIdx, value);
        // The walk moved on (a skip's too, which no value refreshes the row
        // after): the row names the cell the next value goes to.
        TellValueCell(device, devIdx);
    }
    UnConnectExcel();
    Log(devIdx, "SendMwTo END");
    return result;
}

int tExcelOutput::WriteValue(tDevice& device, int devIdx, const Value& value) {
    if (!PrepareCycleSheet(device, devIdx)) return kXlsWorkbookFailed;
    if (!bookIdSFound_ && !WriteBookId(device, devIdx)) return kXlsBookIdFailed;
    if (!ActivateCycleSheet(device, devIdx)) return kXlsWorkbookFailed;
    try {
        return WriteCells(device, devIdx, value);
    } catch (const SpreadsheetError& e) {
        Log(devIdx, std::string("Error sendig To Excel: ") + e.what());
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        return kXlsWriteFailed;
    }
}

// The sheet of the current cycle (added when the workbook has none of that
// name), the walk held inside the cycle and the workbook brought forward.
bool tExcelOutput::PrepareCycleSheet(tDevice& device, int devIdx) {
    if (!workBookFound_ || !actWorkbook_) {
        PostDeviceError(device, devIdx, settings_.StrErrXls + " no workbook");
        return false;
    }
    const rMwXlsZielCycle& cycle = CurrentXlsCycle(device);
    std::string step = "Error activating Workbook";
    try {
        if (!workSheetFound_) {
            step = "Error adding Worksheet";
            RestartXlsCycleCells(device);
            TellValueCell(device, devIdx);
            actWorksheet_ = actWorkbook_->addSheet();
            actWorksheet_->rename(cycle.Table);
            bookIdSFound_ = false;
        }
        ClampXlsWalk(device);
        step = "Error activating Workbook";
        actWorkbook_->activate();
    } catch (const SpreadsheetError& e) {
        Log(devIdx, step);
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        return false;
    }
    return true;
}

// The book id as the comment of the first sheet's id cell, so that the
// workbook is recognised by the next value.
bool tExcelOutput::WriteBookId(tDevice& device, int devIdx) {
    try {
        auto first = actWorkbook_->sheet(1);
        first->activate();
        first->activateCell(kExcelBookIdCell);
        try {
            first->addComment(kExcelBookIdCell, device.ExcelBookIdS);
        } catch (const SpreadsheetError&) {
            // A comment is there already (from the template or an older
            // id): replace it.
            first->activateCell(kExcelBookIdCell);
            first->deleteComment(kExcelBookIdCell);
            first->addComment(kExcelBookIdCell, device.ExcelBookIdS);
        }
        return true;
    } catch (const SpreadsheetError& e) {
        Log(devIdx, "Error writing ExcelBookIdS");
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        return false;
    }
}

bool tExcelOutput::ActivateCycleSheet(tDevice& device, int devIdx) {
    try {
        actWorksheet_->activate();
    } catch (const SpreadsheetError& e) {
        Log(devIdx, "Error activating Worksheet");
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        return false;
    }
    return true;
}

namespace {

// Template mode: cells someone filled meanwhile are left alone (`own`
// excepted). False when the cycle ended before an empty cell.
bool SkipFilledCells(tDevice& device, Worksheet& sheet, CellPos& cell, std::optional<CellPos> own) {
    while (cell != own && !isEmpty(sheet.value(cell))) {
        if (!NextXlsCell(device)) return false;
        cell = XlsWalkCell(device);
    }
    return true;
}

}  // namespace

std::optional<CellPos> tExcelOutput::SettleGivenUpWrite(tDevice& device, int devIdx, Worksheet& sheet) {
    const auto it = givenUp_.find(devIdx);
    if (it == givenUp_.end()) return std::nullopt;
    const GivenUpWrite write = std::move(it->second);
    givenUp_.erase(it);
    if (write.bookId != device.ExcelBookIdS ||
        !PathResolver::sameNameIgnoringCase(write.sheet, CurrentXlsCycle(device).Table))
        return std::nullopt;
    if (sheet.value(write.cell) != write.value) return std::nullopt;
    Log(devIdx, "A value given up was written later; its cell takes the next value");
    return write.cell;
}

int tExcelOutput::WriteCells(tDevice& device, int devIdx, const Value& v) {
    Worksheet& sheet = *actWorksheet_;
    const std::string value = v.text.empty() ? std::string() : MakeMwStr(v.text, settings_.ExcelDecSep);
    CellPos cell = XlsWalkCell(device);
    bool cycleEnded = false;
    // The cycle ended before the value found a cell of its own.
    bool noFreeCell = false;
    if (xlsVorlageSlct_) {
        const std::optional<CellPos> own = SettleGivenUpWrite(device, devIdx, sheet);
        cycleEnded = noFreeCell = !SkipFilledCells(device, sheet, cell, own);
        if (!cycleEnded) TellValueCell(device, devIdx);
    }
    if (!cycleEnded) {
        bool written = false;
        try {
            WriteValueAndItems(device, devIdx, cell, value, v, written);
        } catch (const SpreadsheetError& e) {
            // A value in its cell is delivered: what failed after it costs
            // the operator no measurement.
            if (!written) throw;
            Log(devIdx, std::string("Error after the value was written: ") + e.what());
        }
        cycleEnded = !NextXlsCell(device);
        if (!cycleEnded) cell = XlsWalkCell(device);
    }
    int result = kXlsDelivered;
    if (cycleEnded) {
        EndCycle(device, devIdx);
        result = kXlsCycleEnded;
        ++cell.row;
    }
    try {
        sheet.activateCell(cell);
        if (!host_.QuorixHasFocus()) excelAppl_->setVisible(true);
    } catch (const SpreadsheetError& e) {
        Log(devIdx, std::string("Error showing the next cell: ") + e.what());
    }
    if (noFreeCell && !value.empty()) {
        // Every cell left was filled: the cycle ends all the same, but the
        // measurement is in no cell, which the operator must not take for
        // a delivered one. (A skip has nothing to lose.)
        Log(devIdx, "Value not written: no free cell left in the cycle");
        PostDeviceError(device, devIdx, settings_.StrXlsNoFreeCell);
        return kXlsCycleEndedNotWritten;
    }
    if (value != kNoData) {
        Post(WM_ERRORMSG, kErrNone, devIdx);
    }
    return result;
}

// Where the value starts, for the step back; the cells written are added to
// the record as they are written.
tExcelOutput::LastWrite& tExcelOutput::RecordStepBack(tDevice& device, int devIdx, CellPos cell) {
    device.LastExcelStep = rLastExcelStep{true, device.ExcelBookIdS, cell.row, cell.column};
    LastWrite& last = lastWrites_[devIdx];
    last = LastWrite{device.ExcelBookIdS, device.MwXlsZielActCycle, cell, {}};
    Post(WM_SCHRITTZURUECK, 0, 1);
    return last;
}

// The cells of one value and its additional items: the first at the walk's
// cell; items after the first go to the next cell of the walk when they are
// in line with the values, else beside the value. Once the walk has no next
// cell, nothing more is written.
class tValueCells {
  public:
    tValueCells(tDevice& device, Worksheet& sheet, CellPos& cell, std::vector<CellPos>& written,
                bool hasItems)
        : device_(device),
          sheet_(sheet),
          cell_(cell),
          written_(written),
          hasItems_(hasItems),
          inLine_(device.MwXlsZielColRowSlct == device.MwXlsZielZusatzColRowSlct) {}

    void Value(const std::string& value, std::string_view timeFormat) {
        if (!NextCell()) return;
        valueCell_ = cell_;
        sheet_.setValue(cell_, CellInputOf(value));
        valueWritten_ = true;
        if (value.find(':') != std::string::npos) sheet_.setNumberFormat(cell_, timeFormat);
    }
    void Item(const std::string& text) {
        if (!NextCell()) return;
        // Items stay texts: a serial number keeps its leading zeros and a
        // date its form.
        sheet_.setText(cell_, text);
        sheet_.activateCell(cell_);
    }
    bool WalkEnded() const { return walkEnded_; }
    bool InLine() const { return inLine_; }
    bool ValueWritten() const { return valueWritten_; }
    // The cell the value went (or was going) to.
    std::optional<CellPos> ValueCell() const { return valueCell_; }

  private:
    bool NextCell() {
        if (!Advance()) {
            walkEnded_ = true;
            return false;
        }
        sheet_.activateCell(cell_);
        written_.push_back(cell_);
        return true;
    }
    bool Advance() {
        if (first_ || !hasItems_) {
            first_ = false;
            return true;
        }
        if (inLine_) {
            if (!NextXlsCell(device_)) return false;
            cell_ = XlsWalkCell(device_);
        } else if (device_.MwXlsZielColRowSlct) {
            ++cell_.column;
        } else {
            ++cell_.row;
        }
        return true;
    }

    tDevice& device_;
    Worksheet& sheet_;
    CellPos& cell_;
    std::vector<CellPos>& written_;
    const bool hasItems_;
    const bool inLine_;
    bool first_ = true;
    bool walkEnded_ = false;
    bool valueWritten_ = false;
    std::optional<CellPos> valueCell_;
};

void tExcelOutput::WriteValueAndItems(tDevice& device, int devIdx, CellPos& cell, const std::string& text,
                                      const Value& v, bool& written) {
    LastWrite& last = RecordStepBack(device, devIdx, cell);
    const int k = settings_.CntZusatzDaten();
    tValueCells cells(device, *actWorksheet_, cell, last.cells, k > 0);
    try {
        WriteCellsOfValue(device, cells, text, v, k);
    } catch (const SpreadsheetNoAnswerError&) {
        written = cells.ValueWritten();
        // The application may still carry the write out after the output
        // gave it up; the next value of the device looks.
        if (!written && cells.ValueCell())
            givenUp_[devIdx] = {device.ExcelBookIdS, CurrentXlsCycle(device).Table, *cells.ValueCell(),
                                interpretCellInput(CellInputOf(text))};
        throw;
    } catch (const SpreadsheetError&) {
        written = cells.ValueWritten();
        throw;
    }
    written = true;
}

void tExcelOutput::WriteCellsOfValue(tDevice& device, tValueCells& cells, const std::string& value,
                                     const Value& v, int k) {
    const std::string_view timeFormat = settings_.ExcelFormatNegativAngels ? kAngleFormat : kTimeFormat;
    const bool withItems = k > 0 && (!cells.InLine() || v.param == 0 || v.paramOld == 0);
    if (!withItems) {
        cells.Value(value, timeFormat);
        return;
    }
    if (value.empty()) return;
    const auto& order = settings_.ZusatzSortIdx;
    const int valuePos = order[kItemValue];
    for (const int item : ItemsInOutputOrder(order)) {
        if (cells.WalkEnded()) break;
        if (!settings_.ZusatzEnabled(item)) continue;
        if (item == kItemValue) {
            cells.Value(value, timeFormat);
            continue;
        }
        // In line, the items of a multi-part answer come once: those before
        // the value with its first part, those after it with its last.
        const int p = order[static_cast<std::size_t>(item)];
        if (cells.InLine() && p <= valuePos && v.paramOld != 0) continue;
        if (cells.InLine() && p >= valuePos && v.param != 0) continue;
        cells.Item(ItemText(device, item));
    }
}

void tExcelOutput::NoteBookReached(const tDevice& device, int devIdx) {
    if (device.ExcelBookIdS.empty() || !booksReached_.insert(device.ExcelBookIdS).second) return;
    // The row said "next free cell" while only the office knew: now the
    // walk's cell is known.
    if (devIdx >= 0) Post(WM_REFRESHDEST, 0, devIdx);
}

bool tExcelOutput::XlsBookReached(const std::string& bookId) const {
    return booksReached_.count(bookId) > 0;
}

void tExcelOutput::TellValueCell(const tDevice& device, int devIdx) {
    const XlsWalkPlace place = NextXlsValuePlace(device);
    if (devIdx < 0 || place == namedPlace_) return;
    namedPlace_ = place;
    Post(WM_REFRESHDEST, 0, devIdx);
}

// The measuring cycle has no next cell: it starts again with the next value.
void tExcelOutput::EndCycle(tDevice& device, int devIdx) {
    ResetExcelCycle(device);
    Log(devIdx, "Zykus reset (Ende 1)");
    if (device.InterfaceType_ == itZorvUSB) device.CycleStopped = true;
    device.LstAntworten.Clear();
}

// ---- Incoming inspection ------------------------------------------------

int tExcelOutput::SendMwToExcelIncomeInspect(tDevice& device, int devIdx) {
    return SendValueIncomeInspect(devIdx, ValueOf(device));
}

int tExcelOutput::SendValueIncomeInspect(int devIdx, const Value& v) {
    if (QueuedBehindRoad(devIdx, "SendMwTo",
                         [this, devIdx, v](tDeviceSet&) { SendValueIncomeInspect(devIdx, v); }))
        return kXlsQueued;
    const tSpreadsheetRoad::Scope road(*road_);
    settings_ = host_.ExcelSettings();
    if (!ConnectExcel(nullptr, -1)) return kXlsConnectFailed;
    Log(devIdx, "SendMwTo BEGIN");
    const std::string value = v.text.empty() ? std::string() : MakeMwStr(v.text, settings_.ExcelDecSep);
    int result = kXlsDelivered;
    try {
        auto active = excelAppl_->activeCell();
        if (!active) throw SpreadsheetError("no workbook is active");
        active->sheet->activateCell(active->pos);
        active->sheet->setValue(active->pos, CellInputOf(value));
        active->sheet->activateCell(CellPos{active->pos.row, active->pos.column + 1});
    } catch (const SpreadsheetError& e) {
        Log(devIdx, std::string("No Excel-Table Loaded: ") + e.what());
        PostGeneralError(settings_.StrXlsNoTable);
        result = kXlsWriteFailed;
    }
    UnConnectExcel();
    return result;
}

void tExcelOutput::LoadExcelTable(const std::string& barcode) {
    if (road_->Taken()) {
        // Another workbook would come to the front under the value being
        // written: the operator scans the code again afterwards.
        Log(-1, "Barcode refused: another value is being written to the spreadsheet");
        host_.ShowMessage(settings_.StrXlsNotNow + " " + settings_.StrXlsBusy);
        return;
    }
    const tSpreadsheetRoad::Scope road(*road_);
    settings_ = host_.ExcelSettings();
    if (!BarcodeAcceptable(barcode)) {
        Log(-1, "Barcode refused: " + DiagLog::escapeControlChars(barcode));
        host_.ShowMessage(settings_.StrBadBarcode + " " + barcode);
        return;
    }
    const auto folder = settings_.IncomeInspectPath.empty()
                            ? std::nullopt
                            : ResolvePath(withTrailingSlash(settings_.IncomeInspectPath));
    std::optional<std::string> file;
    if (folder) file = PathResolver::resolveInside(*folder, barcode + "." + settings_.IncomeInspectExt);
    std::error_code ec;
    // The file must lie in the folder also after links are followed.
    bool inside = false;
    if (file && fs::is_regular_file(*file, ec)) {
        const fs::path realFolder = fs::weakly_canonical(*folder, ec);
        const fs::path realFile = fs::weakly_canonical(*file, ec);
        const auto rel = realFile.lexically_relative(realFolder);
        inside = !ec && !rel.empty() && *rel.begin() != "..";
    }
    if (!inside) {
        const std::string shown =
            file ? *file : settings_.IncomeInspectPath + barcode + "." + settings_.IncomeInspectExt;
        host_.ShowMessage(settings_.StrXlsNoTemplate + "\n\r" + shown);
        return;
    }
    if (!ConnectExcel(nullptr, -1)) return;
    try {
        actWorkbook_ =
            IsTemplateExtension(*file) ? excelAppl_->openFromTemplate(*file) : excelAppl_->open(*file);
        actWorksheet_ = actWorkbook_->sheet(settings_.IncomeInspectSheet);
        excelAppl_->setVisible(true);
        actWorkbook_->activate();
        actWorksheet_->activate();
    } catch (const SpreadsheetError& e) {
        Log(-1, std::string("Error loading ") + Quoted(*file) + ": " + e.what());
        PostGeneralError(settings_.StrErrXlsDatei + " " + *file);
    }
    UnConnectExcel();
}

// ---- Step back ----------------------------------------------------------

bool tExcelOutput::StepBackDevice(tDevice& device, int devIdx) {
    const rLastExcelStep step = device.LastExcelStep;
    const CellPos first{step.Row, step.Col};
    // The cells the write recorded, when the record is of this very write.
    std::vector<CellPos> cells{first};
    auto it = lastWrites_.find(devIdx);
    const bool recorded =
        it != lastWrites_.end() && it->second.bookId == step.ExcelBookIdS && it->second.first == first;
    if (recorded) {
        cells = it->second.cells;
        device.MwXlsZielActCycle = it->second.cycle;
    } else if (device.MwXlsZielColRowSlct != device.MwXlsZielZusatzColRowSlct) {
        // Items beside the value: one cell per enabled item.
        const int k = settings_.CntZusatzDaten();
        for (int i = 1; i <= k; ++i) {
            cells.push_back(device.MwXlsZielColRowSlct ? CellPos{first.row, first.column + i}
                                                       : CellPos{first.row + i, first.column});
        }
    }

    if (!ConnectExcel(&device, devIdx)) return false;
    const bool templateMode =
        settings_.XlsGlobSlct ? settings_.XlsGlobVorlageSlct : device.MwXlsZielVorlageSlct;
    if (templateMode) {
        // A workbook made from a template that was closed meanwhile is gone
        // with its values; making a new one just to clear a cell in it would
        // only confuse the operator.
        const BookSearch s = FindBookById(step.ExcelBookIdS, nullptr);
        if (s == BookSearch::ListFailed) {
            PostDeviceError(device, devIdx, ListFailedText());
            UnConnectExcel();
            return false;
        }
        if (s == BookSearch::NotFound) {
            Log(devIdx, "Step back: the workbook " + Quoted(step.ExcelBookIdS) + " is closed");
            device.LastExcelStep.Defined = false;
            lastWrites_.erase(devIdx);
            UnConnectExcel();
            return true;
        }
    }
    device.ExcelBookIdS = step.ExcelBookIdS;
    device.MwXlsTableDefined = true;
    if (!ActivateExcelWorkBookAndSheet(device, devIdx)) {
        UnConnectExcel();
        return false;
    }
    NoteBookReached(device, devIdx);
    try {
        if (!workSheetFound_ || !actWorksheet_) throw SpreadsheetError("the sheet of the last value is gone");
        SetXlsWalkCell(device, first);
        // The row names the cell taken back at once, also when a later
        // gauge of the group fails and no end of the step back is posted.
        TellValueCell(device, devIdx);
        for (const CellPos& c : cells) {
            actWorksheet_->activateCell(c);
            actWorksheet_->setText(c, "");
            actWorksheet_->activateCell(c);
        }
        actWorksheet_->activateCell(first);
        device.LastExcelStep.Defined = false;
        lastWrites_.erase(devIdx);
        excelAppl_->setVisible(true);
    } catch (const SpreadsheetError& e) {
        Log(devIdx, std::string("Error stepping back: ") + e.what());
        PostDeviceError(device, devIdx, settings_.StrErrXls + " " + Shown(e));
        UnConnectExcel();
        return false;
    }
    UnConnectExcel();
    return true;
}

int tExcelOutput::DelLastExcelMw(std::span<const int> lastExcelDevices) {
    StepBack(std::vector<int>(lastExcelDevices.begin(), lastExcelDevices.end()));
    return 0;
}

void tExcelOutput::StepBack(const std::vector<int>& lastExcelDevices) {
    // Asked while a value is being written, it takes that value back once
    // it is in its cell; values that came after it wait behind it.
    if (QueuedBehindRoad(-1, "Step back",
                         [this, lastExcelDevices](tDeviceSet&) { StepBack(lastExcelDevices); }))
        return;
    const tSpreadsheetRoad::Scope road(*road_);
    settings_ = host_.ExcelSettings();
    for (int devIdx : lastExcelDevices) {
        if (devIdx < 0 || devIdx >= devices_.Count()) continue;
        tDevice& device = devices_.At(devIdx);
        // A gauge of the group that wrote nothing has nothing to take back.
        if (!device.LastExcelStep.Defined) continue;
        if (!StepBackDevice(device, devIdx)) return;
    }
    Post(WM_SCHRITTZURUECK, 0, 0);
}

}  // namespace quorix
