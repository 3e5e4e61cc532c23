#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/outputs/ExcelOutput.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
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
        released_.wait_for(lock, 30s, [&] { return !stalled_; });
    }

    FakeSpreadsheet fake;

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
};

// The windows' side of a pending call: runs what a test gives it, as the
// main loop would run an event that arrives meanwhile.
class EventWait final : public SpreadsheetWait {
  public:
    void waitingBegins() override {}
    void pump() override {
        if (auto f = std::exchange(event, nullptr)) f();
    }
    bool abandoned() override { return false; }
    void waitingEnds() override {}
    std::function<void()> event;
};

class ExcelOutputWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        templateFile = dir.touch("DAT/Default.xlt").string();
        office->fake.addFile(templateFile, {FakeSheetContent{"Tabelle1", {}}});
        host.settings.DataFolder = dir.folder();
        threaded.setWait(&wait);
        for (int i = 0; i < 2; ++i)
            devices.devices.push_back(MakeExcelGauge(ctx, link, i, templateFile, 2 + i, 5, 20));
    }
    void TearDown() override { office->stall(false); }

    int Send(int dev, const std::string& value) {
        tDevice& d = devices.At(dev);
        d.ActMesswertStr = value;
        return out.SendMwToExcel(d, dev);
    }
    bool ErrorPostedFor(int lParam) const {
        for (const auto& m : poster.messagesOf(WM_ERRORMSG))
            if (m.wParam == kErrExcel && m.lParam == lParam) return true;
        return false;
    }

    TempFolder dir;
    std::string templateFile;
    std::shared_ptr<StallingOffice> office = std::make_shared<StallingOffice>();
    ThreadedSpreadsheetHost threaded{office, ThreadedSpreadsheetOptions{.callBound = 20s}};
    EventWait wait;
    FakeDeviceContext ctx;
    FakeLink link;
    DeviceList devices;
    RecordingPoster poster;
    FakeClock clock{1'000'000, LocalTime{2026, 12, 14, 9, 30, 0, 0}};
    ExcelHost host;
    tExcelOutput out{threaded, devices, poster, clock, host};
};

TEST_F(ExcelOutputWaitTest, WorkArrivingWhileAValueWaitsIsRefusedVisiblyAndTheValueGoesOn) {
    office->stall(true);
    int nestedValue = 0;
    bool busyMeanwhile = false;
    const std::array<int, 1> stepBack{0};
    wait.event = [&] {
        busyMeanwhile = out.Busy();
        // A second gauge's value, a step back and a barcode, as the windows
        // could deliver them while the first value waits.
        nestedValue = Send(1, "2.5");
        out.DelLastExcelMw(stepBack);
        out.LoadExcelTable("Part1");
        office->stall(false);
    };
    ASSERT_EQ(Send(0, "1.25"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(out.Busy());

    EXPECT_EQ(nestedValue, kXlsWriteFailed);
    EXPECT_NE(devices.At(1).GetErrorTxt().find("being written"), std::string::npos)
        << devices.At(1).GetErrorTxt();
    EXPECT_TRUE(ErrorPostedFor(1));
    EXPECT_TRUE(ErrorPostedFor(-1));
    EXPECT_EQ(host.messages.size(), 1u);

    // The first value is in its cell; the second gauge, sent again, too.
    ASSERT_EQ(Send(1, "2.5"), kXlsDelivered) << devices.At(1).GetErrorTxt();
    auto app = office->fake.connect().app;
    ASSERT_EQ(app->workbookCount(), 1);
    auto sheet = app->workbook(1)->sheet(1);
    EXPECT_EQ(sheet->value(CellPos{5, 2}), CellValue(1.25));
    EXPECT_EQ(sheet->value(CellPos{5, 3}), CellValue(2.5));
}

}  // namespace
}  // namespace quorix::test
