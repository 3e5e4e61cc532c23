/*
 * Times, with Google Benchmark, one value written into a cell of a headless office in two ways:
 * through a sheet kept open for the whole run, and through a fresh connection per value that looks
 * up the first workbook and sheet again. main builds a single BenchOffice before the benchmarks
 * run and publishes it through the office pointer, which both benchmark bodies dereference. Each
 * benchmark runs one iteration per repetition, so every one of the 1000 repetitions times a single
 * cell, and only the aggregates and the p99 are reported.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/spreadsheet/SpreadsheetError.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"

namespace quorix {
namespace {

// One headless office with a profile of its own for the whole run.
struct BenchOffice {
    std::filesystem::path dir;
    std::unique_ptr<UnoSpreadsheetHost> host;
    std::unique_ptr<Spreadsheet> app;
    std::unique_ptr<Workbook> book;
    std::unique_ptr<Worksheet> sheet;

    // A fresh mkdtemp folder holds the profile, and the pipe name carries the process id, so two
    // runs at once do not share a pipe. A failure here throws SpreadsheetError, which main
    // catches.
    BenchOffice() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw SpreadsheetError("no temporary folder");
        dir = pattern;
        UnoOfficeOptions options;
        options.pipeName = "quorix_bench_" + std::to_string(getpid());
        options.userInstallation = dir / "profile";
        options.headless = true;
        options.hidden = true;
        host = std::make_unique<UnoSpreadsheetHost>(options);
        app = host->connect().app;
        book = app->openFromTemplate(std::filesystem::path(QUORIX_BENCH_TEMPLATE));
        sheet = book->sheet(1);
    }
    // The sheet is dropped before the workbook is closed. A failing close is swallowed so that the
    // office is still terminated and the folder removed. remove_all with an error_code does not
    // throw.
    ~BenchOffice() {
        try {
            sheet.reset();
            if (book) book->close();
        } catch (const SpreadsheetError&) {
        }
        book.reset();
        app.reset();
        host->terminateOffice(std::chrono::seconds(30));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Set only while RunSpecifiedBenchmarks runs; null before and after.
BenchOffice* office = nullptr;

// One value into the next cell down a column, as the output writes it.
void BM_WriteValueCell(benchmark::State& state) {
    // The static row carries on across repetitions and wraps: 100000 % 100000 + 1 gives 1, so the
    // writes cycle through rows 1 to 100000 of column 2.
    static int row = 1;
    for (auto _ : state) {
        office->sheet->setValue({row, 2}, "12.345");
        row = row % 100000 + 1;
    }
}
// A connection per value, the way the output connects, writes and lets go.
void BM_ConnectAndWriteValueCell(benchmark::State& state) {
    // Column 3 keeps these writes apart from BM_WriteValueCell's column 2. The connection, app and
    // sheet are made and released inside each iteration.
    static int row = 1;
    for (auto _ : state) {
        auto app = office->host->connect().app;
        auto sheet = app->workbook(1)->sheet(1);
        sheet->setValue({row, 3}, "12.345");
        row = row % 100000 + 1;
    }
}

// Takes the nearest rank by truncation. For 1000 samples and p = 0.99 the index is 0.99 × 999 =
// 989.01, which truncates to 989.
double percentile(const std::vector<double>& v, double p) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// 1000 single-cell repetitions give the median and the 99th percentile per cell.
BENCHMARK(BM_WriteValueCell)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectAndWriteValueCell)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        // The office lives until the end of this try block, so it outlasts every benchmark.
        quorix::BenchOffice office;
        quorix::office = &office;
        benchmark::RunSpecifiedBenchmarks();
        quorix::office = nullptr;
    } catch (const quorix::SpreadsheetError& e) {
        std::fprintf(stderr, "spreadsheet_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
