#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "engine/outputs/ExcelBookId.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/settings/TranslatedTexts.h"
#include "foundation/NewIniFile.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/engine/outputs/ExcelTestSupport.h"
#include "tests/support/HeadlessOffice.h"

namespace quorix::test {
namespace {

const std::filesystem::path kTemplates = std::filesystem::path(QUORIX_SOURCE_DIR) / "templates";

// Started under a German locale so that the office's own decimal separator
// is ",".
using Office = HeadlessOffice;
const auto* const office =
    ::testing::AddGlobalTestEnvironment(new HeadlessOffice("quorix_excel_test_", "de_DE.UTF-8"));

class ExcelOutputUno : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Office::skipReason.empty()) GTEST_SKIP() << Office::skipReason;
        ASSERT_TRUE(Office::host);
        host.settings.DataFolder = Office::dir->folder();
        // The program folder's files, as a new data folder gets them.
        std::filesystem::create_directories(Office::dir->path() / "dat");
        std::filesystem::copy_file(kTemplates / "DAT/Default.xlt", Office::dir->path() / "Default.xlt",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(kTemplates / "dat/Quorix.xls", Office::dir->path() / "dat/Quorix.xls",
                                   std::filesystem::copy_options::overwrite_existing);
        out = std::make_unique<tExcelOutput>(*Office::host, devices, poster, clock, host);
    }
    void TearDown() override {
        if (!Office::host) return;
        auto app = Office::host->connect().app;
        while (app->workbookCount() > 0) app->workbook(1)->close();
    }

    tDevice& AddGauge(int column) {
        devices.devices.push_back(
            MakeExcelGauge(ctx, link, devices.Count(), Office::dir->folder() + "Default.xlt", column, 5, 20));
        return *devices.devices.back();
    }
    int Send(tDevice& d, const std::string& value) {
        d.ActMesswertStr = value;
        return out->SendMwToExcel(d, d.LstDeviceIndex);
    }

    // A separate client, as another program would look at the office.
    std::unique_ptr<Workbook> BookOf(const std::string& id) {
        UnoSpreadsheetHost other(Office::options);
        auto app = other.connect().app;
        for (int i = 1; i <= app->workbookCount(); ++i) {
            auto book = app->workbook(i);
            if (book->sheet(1)->comment(kExcelBookIdCell) == id) return book;
        }
        return nullptr;
    }

    FakeDeviceContext ctx;
    FakeLink link;
    DeviceList devices;
    RecordingPoster poster;
    FakeClock clock{1'000'000, LocalTime{2026, 12, 14, 9, 30, 0, 0}};
    ExcelHost host;
    std::unique_ptr<tExcelOutput> out;
};

TEST_F(ExcelOutputUno, AValueArrivesAsANumberWithItsBookId) {
    ASSERT_EQ(Office::host->connect().app->decimalSeparator(), ",");
    tDevice& d = AddGauge(2);
    ASSERT_EQ(Send(d, "12,345"), kXlsDelivered) << d.GetErrorTxt();
    ASSERT_EQ(Send(d, "-0.5"), kXlsDelivered) << d.GetErrorTxt();
    auto book = BookOf(d.ExcelBookIdS);
    ASSERT_TRUE(book);
    auto sheet = book->findSheet("Tabelle1");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->value({5, 2}), CellValue{12.345});
    EXPECT_EQ(sheet->value({6, 2}), CellValue{-0.5});
    EXPECT_EQ(sheet->text({5, 2}), "12,345");  // shown with the office's separator
}

// The office's refusals reach the row in the operator's language, what
// they name (a program, a file) put in; the log keeps the English words.
TEST_F(ExcelOutputUno, TheOfficesRefusalsAreSaidInTheOperatorsLanguage) {
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_missing";
    options.soffice = "/nonexistent/soffice";
    UnoSpreadsheetHost missing(options);
    // The office of the test answers as one of another session would.
    UnoOfficeOptions otherDisplay = Office::options;
    otherDisplay.display = {":987", ""};
    UnoSpreadsheetHost otherSession(otherDisplay);
    const std::string notes = Office::dir->folder() + "Notes.txt";
    test::writeBytes(notes, "not a workbook\n");
    struct Case {
        const char* language;
        SpreadsheetHost* office;
        std::string file;
        std::string shown;
    };
    ShippedLanguage shipped{"English"};
    for (const Case& c :
         {Case{"English", &missing, "",
               "Excel? the spreadsheet application /nonexistent/soffice cannot be started"},
          Case{"Deutsch", &missing, "",
               "Excel? die Tabellenkalkulation /nonexistent/soffice kann nicht gestartet werden"},
          Case{"English", &otherSession, "",
               "Excel? the spreadsheet application runs in another session, not on the display :987"},
          Case{
              "Deutsch", &otherSession, "",
              "Excel? die Tabellenkalkulation läuft in einer anderen Sitzung, nicht auf dem Bildschirm :987"},
          Case{"English", Office::host.get(), notes,
               "Excel file? " + notes + " cannot be opened as a workbook"},
          Case{"Deutsch", Office::host.get(), notes,
               "Excel-Datei? " + notes + " kann nicht als Arbeitsmappe geöffnet werden"}}) {
        SCOPED_TRACE(std::string(c.language) + " " + c.shown);
        shipped.engine.LngName = c.language;
        tTranslatedTexts texts;
        texts.Translate(shipped.translator);
        host.settings.StrErrXls = texts.StrErrXls;
        host.settings.StrErrXlsDatei = texts.StrErrXlsDatei;
        host.settings.StrXlsReason = texts.StrXlsReason;
        host.settings.XlsGlobSlct = !c.file.empty();
        host.settings.XlsGlobVorlageSlct = false;
        host.settings.XlsGlobFile = c.file;
        tExcelOutput output(*c.office, devices, poster, clock, host);
        tDevice& gauge = devices.devices.empty() ? AddGauge(2) : *devices.devices.front();
        gauge.ActMesswertStr = "1.5";
        EXPECT_NE(output.SendMwToExcel(gauge, gauge.LstDeviceIndex), kXlsDelivered);
        EXPECT_EQ(gauge.GetErrorTxt(), c.shown);
    }
}

