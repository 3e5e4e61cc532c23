// The station's own figures, as a timed harness over real gauges of the
// simulator, the real data module and its workers:
//   latency  - from the gauge's last answer byte to the value line written
//              to the text file, and from the request key to the request's
//              first byte at the gauge; 1 gauge and 32 gauges answering at
//              once; and from the answer to the value's keystrokes injected
//              (keyboard output into a recording sink, without the key
//              pauses of the settings), 1 gauge; and a box client's road:
//              its request to the gauge, the answer to the box value line
//              written, the request to the line read by the client
//   idle     - CPU of the whole station (workers, simulator, main thread)
//              with its gauges open and nothing requested
//   memory   - RSS with 32 devices open and after 10,000 values
// Prints a table; --json <file> writes the figures.
// Run: build/release/bench/station/station_bench [--json out.json] [--quick]

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "bench/station/StationRig.h"

using namespace quorix::bench;
using namespace std::chrono_literals;

namespace {

struct Row {
    std::string name;
    std::string unit;
    double p50 = 0, p99 = 0, max = 0;
    std::size_t n = 0;
};

std::vector<Row> rows;
std::vector<std::pair<std::string, double>> figures;
bool failed = false;

void addLatency(const std::string& name, std::vector<double>& us) {
    const Percentiles p = Summarise(us);
    rows.push_back({name, "ms", p.p50 / 1000, p.p99 / 1000, p.max / 1000, p.n});
}

void latency(int gauges, int presses, quorix::tMwZielAppl target = quorix::zaText) {
    StationRig rig(gauges, target);
    const bool keys = target == quorix::zaKeybd;
    rig.bindToKey();
    rig.startWorkers();
    // Let every worker open its line and settle before the first key.
    rig.pumpUntil([] { return false; }, 500ms);
    rig.setRecording(true);
    for (int k = 0; k < presses; ++k) {
        const std::uint64_t before = rig.totalValues();
        rig.pressRequestKey();
        const bool all = rig.pumpUntil(
            [&] { return rig.totalValues() >= before + static_cast<std::uint64_t>(gauges); }, 5s);
        if (!all) {
            std::fprintf(stderr, "latency %d gauges: press %d: not every value came\n", gauges, k);
            failed = true;
            break;
        }
        // The request has ended in every worker before the next key.
        rig.pumpUntil(
            [&] {
                for (int i = 0; i < gauges; ++i)
                    if (rig.data().LstDevices.At(i).AktAction.load() != quorix::daNone) return false;
                return true;
            },
            1s);
    }
    rig.setRecording(false);
    StationRig::Samples s = rig.takeSamples();
    for (int i = 0; i < gauges && !keys; ++i) {
        if (rig.linesOnDisk(i) != rig.tally(i).values) {
            std::fprintf(stderr, "device %d: %zu lines on disk, %llu values\n", i, rig.linesOnDisk(i),
                         static_cast<unsigned long long>(rig.tally(i).values));
            failed = true;
        }
    }
    if (keys && rig.keyBatches() < rig.totalValues()) {
        std::fprintf(stderr, "keyboard: %zu key batches for %llu values\n", rig.keyBatches(),
                     static_cast<unsigned long long>(rig.totalValues()));
        failed = true;
    }
    const std::string g = std::to_string(gauges) + (gauges == 1 ? " gauge" : " gauges");
    if (keys) {
        addLatency("answer -> keystrokes injected, " + g, s.answerToFile);
        return;
    }
    addLatency("answer -> text-file line, " + g, s.answerToFile);
    addLatency("request key -> first request byte, " + g, s.keyToRequest);
    addLatency("main thread per value (scan + deliver), " + g, s.mainThread);
}

// One gauge bound to channel 1 of box 1 (COM 40); a client on the box's
// virtual port asks for channel 1 and reads the value line.
void boxLatency(int requests) {
    constexpr int kBoxCom = 40;
    StationRig rig(1, quorix::zaBox);
    quorix::TD& d = rig.data();
    d.ComPorts.Entries.assign(256, quorix::tComPortEntry{});
    d.ComPorts.Filled = true;  // no hardware port stands in the box's way
    d.Settings.VirtualCom[0] = kBoxCom;
    d.Settings.VirtualComActive[0] = true;
    quorix::tDevice& gauge = d.LstDevices.At(0);
    gauge.MwBoxZielTypeIdx = 0;
    gauge.MwBoxChannel[0] = 1;
    d.CreateBoxes();
    if (!d.VirtualComCreated[0]) {
        std::fprintf(stderr, "box: not made\n");
        failed = true;
        return;
    }
    rig.startWorkers();
    const std::string port = rig.folder() + "/ports/COM" + std::to_string(kBoxCom);
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "box: cannot open %s\n", port.c_str());
        failed = true;
        return;
    }
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    rig.pumpUntil([] { return false; }, 500ms);
    rig.setRecording(true);
    std::vector<double> clientLine;
    std::string pending;
    for (int k = 0; k < requests; ++k) {
        const std::uint64_t before = rig.totalValues();
        const SteadyTime sent = std::chrono::steady_clock::now();
        rig.markRequest(sent);
        if (::write(fd, "1", 1) != 1) {
            failed = true;
            break;
        }
        // The main thread runs while the client waits for its line.
        std::string line;
        SteadyTime got{};
        const bool ok = rig.pumpUntil(
            [&] {
                char buf[256];
                for (;;) {
                    const auto n = ::read(fd, buf, sizeof buf);
                    if (n <= 0) break;
                    pending.append(buf, static_cast<std::size_t>(n));
                }
                const auto end = pending.find("\r\n");
                if (end == std::string::npos) return false;
                got = std::chrono::steady_clock::now();
                line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return true;
            },
            5s);
        if (!ok || line.find(" MW ") == std::string::npos || rig.totalValues() != before + 1) {
            std::fprintf(stderr, "box: request %d: no value line (%s)\n", k, line.c_str());
            failed = true;
            break;
        }
        clientLine.push_back(std::chrono::duration<double, std::micro>(got - sent).count());
        rig.pumpUntil([&] { return rig.data().LstDevices.At(0).AktAction.load() == quorix::daNone; }, 1s);
    }
    rig.setRecording(false);
    ::close(fd);
    StationRig::Samples s = rig.takeSamples();
    addLatency("answer -> box value line written, 1 gauge", s.answerToFile);
    addLatency("box client request -> first request byte, 1 gauge", s.keyToRequest);
    addLatency("box client request -> value line at the client", clientLine);
    d.DestroyBoxes(false);
}

