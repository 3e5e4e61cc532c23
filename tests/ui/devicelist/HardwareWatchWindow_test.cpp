// The device list window's hardware watch with hot-plug events from a pipe in
// place of udev: the buses are counted only when something may have changed.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "sim/bluedat/BlueDatSimulator.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/devicelist/PipeHotplug.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/widgets/BlinkClock.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

class HardwareWatchWindowTest : public test::DeviceListTest {
  protected:
    // The window shown with its set built and the watch on; `scans` counts
    // the watch's ticks (each counts the buses), `blinks` the lamp's.
    std::unique_ptr<TFrmMainBig> watching(HotplugSource source) {
        auto w = std::make_unique<TFrmMainBig>(nullptr, std::move(source));
        w->FormCreate();
        w->show();
        w->GetDevices();
        w->TimerSrchDevices.setBurst(300ms);
        QObject::connect(&w->TimerSrchDevices, &HardwareWatchTimer::timeout, [this] { ++scans; });
        QObject::connect(&w->TimerSrchDevices, &HardwareWatchTimer::blink, [this] { ++blinks; });
        w->SetHardwareWatch(true);
        return w;
    }
    // The burst after the start is over and a lamp tick has passed without a
    // scan.
    bool quiet(TFrmMainBig& w) {
        if (!QTest::qWaitFor([&] { return !w.TimerSrchDevices.ticking(); }, 5000)) return false;
        const int before = scans;
        const int until = blinks + 1;
        return QTest::qWaitFor([&] { return blinks >= until; }, 5000) && scans == before;
    }

    test::PipeHotplug events;
    int scans = 0;
    int blinks = 0;
};

// The USB lamp blinks while the window is on screen; a lamp nobody sees does
// not wake the program (its tick leaves the blink clock) until the window
// shows again.
TEST_F(HardwareWatchWindowTest, TheLampBlinksOnlyWhileTheWindowIsShown) {
    auto d = makeD();
    auto w = watching(events.source());
    EXPECT_TRUE(w->TimerSrchDevices.blinking());
    w->hide();
    EXPECT_FALSE(w->TimerSrchDevices.blinking());
    EXPECT_FALSE(BlinkClock::Shared().running()) << "nothing else blinks";
    EXPECT_TRUE(w->TimerSrchDevices.isActive()) << "the watch itself goes on";
    w->show();
    EXPECT_TRUE(w->TimerSrchDevices.blinking());
    const int until = blinks + 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return blinks >= until; }, 5000));
    d->ClearDevices();
}

TEST_F(HardwareWatchWindowTest, ACablePluggedInAppearsWithinASecondOfItsEventAndNothingIsCountedBetween) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    auto w = watching(events.source());
    ASSERT_TRUE(w->TimerSrchDevices.hotplugAware());
    ASSERT_EQ(w->LstViewDevices().size(), 1u);
    ASSERT_TRUE(quiet(*w)) << "the buses are counted between events";

    auto second = bus.plug("FT000002", "25GXu");
    events.send('a');
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LstViewDevices().size() == 2u; }, 1000));
    EXPECT_TRUE(quiet(*w));

    bus.unplug(second);
    events.send('a');
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LstViewDevices().size() == 1u; }, 1000));
    d->ClearDevices();
}

// What else may have changed the hardware without an event of its own
// brings the counting back: the resume (it marks the set changed), the
// operator's "Aktualisieren" and "Automatisch aktualisieren" checked again.
TEST_F(HardwareWatchWindowTest, AResumeOrTheOperatorBringsTheCountingBack) {
    const std::vector<std::pair<std::string, std::function<void(TFrmMainBig&)>>> wakes{
        {"resume", [](TFrmMainBig& w) { w.SetDevicesChanged(); }},
        {"refresh",
         [](TFrmMainBig& w) { w.findChild<QAction*>(QStringLiteral("MItAktualisieren"))->trigger(); }},
        {"automatic refresh",
         [](TFrmMainBig& w) {
             auto* automatic = w.findChild<QAction*>(QStringLiteral("MItAutoRefresh"));
             automatic->setChecked(false);
             automatic->setChecked(true);
         }},
    };
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    auto w = watching(events.source());
    for (const auto& [what, wake] : wakes) {
        ASSERT_TRUE(quiet(*w)) << what;
        const int before = scans;
        wake(*w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scans > before; }, 1000)) << what;
    }
    d->ClearDevices();
}

// A blue-DAT receiver plugged in makes no hot-plug event the watch hears
// (the receiver library keeps the device to itself); the library's report of
// it brings the counting back, and the receiver counted on the ticks that
// follow rebuilds the set.
TEST_F(HardwareWatchWindowTest, TheReceiverLibrarysReportOfAPlugBringsTheCountingBack) {
    blueDatLibrary = QUORIX_BLUEDAT_SIM_FILE;
    sim::BlueDatSimulator sim{blueDatLibrary};
    sim.Reset();
    auto d = makeD(false, true);
    d->ebCreateLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->EliasBlueDatLib()->ReceiverCount() == 1; }, 5000));
    auto w = watching(events.source());
    ASSERT_TRUE(w->TimerSrchDevices.hotplugAware());
    ASSERT_TRUE(quiet(*w));
    const int before = scans;
    sim.PlugReceiver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scans > before; }, 1000)) << "the report did not wake the watch";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Watch().builtWith().blueDat == 2; }, 5000))
        << "the second receiver did not rebuild the set";
    d->ClearDevices();
}

// A change seen while a dialog is open waits for its end, however long
// after the burst that is.
TEST_F(HardwareWatchWindowTest, AChangeSeenUnderADialogIsBuiltOnceTheDialogEnds) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    auto w = watching(events.source());
    ASSERT_TRUE(quiet(*w));
    w->DoSrchDevices = false;
    bus.plug("FT000002", "25GXu");
    events.send('a');
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Watch().devicesChanged(); }, 1000));
    const int until = blinks + 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return blinks >= until; }, 5000));
    EXPECT_EQ(w->LstViewDevices().size(), 1u);
    w->DoSrchDevices = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LstViewDevices().size() == 2u; }, 1000));
    d->ClearDevices();
}

// Without udev nothing tells of a change: the watch counts at its interval
// all the time, and a cable plugged in still appears within a second.
TEST_F(HardwareWatchWindowTest, WithoutHotplugEventsTheWatchKeepsCounting) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    auto w = watching(HotplugSource{});
    ASSERT_FALSE(w->TimerSrchDevices.hotplugAware());
    const int until = blinks + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return blinks >= until; }, 5000));
    EXPECT_TRUE(w->TimerSrchDevices.ticking());
    const int before = scans;
    EXPECT_TRUE(QTest::qWaitFor([&] { return scans > before; }, 1000));
    bus.plug("FT000002", "25GXu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LstViewDevices().size() == 2u; }, 1000));
    d->ClearDevices();
}

}  // namespace
}  // namespace quorix
