// The one rebuild of the device set: the order of its steps, and what
// becomes of work asked for while it runs or while a dialog holds a device.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/devicelist/DeviceSetRebuild.h"

namespace quorix {
namespace {

using Work = DeviceSetRebuild::Work;
using Admission = DeviceSetRebuild::Admission;

// The steps note themselves; work posted to the "main loop" waits in
// `posted` until the test runs it.
struct Recorder {
    std::vector<std::string> log;
    std::vector<std::function<void()>> posted;
    bool watchOn = true;
    std::function<void()> duringBuild;
    // The gate whose deferred work is posted here.
    WaitGate gate;

    Recorder() {
        gate.setPost([this](std::function<void()> work) { posted.push_back(std::move(work)); });
    }

    DeviceSetRebuild::Steps steps() {
        DeviceSetRebuild::Steps s;
        s.notice = [this] { log.push_back("notice"); };
        s.watchOff = [this] {
            log.push_back("watch off");
            return std::exchange(watchOn, false);
        };
        s.watchOn = [this] {
            log.push_back("watch on");
            watchOn = true;
        };
        s.clear = [this] { log.push_back("clear"); };
        s.build = [this] {
            log.push_back("build");
            if (duringBuild) std::exchange(duringBuild, nullptr)();
        };
        s.start = [this] { log.push_back("start"); };
        s.closeHolders = [this] { log.push_back("close dialogs"); };
        s.log = [this](const std::string& what) { log.push_back(what); };
        return s;
    }
    void runPosted() {
        for (auto& work : std::exchange(posted, {})) work();
    }
};

TEST(DeviceSetRebuild, RunsItsStepsInOneOrderWithTheWatchOffUntilTheStart) {
    Recorder r;
    DeviceSetRebuild rebuild(r.steps(), r.gate);
    DeviceSetRebuild::Parts parts;
    parts.beforeClear = [&] { r.log.push_back("stop"); };
    parts.beforeBuild = [&] { r.log.push_back("file"); };
    parts.beforeStart = [&] {
        EXPECT_TRUE(rebuild.running());
        r.log.push_back("radio");
    };
    parts.afterStart = [&] { r.log.push_back("caption"); };
    EXPECT_EQ(rebuild.rebuild(parts), Admission::Now);
    EXPECT_EQ(r.log, (std::vector<std::string>{"watch off", "notice", "stop", "clear", "file", "build",
                                               "radio", "start", "caption", "watch on"}));
    EXPECT_FALSE(rebuild.running());

    // A watch that was off stays off; a step that throws ends the rebuild
    // all the same.
    r.log.clear();
    r.watchOn = false;
    parts = {};
    parts.notice = false;
    parts.clear = false;
    parts.beforeBuild = [] { throw std::runtime_error("port gone"); };
    bool failed = false;
    parts.failed = [&] { failed = true; };
    rebuild.rebuild(parts);
    EXPECT_EQ(r.log, (std::vector<std::string>{"watch off", "Rebuild: port gone"}));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(r.watchOn);
    EXPECT_FALSE(rebuild.running());
}

// What is asked for while a rebuild runs, and while a dialog holds a
// device; the queued work runs from the main loop after, in its order.
TEST(DeviceSetRebuild, WhatIsRefusedOrQueuedMeanwhile) {
    struct Case {
        Work work;
        Admission idle, running, holding;
    };
    const Case cases[] = {
        {Work::Rebuild, Admission::Now, Admission::Deferred, Admission::Deferred},
        {Work::Save, Admission::Now, Admission::Deferred, Admission::Refused},
        {Work::Load, Admission::Now, Admission::Refused, Admission::Refused},
        {Work::Delete, Admission::Now, Admission::Refused, Admission::Refused},
        {Work::EditDevice, Admission::Now, Admission::Refused, Admission::Refused},
        {Work::Power, Admission::Now, Admission::Deferred, Admission::Deferred},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.work);
        EXPECT_EQ(DeviceSetRebuild::Policy(c.work, false, false), c.idle) << w;
        EXPECT_EQ(DeviceSetRebuild::Policy(c.work, true, false), c.running) << w;
        EXPECT_EQ(DeviceSetRebuild::Policy(c.work, false, true), c.holding) << w;
        EXPECT_EQ(DeviceSetRebuild::Policy(c.work, true, true), c.holding) << w;

        // The same through the running rebuild: asked for inside its build
        // (as a click delivered while it waits for a worker).
        Recorder r;
        DeviceSetRebuild rebuild(r.steps(), r.gate);
        int ran = 0;
        Admission inside{};
        r.duringBuild = [&] {
            if (c.work == Work::Rebuild) {
                inside = rebuild.rebuild();
                inside = rebuild.rebuild();  // twice: one more rebuild after
            } else {
                inside = rebuild.request(c.work, [&] {
                    EXPECT_FALSE(rebuild.running());
                    ++ran;
                });
            }
        };
        rebuild.rebuild();
        EXPECT_EQ(inside, c.running) << w;
        EXPECT_EQ(ran, 0) << w << ": nothing runs inside the rebuild";
        r.log.clear();
        r.runPosted();
        if (c.work == Work::Rebuild) {
            EXPECT_EQ(r.log, (std::vector<std::string>{"watch off", "notice", "clear", "build", "start",
                                                       "watch on"}));
        } else {
            EXPECT_EQ(ran, c.running == Admission::Deferred ? 1 : 0) << w;
        }
    }
}

// A dialog holds a device: a rebuild or power event closes it first and
// runs once it has gone; a hold ended inside the rebuild leaves the queue
// to the rebuild's end.
TEST(DeviceSetRebuild, AHeldDeviceIsLetGoBeforeARebuildOrSuspend) {
    Recorder r;
    DeviceSetRebuild rebuild(r.steps(), r.gate);
    bool suspended = false;
    {
        const auto held = rebuild.hold();
        EXPECT_TRUE(rebuild.holding());
        EXPECT_EQ(rebuild.request(Work::Power, [&] { suspended = true; }), Admission::Deferred);
        EXPECT_EQ(rebuild.rebuild(), Admission::Deferred);
        EXPECT_EQ(r.log, (std::vector<std::string>{"close dialogs", "close dialogs"}));
        EXPECT_TRUE(r.posted.empty());
    }
    EXPECT_FALSE(suspended);
    ASSERT_EQ(r.posted.size(), 2u);
    r.runPosted();
    EXPECT_TRUE(suspended);
    EXPECT_EQ(r.log.back(), "watch on");

    // Queued work that finds a new hold when it runs waits again.
    suspended = false;
    {
        const auto held = rebuild.hold();
        rebuild.request(Work::Power, [&] { suspended = true; });
    }
    const auto again = rebuild.hold();
    r.runPosted();
    EXPECT_FALSE(suspended);
    EXPECT_TRUE(r.posted.empty());
}

}  // namespace
}  // namespace quorix