void idleAndMemory(int gauges, std::uint64_t values, bool quick) {
    const long before = RssKb();
    StationRig rig(gauges);
    rig.startWorkers();
    rig.pumpUntil([] { return false; }, 1s);
    const long open = RssKb();

    const auto window = quick ? 2s : 5s;
    const double c0 = ProcessCpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    rig.pumpFor(window);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    const double cpu = (ProcessCpuSeconds() - c0) / wall;
    figures.push_back({"idle_cpu_per_wall_" + std::to_string(gauges) + "_gauges_station", cpu});

    rig.startTimers(40);
    const bool reached = rig.pumpUntil([&] { return rig.totalValues() >= values; }, 120s);
    rig.stopTimers();
    rig.pumpUntil([] { return false; }, 500ms);
    const long after = RssKb();
    if (!reached) {
        std::fprintf(stderr, "memory: only %llu of %llu values\n",
                     static_cast<unsigned long long>(rig.totalValues()),
                     static_cast<unsigned long long>(values));
        failed = true;
    }
    figures.push_back({"rss_kb_before_station", static_cast<double>(before)});
    figures.push_back({"rss_kb_" + std::to_string(gauges) + "_devices_open", static_cast<double>(open)});
    figures.push_back({"rss_kb_after_" + std::to_string(values) + "_values", static_cast<double>(after)});
    figures.push_back({"values_delivered", static_cast<double>(rig.totalValues())});
}

}  // namespace

int main(int argc, char** argv) {
    std::string json;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0 && i + 1 < argc) json = argv[++i];
        else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else {
            std::fprintf(stderr, "usage: %s [--json file] [--quick]\n", argv[0]);
            return 2;
        }
    }
    latency(1, quick ? 200 : 1000);
    latency(32, quick ? 8 : 40);
    latency(1, quick ? 200 : 1000, quorix::zaKeybd);
    boxLatency(quick ? 50 : 1000);
    idleAndMemory(32, quick ? 2000 : 10000, quick);

    std::printf("%-48s %10s %10s %10s %8s\n", "station latency", "p50 ms", "p99 ms", "max ms", "n");
    for (const Row& r : rows) std::printf("%-48s %10.3f %10.3f %10.3f %8zu\n", r.name.c_str(), r.p50, r.p99, r.max, r.n);
    std::printf("\n%-48s %12s\n", "station figure", "value");
    for (const auto& [name, value] : figures) std::printf("%-48s %12.4f\n", name.c_str(), value);

    if (!json.empty()) {
        std::ostringstream out;
        out << "{\n  \"latency\": [\n";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            out << "    {\"name\": \"" << r.name << "\", \"unit\": \"" << r.unit << "\", \"p50\": " << r.p50
                << ", \"p99\": " << r.p99 << ", \"max\": " << r.max << ", \"n\": " << r.n << "}"
                << (i + 1 < rows.size() ? ",\n" : "\n");
        }
        out << "  ],\n  \"figures\": {\n";
        for (std::size_t i = 0; i < figures.size(); ++i)
            out << "    \"" << figures[i].first << "\": " << figures[i].second
                << (i + 1 < figures.size() ? ",\n" : "\n");
        out << "  },\n  \"ok\": " << (failed ? "false" : "true") << "\n}\n";
        std::ofstream(json) << out.str();
    }
    return failed ? 1 : 0;
}
