// 1, 32 and 64 open devices, each with its worker, running a pass that does
// nothing: asleep - the pass asks to sleep until its next deadline, the
// 2-second refresh (what the work cycle says for an idle serial gauge);
// idle - the pass only reports nothing to do (the short bound of links that
// cannot be slept on: FTDI cables, radio links); and 32 devices whose pass
// always has work (busy).
// Counters: cpu_per_wall = CPU seconds of the whole process per second of
// wall time (1.0 = one core fully used); passes_per_device_s.

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/device/Device.h"
#include "engine/catalogue/DeviceCatalogue.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceSet.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/device/FairnessGate.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"

namespace quorix {
namespace {

class BenchContext final : public tDeviceContext {
  public:
    int Messplatz() const override { return 1; }
    int MaxColRow() const override { return 0; }
    void SetMaxColRow(int) override {}
    bool Service() const override { return false; }
    std::string DataFolder() const override { return "/tmp/"; }
    const tDeviceCatalogue& Catalogue() const override { return tDeviceCatalogue::BuiltIn(); }
    const Clock& DeviceClock() const override { return systemClock(); }
    std::optional<std::uint32_t> AnswerWaitMs(std::string_view) const override { return std::nullopt; }
    bool StartStopInDeviceParsIni(std::string_view) const override { return false; }
    bool KeybdColRow(std::string_view) const override { return false; }
    bool NoRequestInDeviceParsIni(std::string_view) const override { return false; }
};

class BenchSet final : public tDeviceSet {
  public:
    int Count() const override { return static_cast<int>(devices.size()); }
    tDevice& At(int index) override { return *devices[static_cast<std::size_t>(index)]; }
    std::vector<std::unique_ptr<tDevice>> devices;
};

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum class Pass { Asleep, Idle, Busy };

void RunWorkers(benchmark::State& state, Pass kind) {
    const int deviceCount = static_cast<int>(state.range(0));
    BenchContext context;
    BenchSet set;
    for (int i = 0; i < deviceCount; ++i) {
        set.devices.push_back(std::make_unique<tDevice>(itRS232, tLinkRef{}, i, i, context));
        set.devices.back()->IsOpen = true;
    }
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    std::atomic<std::uint64_t> passes{0};
    tDeviceWorkers workers(set, gate, loop, [&](tDevice&, int) -> tPassWait {
        passes.fetch_add(1, std::memory_order_relaxed);
        if (kind != Pass::Asleep) return kind == Pass::Idle;
        constexpr std::uint64_t kSlot = 2000;
        const std::uint64_t now = systemClock().nowMs();
        return tPassWait(std::chrono::milliseconds((now / kSlot + 1) * kSlot - now), -1);
    });
    workers.StartAllThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every worker in its cycle

    constexpr auto kWindow = std::chrono::seconds(2);
    double cpu = 0;
    double wall = 0;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const std::uint64_t p0 = passes.load();
        const double c0 = ProcessCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += ProcessCpuSeconds() - c0;
        counted += passes.load() - p0;
    }
    workers.StopAllThreads();
    state.counters["cpu_per_wall"] = cpu / wall;
    state.counters["passes_per_device_s"] = static_cast<double>(counted) / wall / deviceCount;
}

void BM_WorkersAsleep(benchmark::State& state) {
    RunWorkers(state, Pass::Asleep);
}
void BM_WorkersIdle(benchmark::State& state) {
    RunWorkers(state, Pass::Idle);
}
void BM_WorkersBusy(benchmark::State& state) {
    RunWorkers(state, Pass::Busy);
}

BENCHMARK(BM_WorkersAsleep)
    ->Arg(1)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WorkersIdle)->Arg(1)->Arg(32)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkersBusy)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorix

BENCHMARK_MAIN();
