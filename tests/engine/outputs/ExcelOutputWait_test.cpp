#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "engine/datamodule/DataModuleExcelHost.h"
#include "engine/outputs/ExcelOutput.h"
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

// What the refusals say, in each shipped language.
struct RefusalTexts {
    const char* language;
    const char* row;      // the refused gauge's row
    const char* general;  // the refused step back
    const char* message;  // the refused barcode
};

void PrintTo(const RefusalTexts& texts, std::ostream* os) {
    *os << texts.language;
}

class ExcelOutputRefusals : public ExcelOutputWaitTest, public ::testing::WithParamInterface<RefusalTexts> {};

TEST_P(ExcelOutputRefusals, WorkArrivingWhileAValueWaitsIsRefusedVisiblyAndTheValueGoesOn) {
    const RefusalTexts& texts = GetParam();
    shipped.engine.LngName = texts.language;
    d->Translate();
    office->stall(true);
    int nestedValue = 0;
    bool busyMeanwhile = false;
    const std::array<int, 1> stepBack{0};
    wait.event = [&] {
        busyMeanwhile = out->Busy();
        // A second gauge's value, a step back and a barcode, as the windows
        // could deliver them while the first value waits.
        nestedValue = Send(1, "2.5");
        out->DelLastExcelMw(stepBack);
        out->LoadExcelTable("Part1");
        office->stall(false);
    };
    ASSERT_EQ(Send(0, "1.25"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(out->Busy());

    EXPECT_EQ(nestedValue, kXlsWriteFailed);
    EXPECT_EQ(devices.At(1).GetErrorTxt(), texts.row);
    EXPECT_TRUE(ErrorPostedFor(1));
    EXPECT_TRUE(ErrorPostedFor(-1));
    EXPECT_EQ(d->ErrorTxt, texts.general) << "the step back's refusal";
    // The barcode's field is emptied by the window: the operator reads why
    // nothing opened.
    EXPECT_EQ(operatorBoxes.shown, std::vector<std::string>{texts.message});

    // The first value is in its cell; the second gauge, sent again, too.
    ASSERT_EQ(Send(1, "2.5"), kXlsDelivered) << devices.At(1).GetErrorTxt();
    auto app = office->fake.connect().app;
    ASSERT_EQ(app->workbookCount(), 1);
    auto sheet = app->workbook(1)->sheet(1);
    EXPECT_EQ(sheet->value(CellPos{5, 2}), CellValue(1.25));
    EXPECT_EQ(sheet->value(CellPos{5, 3}), CellValue(2.5));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ExcelOutputRefusals,
    ::testing::Values(
        RefusalTexts{"English", "Excel? another value is being written to the spreadsheet",
                     "another value is being written to the spreadsheet",
                     "The template cannot be opened now: another value is being written to the spreadsheet"},
        RefusalTexts{
            "Deutsch", "Excel? ein anderer Wert wird gerade in die Tabelle geschrieben",
            "ein anderer Wert wird gerade in die Tabelle geschrieben",
            "Die Vorlage kann jetzt nicht geöffnet werden: ein anderer Wert wird gerade in die Tabelle "
            "geschrieben"}),
    [](const auto& info) { return std::string(info.param.language); });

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
