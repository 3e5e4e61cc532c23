#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/cycle/WorkCycle.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/params/DeviceParams.h"
#include "engine/params/DeviceParamsExchange.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/WindowMessages.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/paramgauge/PtyParamGauge.h"
#include "tests/engine/workers/WorkerTestSupport.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;
using Cmds = std::vector<std::string>;

// A parameter-aware gauge on a pseudo-terminal at COM1, reached over an
// RS-232 cable or a Bluetooth serial port, its device run by a real worker
// on the real clock with the exchange bound to the worker's environment.
class SerialParamsTest : public ::testing::Test, protected WorkerTestEnv {
  protected:
    SerialParamsTest() {
        exchange.Bind(env);
        // These gauges have an identity, which the worker would otherwise
        // ask for every two seconds between the exchanges; the gauge does
        // not know that command.
        env.NoId = true;
    }
    // The devices go before the links and the gauge they use.
    ~SerialParamsTest() override {
        for (auto& d : set.devices) DeviceClose(*d, false, link);
        set.devices.clear();
    }

    tDevice& Gauge(tInterfaceType_ kind, std::vector<ParamGauge::Item> items, std::string type) {
        pty = std::make_unique<PtyParamGauge>(std::make_shared<ParamGauge>(std::move(items)));
        map.set(1, pty->slavePath());
        auto comm = std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map);
        tDevice* d = nullptr;
        if (kind == itBThCom) {
            bt = std::make_unique<tBThCom_Device>(0, 1, std::move(comm));
            d = &set.Add(itBThCom, LinkRefOf(bt.get()), context);
            d->BThComDevice = bt.get();
        } else {
            rs232 = std::make_unique<tRS232_Device>(0, 1, std::move(comm));
            d = &set.Add(itRS232, LinkRefOf(rs232.get()), context);
            d->RS232Device = rs232.get();
        }
        // A text gauge of description 15: the one that keeps parameters.
        rDeviceDescr r;
        r.KabelKennung = "Test";
        r.DeviceClass = dcMessgeraet;
        r.DeviceId = 15;
        r.Baudrate = bd_9600;
        r.ByteSize = bs_8;
        r.Parity = pNone;
        r.AnforderMode = afString;
        r.AnforderString = "?\r";
        r.AntwortMode = awString;
        r.AntwortEndChars = "\r";
        r.AntwortPartEndChars = ";";
        r.AntwortWaitTicksDefault = 500;
        descr = std::make_unique<tDeviceDescr>(std::move(r));
        d->DeviceDescr = descr.get();
        d->LstDeviceDescrIndex = 1;
        d->DeviceType = std::move(type);
        d->NewCreated = false;
        EXPECT_TRUE(DeviceOpen(*d, 1, false, link));
        // Opening asks for the identity of gauges that have one.
        d->NextAction = daNone;
        return *d;
    }

    // Hands `action` to the worker and runs it until the action has ended
    // and `done` holds (or the bound).
    template <typename F>
    bool Run(tDeviceAction action, F done) {
        tDevice& d = *set.devices.at(0);
        d.NextAction = action;
        tDeviceWorkers workers(set, gate, loop,
                               [this](tDevice& dev, int idx) { return DeviceWorkerPass(dev, idx, env); });
        workers.StartAllThreads();
        const bool ok = WaitUntil(
            [&] { return done() && d.NextAction.load() == daNone && d.AktAction.load() == daNone; }, 15s);
        EXPECT_TRUE(workers.StopAllThreads());
        return ok;
    }
    bool Read(tDeviceAction action = daGetDeviceParams) {
        return Run(action, [this] { return !poster.messagesOf(WM_DEVICEPARAMS).empty(); });
    }

    std::vector<std::int32_t> Results() const {
        std::vector<std::int32_t> out;
        for (const auto& m : poster.messagesOf(WM_DEVICEPARAMS)) {
            EXPECT_EQ(m.lParam, 0) << "the device number";
            out.push_back(m.wParam);
        }
        return out;
    }
    Cmds Sent() {
        Cmds c = pty->gauge().commands();
        pty->gauge().clearCommands();
        return c;
    }

    tDeviceParamsStore store;
    tDeviceParamsExchange exchange{store};
    ComPortMap map;
    std::unique_ptr<PtyParamGauge> pty;
    std::unique_ptr<tBThCom_Device> bt;
    std::unique_ptr<tRS232_Device> rs232;
    std::unique_ptr<tDeviceDescr> descr;
};