TEST_F(ExcelOutputUno, ASecondGaugeJoinsTheWorkbook) {
    tDevice& a = AddGauge(2);
    tDevice& b = AddGauge(3);
    ASSERT_EQ(Send(a, "1.5"), kXlsDelivered) << a.GetErrorTxt();
    clock.advance(1500);
    ASSERT_EQ(Send(b, "2.5"), kXlsDelivered) << b.GetErrorTxt();
    EXPECT_EQ(b.ExcelBookIdS, a.ExcelBookIdS);
    EXPECT_EQ(Office::host->connect().app->workbookCount(), 1);
    auto sheet = BookOf(a.ExcelBookIdS)->findSheet("Tabelle1");
    EXPECT_EQ(sheet->value({5, 2}), CellValue{1.5});
    EXPECT_EQ(sheet->value({5, 3}), CellValue{2.5});
}

// The program ended and started again, the office and the gauge's workbook
// still open: the gauge comes back from the temporary station file, finds its
// workbook by the book id, and its walk goes on there, not in a new workbook
// from the template. A fixed workbook named in another letter case than the
// file has (as typed in the settings) is the same target after the restart:
// the walk goes on instead of starting again over the cells filled.
TEST_F(ExcelOutputUno, AfterARestartTheWalkGoesOnInTheWorkbookStillOpen) {
    // Empty: the template's new workbook.
    for (const std::string fixedFile : {"", "dat/quorix.xls"}) {
        SCOPED_TRACE(fixedFile.empty() ? "template" : fixedFile);
        const auto target = [&](tDevice& d) {
            if (fixedFile.empty()) return;
            d.MwXlsZielVorlageSlct = false;
            d.MwXlsZielFile = Office::dir->folder() + fixedFile;
        };
        devices.devices.clear();
        tDevice& before = AddGauge(2);
        target(before);
        ASSERT_EQ(Send(before, "1"), kXlsDelivered) << before.GetErrorTxt();
        ASSERT_EQ(Send(before, "2"), kXlsDelivered) << before.GetErrorTxt();
        const std::string id = before.ExcelBookIdS;
        {
            TNewIniFile ini(Office::dir->folder() + "QZC.TMP");
            before.SaveToOpenIni(ini);
            ini.UpdateFile();
        }

        // The next run, a minute later: a set of its own read from the file,
        // a spreadsheet output of its own.
        clock.advance(60'000);
        devices.devices.clear();
        tDevice& after = AddGauge(2);
        after.MwXlsZielActColRow = after.MwXlsZielActRowCol = 0;
        TNewIniFile ini(Office::dir->folder() + "QZC.TMP");
        ASSERT_EQ(after.LoadFromOpenIni(ini, true, ctx).status, tDeviceLoadResult::Loaded);
        ASSERT_EQ(after.MwXlsZielActRowCol, 7) << "the walk read back names the next cell";
        out = std::make_unique<tExcelOutput>(*Office::host, devices, poster, clock, host);
        ASSERT_EQ(Send(after, "3"), kXlsDelivered) << after.GetErrorTxt();
        EXPECT_EQ(after.ExcelBookIdS, id);
        auto app = Office::host->connect().app;
        EXPECT_EQ(app->workbookCount(), 1);
        auto sheet = BookOf(id)->findSheet("Tabelle1");
        EXPECT_EQ(sheet->value({5, 2}), CellValue{1.0});
        EXPECT_EQ(sheet->value({6, 2}), CellValue{2.0});
        EXPECT_EQ(sheet->value({7, 2}), CellValue{3.0});
        while (app->workbookCount() > 0) app->workbook(1)->close();
    }
}

TEST_F(ExcelOutputUno, StepBackClearsTheCell) {
    tDevice& d = AddGauge(2);
    ASSERT_EQ(Send(d, "1"), kXlsDelivered) << d.GetErrorTxt();
    ASSERT_EQ(Send(d, "2"), kXlsDelivered) << d.GetErrorTxt();
    const std::vector<int> last{0};
    out->DelLastExcelMw(last);
    auto sheet = BookOf(d.ExcelBookIdS)->findSheet("Tabelle1");
    EXPECT_EQ(sheet->value({5, 2}), CellValue{1.0});
    EXPECT_EQ(sheet->value({6, 2}), CellValue{});
    EXPECT_EQ(poster.messagesOf(WM_SCHRITTZURUECK).back().lParam, 0);
}

TEST_F(ExcelOutputUno, ANegativeAngleIsANegativeTimeInTheDegreeFormat) {
    tDevice& d = AddGauge(2);
    ASSERT_EQ(Send(d, "=-\"1:02:03\""), kXlsDelivered) << d.GetErrorTxt();
    auto sheet = BookOf(d.ExcelBookIdS)->findSheet("Tabelle1");
    const CellValue v = sheet->value({5, 2});
    ASSERT_TRUE(std::holds_alternative<double>(v));
    EXPECT_NEAR(std::get<double>(v), -3723.0 / 86400.0, 1e-9);
    EXPECT_NE(sheet->numberFormat({5, 2}).find("[H]"), std::string::npos);
}

TEST_F(ExcelOutputUno, TheProductWorkbookTakesValues) {
    tDevice& d = AddGauge(2);
    d.MwXlsZielVorlageSlct = false;
    d.MwXlsZielFile = Office::dir->folder() + "dat/Quorix.xls";
    ASSERT_EQ(Send(d, "3.25"), kXlsDelivered) << d.GetErrorTxt();
    auto book = BookOf(d.ExcelBookIdS);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->name(), "Quorix.xls");
    EXPECT_EQ(book->findSheet("Tabelle1")->value({5, 2}), CellValue{3.25});
}

// What the program does while a value waits for the office: says so and
// handles its events.
class RecordingWait final : public SpreadsheetWait {
  public:
    void waitingBegins() override { ++begins; }
    void pump() override { ++pumps; }
    bool abandoned() override { return false; }
    void waitingEnds() override { ++ends; }
    int begins = 0;
    int pumps = 0;
    int ends = 0;
};

// The first start of the office on a slow or busy machine: a cold start
// with a new profile, made slower here by a launcher that sleeps 12 s before
// it runs the office (longer than a hand-over is waited for). With the
// program's own bounds the value waits while the office comes up, shown as
// waiting with the caller's events handled, and is written once the office
// answers: the start is no failure.
TEST_F(ExcelOutputUno, TheFirstValueWaitsForASlowFirstStartOfTheOffice) {
    const std::filesystem::path launcher = Office::dir->path() / "slow-soffice";
    test::writeBytes(launcher.string(),
                     std::string("#!/bin/sh\nsleep 12\nexec '") + QUORIX_SOFFICE_PROGRAM + "' \"$@\"\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_slow";
    options.userInstallation = Office::dir->path() / "slow profile";
    options.soffice = launcher;
    options.startTimeout = UnoOfficeOptions{}.startTimeout;
    options.startLimit = UnoOfficeOptions{}.startLimit;
    const auto uno = std::make_shared<UnoSpreadsheetHost>(options);
    // Whatever becomes of the test, its office goes with it (after the
    // threaded host, whose thread alone calls the office's host).
    struct EndOffice {
        std::shared_ptr<UnoSpreadsheetHost> uno;
        std::string pipe;
        ~EndOffice() {
            uno->terminateOffice(std::chrono::seconds(30));
            for (pid_t p : OfficeProcesses(pipe)) kill(p, SIGKILL);
        }
    } endOffice{uno, options.pipeName};
    ThreadedSpreadsheetHost threaded{uno};
    RecordingWait wait;
    threaded.setWait(&wait);
    {
        tExcelOutput slowStart(threaded, devices, poster, clock, host);
        tDevice& d = AddGauge(2);
        d.ActMesswertStr = "4.75";
        ASSERT_EQ(slowStart.SendMwToExcel(d, d.LstDeviceIndex), kXlsDelivered) << d.GetErrorTxt();
        for (const WindowMessage& m : poster.messagesOf(WM_ERRORMSG))
            EXPECT_NE(m.wParam, kErrExcel) << m.payload;
        // The start at least (a cold office may take a while over the
        // workbook, too).
        EXPECT_GE(wait.begins, 1);
        EXPECT_EQ(wait.ends, wait.begins);
        EXPECT_GT(wait.pumps, 0);
        auto app = threaded.connect().app;
        bool found = false;
        for (int i = 1; i <= app->workbookCount(); ++i) {
            auto book = app->workbook(i);
            if (book->sheet(1)->comment(kExcelBookIdCell) != d.ExcelBookIdS) continue;
            found = true;
            EXPECT_EQ(book->findSheet("Tabelle1")->value({5, 2}), CellValue{4.75});
        }
        EXPECT_TRUE(found);
    }
    threaded.setWait(nullptr);
}

}  // namespace
}  // namespace quorix::test
