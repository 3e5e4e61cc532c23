#pragma once

// The spreadsheet target of a gauge: each value goes into the next cell of
// the gauge's walk through its cycles, in a fixed workbook or in a new one
// made from a template and recognised later by its book id, so that several
// gauges fill the same new workbook. The last values can be taken back, and
// in incoming inspection a scanned barcode chooses the workbook and values
// go to its active cell.
//
// The output connects to the spreadsheet application for every value and
// drops its objects afterwards; the application and its workbooks stay.
// Every failure of the application is caught where it happens, logged,
// shown on the device (WM_ERRORMSG 100) and returned as a failure result,
// so a value that did not arrive is never taken for a delivered one. After
// the application failed to start, values fail at once for
// kExcelStartBackOffMs rather than blocking the window again.
//
// Main thread only. While the output waits for the application, the main
// thread may go on with other work (see ThreadedSpreadsheetHost). Each
// public call enters the spreadsheet road (SpreadsheetRoad.h); a value or
// step back that reaches the output meanwhile waits on the road, in the
// order it came, and is written once the call in progress has ended, never
// mixed into it. A barcode is refused and reported: the operator scans it
// again. The value text is taken when the call begins, so nothing done
// meanwhile changes what is written.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/catalogue/AdditionalItems.h"
#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/DeviceSet.h"
#include "engine/outputs/ExcelWalk.h"
#include "engine/outputs/SpreadsheetRoad.h"
#include "engine/settings/TranslatedTexts.h"
#include "foundation/Clock.h"
#include "foundation/MessagePoster.h"
#include "foundation/Ticks.h"
#include "platform/spreadsheet/Spreadsheet.h"

namespace quorix {

class tDevice;
class tValueCells;

// Results of SendMwToExcel and SendMwToExcelIncomeInspect.
inline constexpr int kXlsDelivered = 0;        // written (or nothing to write)
inline constexpr int kXlsCycleEnded = 1;       // the measuring cycle has ended
inline constexpr int kXlsBookIdFailed = -1;    // writing the book id failed
inline constexpr int kXlsConnectFailed = -2;   // the application could not be reached
inline constexpr int kXlsWorkbookFailed = -3;  // no workbook or sheet to write to
inline constexpr int kXlsWriteFailed = -4;     // writing the cells failed
inline constexpr int kXlsQueued = 4;           // another call waits for the application: written after it
// The measuring cycle has ended without a free cell for the value: it was
// not written, and the device says so (WM_ERRORMSG 100).
inline constexpr int kXlsCycleEndedNotWritten = 5;

// After the application failed to start, values fail at once for this long
// instead of each one waiting for another start.
inline constexpr std::uint64_t kExcelStartBackOffMs = 30'000;

// WM_ERRORMSG numbers of the output.
inline constexpr std::int32_t kErrExcel = 100;
inline constexpr std::int32_t kErrNone = 0;

// The settings the output works with, as they are when a value is written;
// the base holds the additional items beside or after the value.
struct tExcelSettings : tAdditionalItems {
    // Global override: every gauge uses these instead of its own.
    bool XlsGlobSlct = false;
    bool XlsGlobVorlageSlct = true;
    std::string XlsGlobVorlage;
    std::string XlsGlobFile;

    // Angles (h:mm:ss) get the degree format, negative ones too.
    bool ExcelFormatNegativAngels = true;
    // The decimal separator values are written with.
    char ExcelDecSep = '.';

    // Incoming inspection: folder, extension and sheet (1-based) of the
    // workbooks a barcode names.
    std::string IncomeInspectPath;
    std::string IncomeInspectExt = "XLT";
    int IncomeInspectSheet = 1;

    // Relative and Windows-style paths in the settings are taken from here.
    std::string DataFolder;

    // Translated texts shown on the device row.
    std::string StrErrXls = "Excel?";
    std::string StrErrXlsVorlage = "Excel-Vorlage?";
    std::string StrErrXlsDatei = "Excel-Datei?";
    // Translated texts of refusals and waits (see tTranslatedTexts); "%1"
    // in StrXlsNoAnswer stands for the seconds waited.
    std::string StrXlsBusy = "ein anderer Wert wird gerade in die Tabelle geschrieben";
    std::string StrXlsNoAnswer = "die Tabellenkalkulation hat nicht innerhalb von %1 s geantwortet";
    std::string StrXlsNoList = "die Liste der offenen Arbeitsmappen kann nicht gelesen werden";
    std::string StrXlsNotNow = "Die Vorlage kann jetzt nicht geöffnet werden:";
    std::string StrBadBarcode = "Ungültiger Barcode:";
    // The refusals of the spreadsheet host and of the office by their kind
    // (tTranslatedTexts::StrXlsReason).
    std::array<std::string, kSpreadsheetReasonCount> StrXlsReason = SourceLanguageTexts().StrXlsReason;
    // The general errors: no connection (before the reason), no workbook
    // active for incoming inspection, no template (before the path).
    std::string StrXlsConnectError = SourceLanguageTexts().StrXlsConnectError;
    std::string StrXlsNoTable = SourceLanguageTexts().StrXlsNoTable;
    std::string StrXlsNoTemplate = SourceLanguageTexts().StrXlsNoTemplate;
    // Work that waited behind another call and whose device set was built
    // again before it could run.
    std::string StrNotDeliveredRebuilt = SourceLanguageTexts().StrNotDeliveredRebuilt;
    // A value for which the walk had no free cell left.
    std::string StrXlsNoFreeCell = SourceLanguageTexts().StrXlsNoFreeCell;

