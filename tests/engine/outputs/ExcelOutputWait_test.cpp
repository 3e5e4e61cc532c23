#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "engine/datamodule/DataModuleExcelHost.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/ExcelWalk.h"
#include "foundation/MessageBoxes.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/engine/outputs/ExcelTestSupport.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

// The in-memory application, made to stop answering when a workbook is
// opened or listed until released: the output is then in the middle of a
// value, holding the application's objects.
class StallingOffice final : public SpreadsheetHost {
  public:
    class App final : public Spreadsheet {
      public:
        App(StallingOffice& office, std::unique_ptr<Spreadsheet> inner)
            : office_(office), inner_(std::move(inner)) {}
        std::string decimalSeparator() const override { return inner_->decimalSeparator(); }
        int workbookCount() const override {
            office_.pause();
            return inner_->workbookCount();
        }
        std::unique_ptr<Workbook> workbook(int index) const override { return inner_->workbook(index); }
        std::unique_ptr<Workbook> openFromTemplate(const std::filesystem::path& file) override {
            office_.pause();
            return inner_->openFromTemplate(file);
        }
        std::unique_ptr<Workbook> open(const std::filesystem::path& file) override {
            office_.pause();
            return inner_->open(file);
        }
        std::optional<ActiveCell> activeCell() const override { return inner_->activeCell(); }
        void setVisible(bool visible) override { inner_->setVisible(visible); }

      private:
        StallingOffice& office_;
        std::unique_ptr<Spreadsheet> inner_;
    };

    SpreadsheetConnection connect() override {
        SpreadsheetConnection c = fake.connect();
        c.app = std::make_unique<App>(*this, std::move(c.app));
        return c;
    }
    void stall(bool on) {
        {
            std::lock_guard lock(mutex_);
            stalled_ = on;
        }
        released_.notify_all();
    }
    void pause() {
        std::unique_lock lock(mutex_);
        holding_ = stalled_;
        released_.wait_for(lock, 30s, [&] { return !stalled_; });
        holding_ = false;
    }
    // A call is held (stalled) right now.
    bool holding() const { return holding_; }

    FakeSpreadsheet fake;

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
    std::atomic<bool> holding_{false};
};

// The windows' side of a pending call: runs what a test gives it, as the
// main loop would run an event that arrives meanwhile.
class EventWait final : public SpreadsheetWait {
  public:
    void waitingBegins() override {}
    void pump() override {
        if (auto f = std::exchange(event, nullptr)) f();
    }
    bool abandoned() override { return abandonWhen && abandonWhen(); }
    void waitingEnds() override {}
    std::function<void()> event;
    // When the operator gives the call up (the wait's cancel).
    std::function<bool()> abandonWhen;
};

// The output works for the program's data module: its settings, its texts
// in the language chosen from the shipped files, its message boxes (the
// operator's answers scripted).
class ExcelOutputWaitTest : public DataModuleTest {
  protected:
    void SetUp() override {
        tDataModuleEnv e = env();
        e.translator = &shipped.translator;
        e.messageBoxes = &operatorBoxes;
        d = std::make_unique<TD>(std::move(e));
        // Each gauge writes into its own template.
        d->XlsGlobSlct = false;
        host = std::make_unique<tDataModuleExcelHost>(*d);
        out = std::make_unique<tExcelOutput>(threaded, devices, poster, clock, *host);
        templateFile = files.touch("DAT/Default.xlt").string();
        office->fake.addFile(templateFile, {FakeSheetContent{"Tabelle1", {}}});
        threaded.setWait(&wait);
        for (int i = 0; i < 2; ++i)
            devices.devices.push_back(MakeExcelGauge(ctx, link, i, templateFile, 2 + i, 5, 20));
    }
    void TearDown() override {
        office->stall(false);
        out.reset();
        host.reset();
        d.reset();
    }

    int Send(int dev, const std::string& value) {
        tDevice& g = devices.At(dev);
        g.ActMesswertStr = value;
        return out->SendMwToExcel(g, dev);
    }
    bool ErrorPostedFor(int lParam) const {
        for (const auto& m : poster.messagesOf(WM_ERRORMSG))
            if (m.wParam == kErrExcel && m.lParam == lParam) return true;
        return false;
    }

    ShippedLanguage shipped{"English"};
    ScriptedMessageBoxes operatorBoxes;
    std::unique_ptr<TD> d;
    TempFolder files;
    std::string templateFile;
    std::shared_ptr<StallingOffice> office = std::make_shared<StallingOffice>();
    ThreadedSpreadsheetHost threaded{office, ThreadedSpreadsheetOptions{.callBound = 20s}};
    EventWait wait;
    FakeDeviceContext ctx;
    FakeLink link;
    DeviceList devices;
    RecordingPoster poster;
    std::unique_ptr<tDataModuleExcelHost> host;
    std::unique_ptr<tExcelOutput> out;
};

