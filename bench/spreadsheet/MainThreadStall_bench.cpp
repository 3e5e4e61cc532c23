// The main thread's longest stall on the spreadsheet road: how long the
// thread that runs the windows is kept from its own work by one value
// (connect, look up the workbook, write the cell), with the calls made on
// the main thread itself and with the calls on the connection's own thread
// (ThreadedSpreadsheetHost, the windows pumped while a call waits). Three
// situations: the first value of a session, which starts the office; a
// value into a running office; a value while the office is stopped
// (SIGSTOP), measured only with the calls off the main thread, since on it
// the stall has no end.
//
// Run: build/<preset>/bench/spreadsheet/spreadsheet_stall_bench [rounds]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/spreadsheet/SpreadsheetError.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#include "tests/support/OfficeProcesses.h"

namespace quorix {
namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Stands in for the windows: notes when the main thread gets to its own work.
class StallMeter final : public SpreadsheetWait {
  public:
    void waitingBegins() override {}
    void pump() override { note(); }
    bool abandoned() override { return false; }
    void waitingEnds() override {}

    void start() {
        last_ = Steady::now();
        longest_ = {};
    }
    void note() {
        const auto now = Steady::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    double longestMs() const { return ms(longest_); }

  private:
    Steady::time_point last_;
    Steady::duration longest_{};
};

// One value as the output writes it; the main thread does its own work (a
// note in the meter) between the calls, as it does between the calls of a value.
void writeValue(SpreadsheetHost& host, StallMeter& meter, int row,
                const std::filesystem::path& templateFile) {
    auto app = host.connect().app;
    meter.note();
    (void)app->decimalSeparator();
    meter.note();
    if (app->workbookCount() == 0) app->openFromTemplate(templateFile);
    meter.note();
    auto sheet = app->workbook(1)->sheet(1);
    meter.note();
    sheet->activateCell({row, 2});
    sheet->setValue({row, 2}, "12.345");
    meter.note();
    sheet->activateCell({row + 1, 2});
    meter.note();
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const {
        std::vector<double> s = values;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

int run(int rounds) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-stall-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path dir = pattern;
    const std::filesystem::path templateFile = QUORIX_BENCH_TEMPLATE;
    UnoOfficeOptions options;
    options.pipeName = "quorix_stall_bench_" + std::to_string(getpid());
    options.userInstallation = dir / "profile";
    options.headless = true;
    options.hidden = true;
    options.startTimeout = 120s;
    options.startLimit = 120s;
    StallMeter meter;

    Figures startBefore, startAfter, runningBefore, runningAfter, stopped;
    for (int r = 0; r < rounds; ++r) {
        // The first value of a session, the office not yet running.
        for (const bool threaded : {false, true}) {
            auto uno = std::make_shared<UnoSpreadsheetHost>(options);
            std::unique_ptr<ThreadedSpreadsheetHost> threadedHost;
            if (threaded) {
                threadedHost = std::make_unique<ThreadedSpreadsheetHost>(
                    uno, ThreadedSpreadsheetOptions{.callBound = 120s});
                threadedHost->setWait(&meter);
            }
            SpreadsheetHost& host = threaded ? static_cast<SpreadsheetHost&>(*threadedHost) : *uno;
            meter.start();
            writeValue(host, meter, 1, templateFile);
            meter.note();
            (threaded ? startAfter : startBefore).add(meter.longestMs());

            // Values into the running office.
            for (int i = 0; i < 20; ++i) {
                meter.start();
                writeValue(host, meter, 2 + i, templateFile);
                meter.note();
                (threaded ? runningAfter : runningBefore).add(meter.longestMs());
            }
            threadedHost.reset();

            if (threaded) {
                // A value while the office is stopped: the call is given up at
                // its bound; the windows kept running meanwhile.
                ThreadedSpreadsheetHost host(uno, ThreadedSpreadsheetOptions{.callBound = 3s});
                host.setWait(&meter);
                const auto processes = test::OfficeProcesses(options.pipeName);
                for (pid_t p : processes) kill(p, SIGSTOP);
                meter.start();
                try {
                    writeValue(host, meter, 30, templateFile);
                } catch (const SpreadsheetError&) {
                }
                meter.note();
                stopped.add(meter.longestMs());
                for (pid_t p : processes) kill(p, SIGCONT);
                const auto deadline = Steady::now() + 60s;
                while (host.stuck() && Steady::now() < deadline) std::this_thread::sleep_for(10ms);
            }
            uno->terminateOffice(30s);
        }
    }
    std::printf("main thread's longest stall per value, ms (median / max of %d rounds)\n", rounds);
    std::printf("%-34s %12s %12s\n", "", "on main", "off main");
    std::printf("%-34s %5.0f /%5.0f %5.1f /%5.1f\n", "first value, office starts", startBefore.median(),
                startBefore.max(), startAfter.median(), startAfter.max());
    std::printf("%-34s %5.1f /%5.1f %5.1f /%5.1f\n", "value into the running office", runningBefore.median(),
                runningBefore.max(), runningAfter.median(), runningAfter.max());
    std::printf("%-34s %12s %5.1f /%5.1f\n", "value while the office is stopped", "no end", stopped.median(),
                stopped.max());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    return quorix::run(rounds);
}