    // Stamped on every posted message.
    std::uint64_t Generation = 0;
};

// What the output needs of the program around it; the data module
// implements it.
class tExcelOutputHost {
  public:
    virtual ~tExcelOutputHost() = default;
    virtual tExcelSettings ExcelSettings() const = 0;
    // True while a window of the program has the focus: the spreadsheet is
    // then not brought to the front.
    virtual bool QuorixHasFocus() const = 0;
    // The text of a general error (WM_ERRORMSG 100 with LParam -1).
    virtual void SetGeneralErrorTxt(std::string text) = 0;
    // A message box for the operator.
    virtual void ShowMessage(const std::string& text) = 0;
    // Work that waited behind another call (a skip, a value) ended the
    // device's measuring cycle once it ran: its caller has long returned
    // with kXlsQueued, so the host tells the operator instead. `valueWritten`
    // false: the value found no free cell (kXlsCycleEndedNotWritten).
    virtual void CycleEnded(int /*devIdx*/, bool /*valueWritten*/) {}
};

class tExcelOutput {
  public:
    tExcelOutput(SpreadsheetHost& spreadsheet, tDeviceSet& devices, MessagePoster& poster, const Clock& clock,
                 tExcelOutputHost& host);
    ~tExcelOutput();
    tExcelOutput(const tExcelOutput&) = delete;
    tExcelOutput& operator=(const tExcelOutput&) = delete;

    // The road every call enters; the output's own one until the windows
    // give theirs. It must outlive the output.
    void SetRoad(tSpreadsheetRoad& road) { road_ = &road; }
    void SetOwnRoad() { road_ = &ownRoad_; }

    // Writes the device's current value (ActMesswertStr) at its next cell.
    int SendMwToExcel(tDevice& device, int devIdx);
    // Incoming inspection: writes the value at the active cell of the
    // application and moves to the cell on its right.
    int SendMwToExcelIncomeInspect(tDevice& device, int devIdx);

    // Step back: clears the cells the last value of each listed device
    // wrote and sets its walk back to that cell. Posts WM_SCHRITTZURUECK 0
    // when every listed device is done; after a failure (shown on the
    // device) the step back can be tried again. Always 0.
    int DelLastExcelMw(std::span<const int> lastExcelDevices);

    // Incoming inspection: opens the workbook a scanned barcode names in
    // the incoming-inspection folder. A barcode may hold letters, digits,
    // "_" and "-" only; anything else is refused with a message.
    void LoadExcelTable(const std::string& barcode);

    // True while a value, step back or barcode is in progress.
    bool Busy() const { return road_->Taken(); }

    // True when this run has found or made the workbook of `bookId`. Of a
    // book id kept from an earlier run (the station file) only the office
    // knows whether its workbook is still open and which cells are filled.
    bool XlsBookReached(const std::string& bookId) const;

    // The settings in effect for the value being written (for the device
    // list's target text and for tests).
    bool XlsVorlageSlct() const { return xlsVorlageSlct_; }
    const std::string& XlsVorlage() const { return xlsVorlage_; }
    const std::string& XlsFile() const { return xlsFile_; }

  private:
    // What a value call writes, as it was when the call began.
    struct Value {
        std::string text;
        int param = 0;
        int paramOld = 0;
    };
    static Value ValueOf(const tDevice& device);
    // A value write the output gave up (the application did not answer in
    // time): the application may still carry it out later.
    struct GivenUpWrite {
        std::string bookId;
        std::string sheet;
        CellPos cell;
        CellValue value;
    };
    struct LastWrite {
        std::string bookId;
        int cycle = 0;
        CellPos first;
        std::vector<CellPos> cells;
    };
    enum class BookSearch { Found, NotFound, ListFailed };

    // Without a device (nullptr) a failure is a general error.
    bool ConnectExcel(tDevice* device, int devIdx);
    void UnConnectExcel();
    // Finds or opens the workbook of the device's target and the sheet of
    // its current cycle (the sheet may be missing: WriteValue adds it).
    bool ActivateExcelWorkBookAndSheet(tDevice& device, int devIdx);
    // The steps of ActivateExcelWorkBookAndSheet.
    void TakeTarget(tDevice& device);
    BookSearch SearchBookOfDevice(tDevice& device, int devIdx, bool logIndex);
    BookSearch FindTemplateBook(tDevice& device, int devIdx);
    void JoinNewestBookOfTemplate(tDevice& device, int devIdx);
    void ReleaseGoneBookId(tDevice& device);
    bool OpenTargetWorkbook(tDevice& device, int devIdx);
    bool FindCycleSheet(tDevice& device, int devIdx);
    BookSearch FindBookById(const std::string& id, int* index);
    // What the operator reads when the list of open workbooks could not be
    // read, with the spreadsheet's own reason (it did not answer, it ended).
    std::string ListFailedText() const;
    // A failure's reason as the operator reads it: the spreadsheet that did
    // not answer in their language, any other reason as it came.
    std::string Shown(const std::exception& e) const;
    bool OpenFileWorkbook(tDevice& device, int devIdx, const std::string& file);

