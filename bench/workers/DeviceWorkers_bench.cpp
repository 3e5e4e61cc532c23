// 1, 32 and 64 open devices, each with its worker, running a pass that does
// nothing: asleep - the pass asks to sleep until its next deadline, the
// 2-second refresh (what the work cycle says for an idle serial gauge);
// idle - the pass only reports nothing to do (the short bound of links that
// cannot be slept on: FTDI cables, radio links); and 32 devices whose pass
// always has work (busy).
// Then 32 idle gauges on each link kind that has a receiver or a cable of its
// own, with the real work cycle in every worker: FTDI cables on the simulated
// bus, ANT gauges on four stick simulators (8 channels each) through the real
// ANT library (connected, and with their transmitters off), FM2 gauges behind
// one transceiver simulator with its worker, steute foot switches behind one
// receiver simulator with its worker; and 32 idle emulated boxes, each on a
// virtual port of its own, with no client or with an idle client holding
// the port.
// Counters: cpu_per_wall = CPU seconds of the whole process per second of
// wall time (1.0 = one core fully used); passes_per_device_s; for the ANT
// rows also sim_cpu_per_wall, the stick simulators' threads, and
// program_cpu_per_wall, the rest: the program's own threads.

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/box/Box.h"
#include "engine/catalogue/DeviceCatalogue.h"
#include "engine/cycle/WorkCycle.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceSet.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/radio/RadioEvents.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBSticks.h"
#include "links/fm2/FM2Device.h"
#include "links/fm2/FM2Transceiver.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"
#include "links/steute/SteuteDevice.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/ant/AntNetworkKey.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/steute/SteuteReceiverSimulator.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/foundation/TempDir.h"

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

// CPU seconds of the test tooling that runs inside the process (device
// simulators' threads); none when the row has no such threads.
using ToolingCpu = std::function<double()>;

// Measures the whole process while the workers run: CPU per wall second and
// passes per device and second, over windows of `window` after `settle`
// (every worker in its cycle). `passes` is anything whose load() gives the
// passes made so far. With `toolingCpu`, also the simulators' part and the
// rest, the program's own (`program_cpu_per_wall`).
template <typename Passes>
void Measure(benchmark::State& state, const Passes& passes, int deviceCount,
             std::chrono::milliseconds settle = std::chrono::milliseconds(500),
             std::chrono::milliseconds window = std::chrono::seconds(3), const ToolingCpu& toolingCpu = {}) {
    std::this_thread::sleep_for(settle);
    double cpu = 0;
    double tooling = 0;
    double wall = 0;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const std::uint64_t p0 = passes.load();
        const double t0 = toolingCpu ? toolingCpu() : 0.0;
        const double c0 = ProcessCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(window);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        cpu += ProcessCpuSeconds() - c0;
        tooling += (toolingCpu ? toolingCpu() : 0.0) - t0;
        counted += passes.load() - p0;
    }
    state.counters["cpu_per_wall"] = cpu / wall;
    if (toolingCpu) {
        state.counters["sim_cpu_per_wall"] = tooling / wall;
        state.counters["program_cpu_per_wall"] = (cpu - tooling) / wall;
    }
    state.counters["passes_per_device_s"] = static_cast<double>(counted) / wall / deviceCount;
}

// Waits (30 s at most) until `done` holds.
template <typename Done>
bool WaitUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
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
    Measure(state, passes, deviceCount, std::chrono::milliseconds(200), std::chrono::seconds(2));
    workers.StopAllThreads();
}

// A text gauge that is asked for nothing: idle unless its link has input.
rDeviceDescr IdleGauge() {
    rDeviceDescr d;
    d.KabelKennung = "Bench";
    d.DeviceClass = dcMessgeraet;
    d.DeviceId = 10;  // no identity to read
    d.Baudrate = bd_9600;
    d.ByteSize = bs_8;
    d.Parity = pNone;
    d.AnforderMode = afString;
    d.AnforderString = "?\r";
    d.AntwortMode = awString;
    d.AntwortEndChars = "\r";
    d.AntwortWaitTicksDefault = 500;
    return d;
}

// Devices of one link kind with their workers running the real work cycle.
struct LinkRig {
    BenchContext context;
    BenchSet set;
    RecordingPoster poster;
    HeadlessMainLoop loop;
    tDeviceLinkEnv link{poster, systemClock(), nullptr,
                        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }};
    tDeviceWorkEnv env{.Link = link, .Context = context, .NoId = true};
    tDeviceDescr descr{};
    std::atomic<bool> sema{false};
    std::unique_ptr<tFairnessGate> gate;
    std::atomic<std::uint64_t> passes{0};
    std::unique_ptr<tDeviceWorkers> workers;

    explicit LinkRig(rDeviceDescr d) { descr.Data = std::move(d); }

    tDevice& Add(tInterfaceType_ kind, tLinkRef ref) {
        const int i = set.Count();
        set.devices.push_back(std::make_unique<tDevice>(kind, ref, i, i, context));
        tDevice& dev = *set.devices.back();
        dev.DeviceDescr = &descr;
        dev.LstDeviceDescrIndex = 1;
        dev.NewCreated = false;
        return dev;
    }

    void Start() {
        gate = std::make_unique<tFairnessGate>(set, sema);
        env.Gate = gate.get();
        workers = std::make_unique<tDeviceWorkers>(
            set, *gate, loop,
            [this](tDevice& dev, int idx) {
                passes.fetch_add(1, std::memory_order_relaxed);
                return DeviceWorkerPass(dev, idx, env);
            },
            [](const tDevice&) { return true; });
        workers->StartAllThreads();
    }

    void Stop() {
        if (workers) workers->JoinAll();
        workers.reset();
    }
};

void BM_FtdiCablesIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SimFtBus bus(systemClock());
    std::vector<std::shared_ptr<SimFtDevice>> cables;
    for (int i = 0; i < count; ++i) cables.push_back(bus.plug("FTB" + std::to_string(i), "Bench cable"));
    std::uint32_t listed = 0;
    bus.listNumber(listed);
    LinkRig rig(IdleGauge());
    std::vector<std::unique_ptr<tFT_Device>> links;
    for (int i = 0; i < count; ++i) {
        links.push_back(std::make_unique<tFT_Device>(bus, i, 4096, 4096));
        tDevice& dev = rig.Add(itFTD2USB, LinkRefOf(links.back().get()));
        dev.FTDevice_ = links.back().get();
        if (!DeviceOpen(dev, 1, true, rig.link)) state.SkipWithError("a simulated cable did not open");
        dev.NextAction = daNone;
    }
    rig.Start();
    Measure(state, rig.passes, count);
    rig.Stop();
    for (int i = 0; i < count; ++i) DeviceClose(rig.set.At(i), true, rig.link);
}

// The data module's part in the radio events: nothing happens in an idle
// bench that needs it.
class BenchRadioHost final : public tRadioEventHost {
  public:
    bool RfAutoDisconnect() const override { return false; }
    std::string StrErrMaxMin() const override { return {}; }
    std::string StrErrSenderOff() const override { return {}; }
    void AutoDisconnect(tDevice&) override {}
    void ResendIdWrite(tDevice&, tDeviceAction) override {}
};

// 32 ANT gauges opened as the program opens them (the channel on the stick,
// pairing, the radio events on the library's thread), on four sticks that
// raise a transmit event every channel period as a real stick does. Arg 1:
// the gauges' transmitters are in range and confirm what the stick sends,
// so every channel connects before the measurement; arg 0: they are
// switched off, so every link check's message fails.
void BM_AntGaugesIdle(benchmark::State& state) {
    constexpr int kSticks = 4;
    const int count = static_cast<int>(state.range(0));
    const bool inRange = state.range(1) != 0;
    std::vector<std::unique_ptr<sim::AntStickSimulator>> sims;
    std::string paths;
    for (int i = 0; i < kSticks; ++i) {
        sim::AntStickSimulator::Options options;
        options.txEvents = true;
        sims.push_back(std::make_unique<sim::AntStickSimulator>(options));
        if (i > 0) paths += ',';
        paths += sims.back()->devicePath();
    }
    ::setenv("QUORIX_ANT_DEVICES", paths.c_str(), 1);
    LinkRig rig(IdleGauge());
    rig.descr.Data.AnforderMode = afANT_;
    rig.descr.Data.AntwortMode = awANT;
    BenchRadioHost host;
    tRadioEvents radio(rig.poster, systemClock(), rig.loop, host, rig.context);
    tAntUSBSticks sticks;
    for (int i = 0; i < kSticks; ++i) {
        tAntUSBStick::Setup s;
        s.libraryFolder = QUORIX_ANT_LIBRARY_DIR;
        s.poster = &rig.poster;
        s.mainLoop = &rig.loop;
        s.events = &radio;
        s.networkKey = *AntNetworkKey::parse("C3-5E-71-0D-9A-24-B6-F8");
        tAntUSBStick* stick = sticks.Create(i, std::move(s));
        if (stick == nullptr || !stick->Init()) state.SkipWithError("an ANT stick simulator did not open");
    }
    std::vector<std::unique_ptr<tAntDevice>> links;
    for (int i = 0; i < count; ++i) {
        const int number = i + 1;  // 0 is no gauge number
        if (inRange) {
            sim::AntStickSimulator::Gauge g;
            g.deviceNumber = static_cast<std::uint16_t>(rig.context.Messplatz() * 1000 + number);
            g.deviceType = 4;
            g.transmissionType = 1;
            sims[static_cast<std::size_t>(i / sim::AntStickSimulator::kChannels)]->addGauge(std::move(g));
        }
        links.push_back(std::make_unique<tAntDevice>(i, i, sticks));
        tDevice& dev = rig.Add(itANT_, LinkRefOf(links.back().get()));
        dev.AntDevice_ = links.back().get();
        dev.ANT_DeviceNo_ = number;
        dev.TypeID = 4;
        dev.DoReadFirmware = false;
    }
    radio.Attach(rig.set, 1);
    // A stick counts as open once it has answered with its serial number.
    WaitUntil([&] {
        for (int i = 0; i < kSticks; ++i)
            if (sticks.Get(i) == nullptr || !sticks.Get(i)->IsOpen()) return false;
        return true;
    });
    for (int i = 0; i < count; ++i)
        if (!DeviceOpen(rig.set.At(i), rig.context.Messplatz(), true, rig.link))
            state.SkipWithError("an ANT gauge did not open");
    rig.Start();
    if (inRange) {
        // The first link checks connect every gauge and switch pairing off.
        const bool connected = WaitUntil([&] {
            for (int i = 0; i < count; ++i)
                if (!rig.set.At(i).AntDevice_->IsConnected.load() || rig.set.At(i).ANT_Pairing) return false;
            return true;
        });
        if (!connected) state.SkipWithError("the ANT gauges did not connect");
    }
    // The stick simulators answer every period event and broadcast as a
    // stick would, at a cost of their own that no station has: counted apart.
    const ToolingCpu simulators = [&] {
        double seconds = 0;
        for (const auto& sim : sims) seconds += std::chrono::duration<double>(sim->threadCpuTime()).count();
        return seconds;
    };
    Measure(state, rig.passes, count, std::chrono::seconds(1), std::chrono::seconds(3), simulators);
    rig.Stop();
    radio.Detach();
    links.clear();
    sticks.FreeAll();
    ::unsetenv("QUORIX_ANT_DEVICES");
}

void BM_Fm2GaugesIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SimFtBus bus(systemClock());
    const auto cable = bus.plug("FTF0", "ELIAS FM2");
    const auto radio = SimFm2Transceiver::attach(cable);
    std::uint32_t listed = 0;
    bus.listNumber(listed);
    LinkRig rig(IdleGauge());
    tFT_Device chip(bus, 0, 4096, 4096);
    std::vector<std::shared_ptr<tFM2Transceiver>> transceivers{
        std::make_shared<tFM2Transceiver>(0, chip, rig.poster, systemClock(), &rig.loop)};
    std::vector<std::unique_ptr<tFM2Device>> links;
    for (int i = 0; i < count; ++i) {
        radio->addTransmitter("S" + std::to_string(100 + i));
        links.push_back(std::make_unique<tFM2Device>(
            i, i, std::span<const std::shared_ptr<tFM2Transceiver>>(transceivers)));
        tDevice& dev = rig.Add(itFM2, LinkRefOf(links.back().get()));
        dev.FM2Device = links.back().get();
        dev.IsOpen = true;
    }
    rig.Start();
    Measure(state, rig.passes, count);
    rig.Stop();
    links.clear();
    transceivers.front()->Close();
}

// 32 foot switches behind one steute receiver (simulated on a pty, opened
// through the COM map with the port settings the program uses): the
// receiver's worker reading its port and the switches' workers.
void BM_SteuteSwitchesIdle(benchmark::State& state) {
    constexpr int kPort = 7;
    const int count = static_cast<int>(state.range(0));
    sim::SteuteReceiverSimulator receiverSim;
    ComPortMap map;
    map.set(kPort, receiverSim.devicePath());
    LinkRig rig(IdleGauge());
    tSteuteReceiver receiver(kPort, rig.poster, systemClock(), &rig.loop,
                             std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
    if (!receiver.ThreadRunning()) state.SkipWithError("the steute receiver simulator did not answer");
    std::vector<std::unique_ptr<tSteuteDevice>> links;
    for (int i = 0; i < count; ++i) {
        links.push_back(std::make_unique<tSteuteDevice>(i, i, 0x100000 + i));
        tDevice& dev = rig.Add(itSteute, LinkRefOf(links.back().get()));
        dev.SteuteDevice = links.back().get();
    }
    rig.Start();
    Measure(state, rig.passes, count);
    rig.Stop();
    receiver.Close();
}

// 32 idle boxes: each worker sleeps on its port until a client sends,
// comes or goes. With `client` 1 another program holds every port open and
// sends nothing, as a measuring program waiting for its operator does.
void BM_BoxesIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool withClients = state.range(1) != 0;
    test::TempDir home;
    // The boxes' ports live in a "ports" folder of a folder of our own, as
    // the program keeps them.
    const std::filesystem::path ports = std::filesystem::path(home.path()) / "ports";
    test::BoxStation station;
    HeadlessMainLoop loop;
    std::vector<std::unique_ptr<TBox>> boxes;
    std::vector<std::unique_ptr<test::PortClient>> clients;
    for (int i = 0; i < count; ++i) {
        const int port = 11 + i;
        boxes.push_back(
            std::make_unique<TBox>(i, port, btZBox2, BoxContext{station, loop, systemClock(), ports}));
        if (!boxes.back()->VSPortAxOk()) {
            state.SkipWithError(("no virtual port: " + boxes.back()->PortError()).c_str());
            return;
        }
        if (withClients) {
            clients.push_back(std::make_unique<test::PortClient>(ports / ("COM" + std::to_string(port))));
            if (!clients.back()->ok()) {
                state.SkipWithError("a client could not open a box's port");
                return;
            }
        }
    }
    // The boxes' passes, counted as the other rows count their workers'.
    class BoxPasses {
      public:
        explicit BoxPasses(const std::vector<std::unique_ptr<TBox>>& boxes) : boxes_(boxes) {}
        std::uint64_t load() const {
            std::uint64_t sum = 0;
            for (const auto& box : boxes_) sum += box->WorkerPasses();
            return sum;
        }

      private:
        const std::vector<std::unique_ptr<TBox>>& boxes_;
    };
    Measure(state, BoxPasses(boxes), count);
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

// Every row is one measured window, in wall time (the counters say the rest).
void OneWindow(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void OneWindowEachSize(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(32)->Arg(64);
    OneWindow(b);
}

BENCHMARK(BM_WorkersAsleep)->Apply(OneWindowEachSize);
BENCHMARK(BM_WorkersIdle)->Apply(OneWindowEachSize);
BENCHMARK(BM_WorkersBusy)->Arg(32)->Apply(OneWindow);
BENCHMARK(BM_FtdiCablesIdle)->Arg(32)->Apply(OneWindow);
BENCHMARK(BM_AntGaugesIdle)->Args({32, 1})->Args({32, 0})->ArgNames({"", "in_range"})->Apply(OneWindow);
BENCHMARK(BM_SteuteSwitchesIdle)->Arg(32)->Apply(OneWindow);
BENCHMARK(BM_Fm2GaugesIdle)->Arg(32)->Apply(OneWindow);
BENCHMARK(BM_BoxesIdle)->Args({32, 0})->Args({32, 1})->ArgNames({"", "client"})->Apply(OneWindow);

}  // namespace
}  // namespace quorix

BENCHMARK_MAIN();