// A roughness tester answers over its Bluetooth port: the full read, a
// write of changed limits that the gauge stores, and the read back.
TEST_F(SerialParamsTest, ARoughnessTesterIsReadWrittenAndReadBackOverBluetooth) {
    Gauge(itBThCom, ParamGauge::Roughness(3), "Rivulan H 520");
    ASSERT_TRUE(Read());
    EXPECT_EQ(Sent(), (Cmds{"UN?", "TOL?"}));
    ASSERT_EQ(Results(), std::vector<std::int32_t>{0});
    rDeviceParams p = store.Images().DeviceParams;
    ASSERT_EQ(p.PresetTolCount, 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const rPresetTol& set = p.PresetTol[static_cast<std::size_t>(s)];
        EXPECT_EQ(set.Name, "R" + std::to_string(s + 1));
        EXPECT_TRUE(SameParamNumber(set.Tol0, "0.0")) << set.Tol0;
        EXPECT_TRUE(SameParamNumber(set.Tol1, "1." + std::to_string(s + 1))) << set.Tol1;
        EXPECT_EQ(set.UnitText, "um");
    }
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTolCount, 3) << "the state last read";
    poster.clear();

    p.PresetTol[1].Tol1 = "2.5";
    p.PresetTol[2].Tol0 = "0.1";
    store.SetDeviceParams(p);
    const std::size_t gaugeHeard = 1;
    ASSERT_TRUE(Run(daSetDeviceParams, [&] { return pty->gauge().commands().size() >= gaugeHeard; }));
    EXPECT_EQ(Sent(), (Cmds{"TOL R2 0.0 2.5 M;R3 0.1 1.3 M"}));
    EXPECT_EQ(pty->gauge().value("TOL?"), "R1 0.0 1.1 um;R2 0.0 2.5 um;R3 0.1 1.3 um");
    EXPECT_TRUE(Results().empty()) << "a finished write ends with the action back at none";
    EXPECT_EQ(store.Images().AdDataError, 0);

    ASSERT_TRUE(Read(daGetChangedDeviceParams));
    EXPECT_EQ(Results(), std::vector<std::int32_t>{0});
    const tParamsImages back = store.Images();
    ASSERT_EQ(back.DeviceParams.PresetTolCount, 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const rPresetTol& want = p.PresetTol[static_cast<std::size_t>(s)];
        const rPresetTol& got = back.DeviceParamsOld.PresetTol[static_cast<std::size_t>(s)];
        EXPECT_TRUE(SameParamNumber(got.Tol0, want.Tol0)) << got.Tol0 << " vs " << want.Tol0;
        EXPECT_TRUE(SameParamNumber(got.Tol1, want.Tol1)) << got.Tol1 << " vs " << want.Tol1;
    }
}

// A roughness tester that rejects a write or stays silent on its Bluetooth
// port: the gauge keeps its values. A silent read ends once the tester's own
// answer wait (3 s, longer than the description's 500 ms) has passed and
// reports failure; a rejected write ends at its rejection, marked as
// implausible input, with no result of its own (the dialog reads back).
TEST_F(SerialParamsTest, AFailedExchangeOverBluetoothEndsAndKeepsTheGaugesValues) {
    struct Case {
        const char* name;
        tDeviceAction action;
        bool silent;
        Cmds sent;
        std::vector<std::int32_t> results;
    };
    const Case cases[] = {
        {"write rejected", daSetDeviceParams, false, {"TOL R1 0.0 3.5 M"}, {}},
        {"no answer to a read", daGetDeviceParams, true, {"UN?"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tDevice& d = Gauge(itBThCom, ParamGauge::Roughness(2), "Rivulan H 520");
        ASSERT_TRUE(Read());
        const tParamsImages read = store.Images();
        poster.clear();
        Sent();
        const std::string before = pty->gauge().value("TOL?");
        pty->gauge().rejectWrites("ERR2");
        pty->gauge().setSilent(c.silent);
        rDeviceParams p = read.DeviceParams;
        p.PresetTol[0].Tol1 = "3.5";
        store.SetDeviceParams(p);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Run(c.action, [&] {
            return c.results.empty() ? store.Images().AdDataError > 0
                                     : !poster.messagesOf(WM_DEVICEPARAMS).empty();
        }));
        if (c.results.empty()) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the rejection ended the write";
            EXPECT_EQ(store.Images().AdDataError, 1);
        } else {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
        }
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Results(), c.results);
        EXPECT_EQ(pty->gauge().value("TOL?"), before);
        EXPECT_TRUE(SameParamNumber(store.Images().DeviceParamsOld.PresetTol[0].Tol1,
                                    read.DeviceParamsOld.PresetTol[0].Tol1))
            << "the state last read stays";
        DeviceClose(d, false, link);
        set.devices.clear();
    }
}

// Only roughness testers are read over a Bluetooth port, and no family
// over an RS-232 cable; a gauge that cannot be read there is not written
// either. The refusal is reported at once and nothing reaches the gauge.
TEST_F(SerialParamsTest, GaugesThatCannotBeReadOnTheirLinkAreRefused) {
    struct Case {
        const char* name;
        tInterfaceType_ kind;
        std::vector<ParamGauge::Item> items;
        const char* type;
    };
    const Case cases[] = {
        {"comparator on Bluetooth", itBThCom, ParamGauge::SimpleFamily(), "Ostrel 57HKR"},
        {"extended gauge on Bluetooth", itBThCom, ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 861HKR"},
        {"roughness tester on RS-232", itRS232, ParamGauge::Roughness(3), "Rivulan H 520"},
        {"comparator on RS-232", itRS232, ParamGauge::SimpleFamily(), "Ostrel 57HKR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tDevice& d = Gauge(c.kind, c.items, c.type);
        ASSERT_NE(d.DeviceParamsType(), adtNone);
        for (const tDeviceAction a : {daGetDeviceParams, daSetDeviceParams}) {
            SCOPED_TRACE(a == daGetDeviceParams ? "read" : "write");
            poster.clear();
            rDeviceParams p = store.Images().DeviceParams;
            p.SperrBytes = "1111";
            p.PresetTol[0].Preset = "7.5";
            store.SetDeviceParams(p);
            ASSERT_TRUE(Run(a, [this] { return !poster.messagesOf(WM_DEVICEPARAMS).empty(); }));
            EXPECT_EQ(Results(), std::vector<std::int32_t>{1});
        }
        // Give a stray command time to arrive before looking.
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(Sent().empty());
        DeviceClose(d, false, link);
        set.devices.clear();
    }
}

}  // namespace
}  // namespace quorix::test