    int SendValue(tDevice& device, int devIdx, const Value& value);
    int SendValueIncomeInspect(int devIdx, const Value& value);
    void StepBack(const std::vector<int>& lastExcelDevices);
    // True when another call holds the road: `work` (which names devices
    // of the set as it is now) then runs after it, unless the set changed.
    bool QueuedBehindRoad(int devIdx, const char* what, std::function<void(tDeviceSet&)> work);
    // Queued work whose set was built again before it ran: logged, and the
    // row of the gauge of the same station section says it was not done.
    void RefuseForRebuiltSet(int devIdx, const std::string& section, const char* what);

    // Writes the device's value (and its additional items) into the sheet
    // of its cycle and moves its walk on.
    int WriteValue(tDevice& device, int devIdx, const Value& value);
    // The steps of WriteValue.
    bool PrepareCycleSheet(tDevice& device, int devIdx);
    bool WriteBookId(tDevice& device, int devIdx);
    bool ActivateCycleSheet(tDevice& device, int devIdx);
    int WriteCells(tDevice& device, int devIdx, const Value& value);
    // The cell of the device's given-up write when the application carried
    // it out after all: the value was reported as not written, so the cell
    // is the next value's. Read back once.
    std::optional<CellPos> SettleGivenUpWrite(tDevice& device, int devIdx, Worksheet& sheet);
    void WriteCellsOfValue(tDevice& device, tValueCells& cells, const std::string& text, const Value& value,
                           int k);
    LastWrite& RecordStepBack(tDevice& device, int devIdx, CellPos cell);
    // `written`: the value's own cell is written (later failures lose no value).
    void WriteValueAndItems(tDevice& device, int devIdx, CellPos& cell, const std::string& text,
                            const Value& value, bool& written);
    void EndCycle(tDevice& device, int devIdx);
    // The device list row names the cell of the device's next value. When
    // the output moves it during the value (a restarted walk, a new
    // workbook, filled cells passed over), the row is told before the next
    // call into the application, which may keep the value waiting.
    void TellValueCell(const tDevice& device, int devIdx);
    // The device's workbook was found or made; the row is told the first
    // time in this run.
    void NoteBookReached(const tDevice& device, int devIdx);

    bool StepBackDevice(tDevice& device, int devIdx);

    std::optional<std::string> ResolvePath(const std::string& path) const;
    bool SameTargetFile(const std::string& file, const std::string& last) const;
    // The resolved path of a workbook or template file that exists; else
    // the device shows `errorText` and the name, and nothing.
    std::optional<std::string> ExistingFile(tDevice& device, int devIdx, const std::string& file,
                                            const std::string& errorText);
    std::string ItemText(const tDevice& device, int item) const;

    void Log(int devIdx, const std::string& text) const;
    void PostDeviceError(tDevice& device, int devIdx, const std::string& text);
    void PostGeneralError(const std::string& text);
    void Post(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam, std::string payload = {});

    SpreadsheetHost& spreadsheet_;
    tDeviceSet& devices_;
    MessagePoster& poster_;
    const Clock& clock_;
    tExcelOutputHost& host_;
    NowTicksSource ticks_;

    // Valid from ExcelSettings() at the start of each public call.
    tExcelSettings settings_;

    // The objects of the current connection (empty between values).
    std::unique_ptr<Spreadsheet> excelAppl_;
    std::unique_ptr<Workbook> actWorkbook_;
    std::unique_ptr<Worksheet> actWorksheet_;
    // Why the last list of open workbooks could not be read.
    std::string listError_;
    bool workBookFound_ = false;
    bool workSheetFound_ = false;
    bool bookIdSFound_ = false;
    bool xlsVorlageSlct_ = false;
    std::string xlsVorlage_;
    std::string xlsFile_;

    // When the application last failed to start, and why; cleared by a
    // connection that works.
    std::optional<std::uint64_t> failedStartTick_;
    // Why it failed, said in the operator's language at each value it fails.
    std::optional<SpreadsheetStartError> failedStart_;

    // The place of the next value the row named when the device's workbook
    // was looked for.
    XlsWalkPlace namedPlace_;

    // The cells the last value of each device wrote, for the step back.
    std::map<int, LastWrite> lastWrites_;
    // Per device, its last value write that was given up.
    std::map<int, GivenUpWrite> givenUp_;
    // The book ids whose workbooks this run has found or made.
    std::set<std::string> booksReached_;

    tPlainSpreadsheetRoad ownRoad_;
    tSpreadsheetRoad* road_ = &ownRoad_;
    // Work queued on the road names this output; it is dropped once the
    // output is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorix
