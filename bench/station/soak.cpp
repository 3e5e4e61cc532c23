// The soak: 32 gauges of the simulator on timer requests at 200 values per
// second in all, delivered to their text files by the real data module, its
// workers and a main thread as the main window's. Every 10 s one gauge is
// pulled (its line goes away) and plugged in again 3 s later behind the same
// link; its worker opens the port again by itself, and the gauge must
// deliver again before its slot ends.
//
// At the end every gauge's answers are accounted for: a gauge never pulled
// has every answer it wrote as a line in its file; a pulled gauge may lose
// only the answer the pull cut off, and its requests while pulled are
// reported (an answer-less end or an error message), never silent. RSS must
// not grow after the first slot beyond a small allowance, and in a run of 20
// minutes or more the memory in use must level off after 10 minutes.
//
// Run: soak <seconds> [--json file]; exit 0 when everything held.

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/station/StationRig.h"

using namespace quorix::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kGauges = 32;
constexpr std::uint32_t kPeriodMs = 160;  // 32 gauges x 6.25 values/s = 200 values/s
constexpr auto kSlot = 10s;
constexpr auto kPulledFor = 3s;
constexpr long kRssAllowanceKb = 4096;
// A run of at least kSettledRun: what a station needs is in place after its
// first kSettle, and anything that still grows by the value or by the pull
// would go on growing for days. Growth is judged on the allocator's bytes in
// use, taken as the median of each 10-minute window against the median of
// the minute around the 10-minute mark, so that one slot's backlog (values
// waiting for the main thread) is not taken for growth. RSS gets a looser
// bound: after such a peak the allocator keeps some of its pages, which is a
// high-water mark, not growth.
constexpr auto kSettle = std::chrono::minutes(10);
constexpr auto kSettledRun = std::chrono::minutes(20);
constexpr long kSettledHeapAllowanceKb = 128;
constexpr long kSettledRssAllowanceKb = 1024;