// What the refused barcode says, in each shipped language.
struct RefusalText {
    const char* language;
    const char* message;
};

void PrintTo(const RefusalText& text, std::ostream* os) {
    *os << text.language;
}

class ExcelOutputArrivals : public ExcelOutputWaitTest, public ::testing::WithParamInterface<RefusalText> {};

// A second gauge's value, a skip of the waiting gauge and a step back reach
// the output while the first value waits, as the windows could deliver them;
// each follows the first in the order it came, and the skip does not empty
// the value already on its way. A barcode is refused: the operator scans
// it again.
TEST_P(ExcelOutputArrivals, WorkArrivingWhileAValueWaitsFollowsItInOrderAndABarcodeIsRefused) {
    const RefusalText& text = GetParam();
    shipped.engine.LngName = text.language;
    d->Translate();
    office->stall(true);
    std::vector<int> nested;
    bool busyMeanwhile = false;
    const std::array<int, 1> stepBack{1};
    wait.event = [&] {
        busyMeanwhile = out->Busy();
        nested.push_back(Send(1, "2.5"));
        // The skip empties the gauge's value text before it is handed on.
        nested.push_back(Send(0, ""));
        out->DelLastExcelMw(stepBack);
        out->LoadExcelTable("Part1");
        office->stall(false);
    };
    ASSERT_EQ(Send(0, "1.25"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(out->Busy());
    EXPECT_EQ(nested, (std::vector<int>{kXlsQueued, kXlsQueued}));
    EXPECT_FALSE(ErrorPostedFor(-1));
    EXPECT_EQ(operatorBoxes.shown, std::vector<std::string>{text.message});

    auto app = office->fake.connect().app;
    ASSERT_EQ(app->workbookCount(), 1);
    auto sheet = app->workbook(1)->sheet(1);
    EXPECT_EQ(sheet->value(CellPos{5, 2}), CellValue(1.25)) << "the first value as it was sent";
    EXPECT_TRUE(isEmpty(sheet->value(CellPos{6, 2}))) << "the skipped cell";
    EXPECT_EQ(XlsWalkCell(devices.At(0)), (CellPos{7, 2})) << "the skip moved the walk on";
    EXPECT_TRUE(isEmpty(sheet->value(CellPos{5, 3}))) << "the second gauge's value, taken back after it came";
    EXPECT_EQ(XlsWalkCell(devices.At(1)), (CellPos{5, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ExcelOutputArrivals,
    ::testing::Values(
        RefusalText{"English",
                    "The template cannot be opened now: another value is being written to the spreadsheet"},
        RefusalText{
            "Deutsch",
            "Die Vorlage kann jetzt nicht geöffnet werden: ein anderer Wert wird gerade in die Tabelle "
            "geschrieben"}),
    [](const auto& info) { return std::string(info.param.language); });

// Work that waited behind a value runs for the devices of the set it was
// asked for: a skip whose set was built again meanwhile is not done, and the
// row of its gauge (found by its station section) says why. A skip that
// ends the measuring cycle once it runs is told to whoever tells the
// operator, since the key's handler has long returned.
TEST_F(ExcelOutputWaitTest, QueuedWorkIsRefusedVisiblyInAnotherSetAndToldWhenItEndsTheCycle) {
    shipped.engine.LngName = "English";
    d->Translate();
    std::vector<int> cycleEnded;
    d->SetCycleEndedHandler([&](int dev, bool) { cycleEnded.push_back(dev); });
    // Gauge 1's cycle ends at its second cell, which its skip takes.
    devices.At(1).MwXlsZielCycle[0].EndRowCol = 6;
    ASSERT_EQ(Send(1, "3.5"), kXlsDelivered);

    struct Case {
        const char* name;
        int skipped;
        bool setRebuilt;
    };
    for (const Case& c : {Case{"set built again", 0, true}, Case{"cycle ended", 1, false}}) {
        SCOPED_TRACE(c.name);
        poster.clear();
        office->stall(true);
        int queued = -1;
        wait.event = [&] {
            queued = Send(c.skipped, "");
            if (c.setRebuilt) d->ClearDevices();
            office->stall(false);
        };
        const CellPos walkBefore = XlsWalkCell(devices.At(c.skipped));
        ASSERT_EQ(Send(0, "1.25"), kXlsDelivered) << devices.At(0).GetErrorTxt();
        EXPECT_EQ(queued, kXlsQueued);
        if (c.setRebuilt) {
            EXPECT_EQ(XlsWalkCell(devices.At(0)), (CellPos{walkBefore.row + 1, 2}))
                << "the skip ran in another set";
            EXPECT_EQ(devices.At(0).GetErrorTxt(), "Not delivered: the device list was rebuilt meanwhile");
            EXPECT_TRUE(ErrorPostedFor(0));
            EXPECT_TRUE(cycleEnded.empty());
        } else {
            EXPECT_FALSE(ErrorPostedFor(1)) << devices.At(1).GetErrorTxt();
            EXPECT_EQ(cycleEnded, std::vector<int>{1});
        }
    }
}

// A spreadsheet that does not answer within the bound: the row says what
// failed and why in the operator's language, in each shipped language.
TEST_F(ExcelOutputWaitTest, ASpreadsheetThatDoesNotAnswerIsSaidInTheOperatorsLanguage) {
    ThreadedSpreadsheetHost quick{office, ThreadedSpreadsheetOptions{.callBound = 1s}};
    tExcelOutput output{quick, devices, poster, clock, *host};
    struct Case {
        const char* language;
        const char* text;
    };
    for (const Case& c :
         {Case{"English",
               "Excel? the list of open workbooks cannot be read: the spreadsheet did not answer within 1 s"},
          Case{"Deutsch",
               "Excel? die Liste der offenen Arbeitsmappen kann nicht gelesen werden: die "
               "Tabellenkalkulation hat nicht innerhalb von 1 s geantwortet"}}) {
        SCOPED_TRACE(c.language);
        shipped.engine.LngName = c.language;
        d->Translate();
        office->stall(true);
        tDevice& g = devices.At(0);
        g.ActMesswertStr = "1.25";
        output.SendMwToExcel(g, 0);
        EXPECT_EQ(g.GetErrorTxt(), c.text);
        office->stall(false);
        // The call given up ends before the next case asks again.
        for (int i = 0; i < 500 && quick.stuck(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(quick.stuck());
    }
}

// An office that cannot be started at all.
class NoOffice final : public SpreadsheetHost {
  public:
    SpreadsheetConnection connect() override {
        throw SpreadsheetStartError("cannot run calc", SpreadsheetReason::CannotRun, {"calc"});
    }
};

// The output's general errors (a message box each) in the operator's
// language: the incoming inspection's template that does not exist, a value
// with no workbook active, an office that cannot be started.
TEST_F(ExcelOutputWaitTest, GeneralErrorsAreSaidInTheOperatorsLanguage) {
    struct Case {
        const char* language;
        const char* noTemplate;
        const char* noTable;
        const char* noConnection;
    };
    d->Settings.IncomeInspectPath = files.path().string() + "/";
    NoOffice none;
    tExcelOutput unstarted{none, devices, poster, clock, *host};
    for (const Case& c :
         {Case{"English", "Template does not exists:\n\r", "No Excel-Table Loaded",
               "Error Connecting to Excel: the spreadsheet application calc cannot be started"},
          Case{
              "Deutsch", "Vorlage existiert nicht:\n\r", "Keine Excel-Tabelle geladen",
              "Fehler beim Verbinden mit Excel: die Tabellenkalkulation calc kann nicht gestartet werden"}}) {
        SCOPED_TRACE(c.language);
        shipped.engine.LngName = c.language;
        d->Translate();
        operatorBoxes.shown.clear();
        out->LoadExcelTable("Q7");
        ASSERT_EQ(operatorBoxes.shown.size(), 1u);
        EXPECT_EQ(operatorBoxes.shown[0].rfind(c.noTemplate, 0), 0u) << operatorBoxes.shown[0];

        tDevice& g = devices.At(0);
        g.ActMesswertStr = "1.25";
        EXPECT_EQ(out->SendMwToExcelIncomeInspect(g, 0), kXlsWriteFailed);
        EXPECT_EQ(d->ErrorTxt, c.noTable);
        EXPECT_EQ(unstarted.SendMwToExcelIncomeInspect(g, 0), kXlsConnectFailed);
        EXPECT_EQ(d->ErrorTxt, c.noConnection);
    }
}

// A call the office does not answer within the bound, at a chosen point of
// a value's write; the office answers it later.
class ExcelOutputGivenUpTest : public ExcelOutputWaitTest {
  protected:
    void SetUp() override {
        ExcelOutputWaitTest::SetUp();
        output = std::make_unique<tExcelOutput>(quick, devices, poster, clock, *host);
    }
    void TearDown() override {
        office->fake.release();
        output.reset();
        ExcelOutputWaitTest::TearDown();
    }
    int SendQuick(int dev, const std::string& value) {
        tDevice& g = devices.At(dev);
        g.ActMesswertStr = value;
        return output->SendMwToExcel(g, dev);
    }
    // The office answers the call given up; it is carried out.
    void AnswersAgain() {
        office->fake.release();
        for (int i = 0; i < 500 && quick.stuck(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(quick.stuck());
    }
    CellValue Cell(int row, int column) {
        auto app = office->fake.connect().app;
        return app->workbook(1)->sheet(1)->value(CellPos{row, column});
    }

    ThreadedSpreadsheetHost quick{office, ThreadedSpreadsheetOptions{.callBound = 1s}};
    std::unique_ptr<tExcelOutput> output;
};

// Once the value is in its cell, the office not answering when the
// spreadsheet is brought to the front loses no value: it is delivered, the
// walk moves on, and the cycle's last cell ends the cycle.
TEST_F(ExcelOutputGivenUpTest, AValueInItsCellIsDeliveredWhenACallAfterItIsGivenUp) {
    // Gauge 1's cycle has one cell.
    devices.At(1).MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", 3, 5, 5, 3, zsEnd};
    ASSERT_EQ(SendQuick(0, "1.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    struct Case {
        int dev;
        const char* value;
        int result;
        CellPos cell;
        CellPos next;
    };
    for (const Case& c :
         {Case{0, "2.5", kXlsDelivered, {6, 2}, {7, 2}}, Case{1, "7.5", kXlsCycleEnded, {5, 3}, {5, 3}}}) {
        SCOPED_TRACE(c.value);
        poster.clear();
        office->fake.stallNext(FakeSpreadsheetFault::Show);
        EXPECT_EQ(SendQuick(c.dev, c.value), c.result) << devices.At(c.dev).GetErrorTxt();
        EXPECT_FALSE(ErrorPostedFor(c.dev)) << "no failure shown on the row";
        EXPECT_EQ(XlsWalkCell(devices.At(c.dev)), c.next);
        ASSERT_NO_FATAL_FAILURE(AnswersAgain());
        EXPECT_EQ(Cell(c.cell.row, c.cell.column), CellValue(std::stod(c.value)));
    }
}

// Template mode: a value write the output gave up, which the office carried
// out later, was reported as not written; the operator measures again and
// that value takes the same cell instead of the one after it.
TEST_F(ExcelOutputGivenUpTest, AGivenUpWriteIsSettledBeforeTheNextValuesCellIsChosen) {
    ASSERT_EQ(SendQuick(0, "1.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    office->fake.stallNext(FakeSpreadsheetFault::Write);
    EXPECT_EQ(SendQuick(0, "2.5"), kXlsWriteFailed);
    ASSERT_NO_FATAL_FAILURE(AnswersAgain());
    ASSERT_EQ(Cell(6, 2), CellValue(2.5)) << "the office carried the write out late";

    ASSERT_EQ(SendQuick(0, "2.75"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    EXPECT_EQ(Cell(6, 2), CellValue(2.75));
    EXPECT_TRUE(isEmpty(Cell(7, 2)));
    EXPECT_EQ(XlsWalkCell(devices.At(0)), (CellPos{7, 2}));

    // A cell someone else filled is still left alone.
    auto app = office->fake.connect().app;
    app->workbook(1)->sheet(1)->setValue(CellPos{7, 2}, "99");
    ASSERT_EQ(SendQuick(0, "3.5"), kXlsDelivered);
    EXPECT_EQ(Cell(7, 2), CellValue(99.0));
    EXPECT_EQ(Cell(8, 2), CellValue(3.5));
}

// A call the operator gave up, and a value that comes while that call still
// holds the application, say why in the operator's language: the host's own
// refusals are no English words after a translated prefix.
TEST_F(ExcelOutputWaitTest, AGivenUpCallIsSaidInTheOperatorsLanguage) {
    struct Case {
        const char* language;
        const char* givenUp;
        const char* since;
    };
    for (const Case& c :
         {Case{"English",
               "Excel? the list of open workbooks cannot be read: the spreadsheet call was given up",
               "Excel? the spreadsheet call was given up; it has not answered since"},
          Case{"Deutsch",
               "Excel? die Liste der offenen Arbeitsmappen kann nicht gelesen werden: der Aufruf der "
               "Tabellenkalkulation wurde abgebrochen",
               "Excel? der Aufruf der Tabellenkalkulation wurde abgebrochen; sie hat seitdem nicht "
               "geantwortet"}}) {
        SCOPED_TRACE(c.language);
        shipped.engine.LngName = c.language;
        d->Translate();
        office->stall(true);
        // Given up once the application holds it.
        wait.abandonWhen = [&] { return office->holding(); };
        EXPECT_NE(Send(0, "1.25"), kXlsDelivered);
        EXPECT_EQ(devices.At(0).GetErrorTxt(), c.givenUp);
        // The next value connects again and is refused while that call
        // holds the application.
        wait.abandonWhen = nullptr;
        EXPECT_NE(Send(0, "1.5"), kXlsDelivered);
        EXPECT_EQ(devices.At(0).GetErrorTxt(), c.since);
        office->stall(false);
        // The call given up ends before the next case asks again.
        for (int i = 0; i < 500 && threaded.stuck(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(threaded.stuck());
    }
}

}  // namespace
}  // namespace quorix::test