long Median(std::vector<long> values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The most the medians of the 10-minute windows after `settle` (a slot
// index) stand above the median of the slots within 3 of it.
long SettledGrowth(const std::vector<long>& perSlot, std::size_t settle, std::size_t window) {
    if (perSlot.size() <= settle + 3) return 0;
    const long base = Median({perSlot.begin() + static_cast<std::ptrdiff_t>(settle - 3),
                              perSlot.begin() + static_cast<std::ptrdiff_t>(settle + 4)});
    long growth = 0;
    for (std::size_t from = settle + 1; from < perSlot.size(); from += window) {
        const std::size_t to = std::min(perSlot.size(), from + window);
        growth = std::max(growth, Median({perSlot.begin() + static_cast<std::ptrdiff_t>(from),
                                          perSlot.begin() + static_cast<std::ptrdiff_t>(to)}) -
                                      base);
    }
    return growth;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seconds> [--json file]\n", argv[0]);
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    std::string json;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) json = argv[++i];
    if (seconds < 10) {
        std::fprintf(stderr, "soak: at least 10 seconds\n");
        return 2;
    }

    StationRig rig(kGauges);
    rig.startWorkers();
    rig.pumpUntil([] { return false; }, 500ms);
    rig.startTimers(kPeriodMs);

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<int> pulls(kGauges, 0);
    std::vector<long> rss;
    // The allocator's bytes in use beside RSS: growth of the heap's content
    // (something kept per value or per pull) shows here, pages the
    // allocator holds on to only in RSS.
    std::vector<long> heap;
    std::vector<std::uint64_t> waiting;
    int notBack = 0;
    double worstBackMs = 0;
    for (int slot = 0; std::chrono::steady_clock::now() + kSlot <= end + 1s; ++slot) {
        const auto slotEnd = start + kSlot * (slot + 1);
        const int dev = slot % kGauges;
        rig.pull(dev);
        ++pulls[static_cast<std::size_t>(dev)];
        rig.pumpUntil([] { return false; }, kPulledFor);
        rig.plug(dev);
        const auto plugged = std::chrono::steady_clock::now();
        const GaugeTally atPlug = rig.tally(dev);
        const std::uint64_t before = atPlug.values;
        const bool back = rig.pumpUntil([&] { return rig.tally(dev).values > before; },
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            slotEnd - std::chrono::steady_clock::now()));
        if (back) {
            worstBackMs =
                std::max(worstBackMs,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - plugged)
                             .count());
        } else {
            ++notBack;
            // Whether the worker never reached the new gauge or its values
            // wait behind others for the main thread.
            const GaugeTally now = rig.tally(dev);
            std::fprintf(stderr,
                         "slot %d: device %d delivered nothing after it was plugged (since the plug its "
                         "gauge took %llu requests and wrote %llu answers; %llu values of all gauges wait "
                         "for the main thread)\n",
                         slot, dev, static_cast<unsigned long long>(now.requestsTaken - atPlug.requestsTaken),
                         static_cast<unsigned long long>(now.answersSent - atPlug.answersSent),
                         static_cast<unsigned long long>(rig.valuesWaiting()));
        }
        rig.pumpUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::max(slotEnd - std::chrono::steady_clock::now(),
                                                         std::chrono::steady_clock::duration{})));
        rss.push_back(RssKb());
        const struct mallinfo2 mi = ::mallinfo2();
        heap.push_back(static_cast<long>((mi.uordblks + mi.hblkhd) / 1024));
        // A heap that rose for one slot and fell again is a backlog when
        // values were waiting then.
        waiting.push_back(rig.valuesWaiting());
        // A long run says how it goes every 10 minutes.
        if (rss.size() % 60 == 0)
            std::fprintf(stderr, "soak: %zu s, %llu values, RSS %ld kB, heap in use %ld kB\n",
                         rss.size() * 10, static_cast<unsigned long long>(rig.totalValues()), rss.back(),
                         heap.back());
    }
    // The last requests end; then nothing is in flight.
    rig.stopTimers();
    rig.pumpUntil([] { return false; }, 2s);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::uint64_t values = 0, answers = 0, reported = 0, errors = 0, lost = 0, silentPulls = 0, repeats = 0,
                  diskMismatch = 0;
    for (int i = 0; i < kGauges; ++i) {
        const GaugeTally t = rig.tally(i);
        const auto p = static_cast<std::uint64_t>(pulls[static_cast<std::size_t>(i)]);
        values += t.values;
        answers += t.answersSent;
        reported += t.reported;
        errors += t.errorMessages;
        repeats += t.requestsTaken > t.answersSent ? t.requestsTaken - t.answersSent : 0;
        // A pull may cut off one answer on the wire; nothing else may go.
        const std::uint64_t missing = t.answersSent > t.values ? t.answersSent - t.values : 0;
        if (missing > p) {
            lost += missing - p;
            std::fprintf(stderr, "device %d: %llu answers written, %llu values delivered, %llu pulls\n", i,
                         static_cast<unsigned long long>(t.answersSent),
                         static_cast<unsigned long long>(t.values), static_cast<unsigned long long>(p));
        }
        // While its line was gone the device's requests must have been reported.
        if (p > 0 && t.reported + t.errorMessages < p) ++silentPulls;
        if (rig.linesOnDisk(i) != t.values) ++diskMismatch;
    }
    const long rssFirst = rss.empty() ? 0 : rss.front();
    const long rssLast = rss.empty() ? 0 : rss.back();
    long rssMax = 0;
    for (const long r : rss) rssMax = std::max(rssMax, r);
    const auto settleSlot = static_cast<std::size_t>(kSettle / kSlot) - 1;
    const bool settledRun = std::chrono::seconds(seconds) >= kSettledRun && rss.size() > settleSlot + 1;
    const long rssSettled = settledRun ? rss[settleSlot] : 0;
    long rssMaxSettled = rssSettled;
    for (std::size_t i = settleSlot; settledRun && i < rss.size(); ++i)
        rssMaxSettled = std::max(rssMaxSettled, rss[i]);
    const long heapGrowth = settledRun ? SettledGrowth(heap, settleSlot, settleSlot + 1) : 0;
    const bool rssStable = rssMax - rssFirst <= kRssAllowanceKb &&
                           (!settledRun || (rssMaxSettled - rssSettled <= kSettledRssAllowanceKb &&
                                            heapGrowth <= kSettledHeapAllowanceKb));
    const bool ok = lost == 0 && silentPulls == 0 && notBack == 0 && diskMismatch == 0 && rssStable;

    std::printf("%-40s %14s\n", "soak", "value");
    const auto row = [](const char* name, double v) { std::printf("%-40s %14.1f\n", name, v); };
    row("seconds", wall);
    row("gauges", kGauges);
    row("values delivered", static_cast<double>(values));
    row("values per second", static_cast<double>(values) / wall);
    row("answers written by the gauges", static_cast<double>(answers));
    row("values lost", static_cast<double>(lost));
    row("requests reported (no value)", static_cast<double>(reported));
    row("error messages", static_cast<double>(errors));
    row("requests asked again", static_cast<double>(repeats));
    row("pulls", static_cast<double>(rss.size()));
    row("pulls without a report", static_cast<double>(silentPulls));
    row("plugged gauges not delivering again", notBack);
    row("worst time to first value after plug ms", worstBackMs);
    row("files not matching their values", static_cast<double>(diskMismatch));
    row("slowest delivery to a text file ms", rig.slowestDeliveryMs());
    std::uint64_t waitingMax = 0;
    for (const auto w : waiting) waitingMax = std::max(waitingMax, w);
    row("most values waiting at a slot's end", static_cast<double>(waitingMax));
    row("RSS kB after first slot", static_cast<double>(rssFirst));
    row("RSS kB max", static_cast<double>(rssMax));
    row("RSS kB at end", static_cast<double>(rssLast));
    if (settledRun) {
        row("RSS kB at 10 min", static_cast<double>(rssSettled));
        row("RSS kB growth after 10 min", static_cast<double>(rssMaxSettled - rssSettled));
        row("heap in use kB growth after 10 min", static_cast<double>(heapGrowth));
    }
    // One figure every 10 minutes (every 60th slot), for the curve.
    for (std::size_t i = settleSlot; i < rss.size(); i += settleSlot + 1)
        std::printf("%-40s %14ld\n%-40s %14ld\n",
                    ("RSS kB at " + std::to_string((i + 1) * 10) + " s").c_str(), rss[i],
                    ("heap in use kB at " + std::to_string((i + 1) * 10) + " s").c_str(), heap[i]);
    std::printf("%s\n", ok ? "soak: PASSED" : "soak: FAILED");

    if (!json.empty()) {
        std::ofstream out(json);
        out << "{\n  \"seconds\": " << wall << ",\n  \"gauges\": " << kGauges << ",\n  \"values\": " << values
            << ",\n  \"answers\": " << answers << ",\n  \"lost\": " << lost
            << ",\n  \"reported\": " << reported << ",\n  \"error_messages\": " << errors
            << ",\n  \"repeats\": " << repeats << ",\n  \"pulls\": " << rss.size()
            << ",\n  \"pulls_without_report\": " << silentPulls << ",\n  \"not_back_after_plug\": " << notBack
            << ",\n  \"worst_back_ms\": " << worstBackMs
            << ",\n  \"slowest_delivery_ms\": " << rig.slowestDeliveryMs()
            << ",\n  \"rss_kb_first\": " << rssFirst << ",\n  \"rss_kb_max\": " << rssMax
            << ",\n  \"rss_kb_last\": " << rssLast << ",\n  \"rss_kb_at_10_min\": " << rssSettled
            << ",\n  \"rss_kb_growth_after_10_min\": " << (rssMaxSettled - rssSettled)
            << ",\n  \"heap_kb_growth_after_10_min\": " << heapGrowth << ",\n  \"rss_kb_per_slot\": [";
        for (std::size_t i = 0; i < rss.size(); ++i) out << (i ? ", " : "") << rss[i];
        out << "],\n  \"heap_kb_per_slot\": [";
        for (std::size_t i = 0; i < heap.size(); ++i) out << (i ? ", " : "") << heap[i];
        out << "],\n  \"waiting_per_slot\": [";
        for (std::size_t i = 0; i < waiting.size(); ++i) out << (i ? ", " : "") << waiting[i];
        out << "]"
            << ",\n  \"ok\": " << (ok ? "true" : "false") << "\n}\n";
    }
    return ok ? 0 : 1;
}
