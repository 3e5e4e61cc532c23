// The gate of the nested waits: what each action becomes inside a wait, that
// deferred work runs once after the outermost wait in the order asked, and
// that the end makes every wait give up. Then the Qt side: pumps and modal
// dialogs are waits, and the end's give-up reaches a pause and a dialog.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/runtime/ModalWait.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using Action = WaitGate::Action;
using Admission = WaitGate::Admission;
using Holds = WaitGate::Holds;

// A gate whose posted work waits in `posted` until the test runs it, and
// whose refusals are noted.
struct Rig {
    std::vector<std::function<void()>> posted;
    std::vector<std::string> refused;
    WaitGate gate;

    Rig() {
        gate.setPost([this](std::function<void()> work) { posted.push_back(std::move(work)); });
        gate.setRefused([this](Action, const std::string& waitingFor) { refused.push_back(waitingFor); });
    }
    void runPosted() {
        for (auto& work : std::exchange(posted, {})) work();
    }
};

TEST(WaitGate, EachActionInsideAWaitIsDeferredOrRefusedAndNeverRunsThere) {
    struct Case {
        Action action;
        Admission plain, dialog;
    };
    const Case cases[] = {
        {Action::End, Admission::Deferred, Admission::Deferred},
        {Action::Power, Admission::Deferred, Admission::Deferred},
        {Action::Rebuild, Admission::Deferred, Admission::Deferred},
        {Action::Save, Admission::Deferred, Admission::Refused},
        {Action::Load, Admission::Refused, Admission::Refused},
        {Action::Delete, Admission::Refused, Admission::Refused},
        {Action::EditDevice, Admission::Refused, Admission::Refused},
        {Action::AddRadioDevice, Admission::Refused, Admission::Refused},
        {Action::OpenDialog, Admission::Refused, Admission::Refused},
        {Action::Cycle, Admission::Deferred, Admission::Deferred},
        {Action::Barcode, Admission::Refused, Admission::Refused},
        {Action::Radio, Admission::Deferred, Admission::Deferred},
        {Action::NewSwitch, Admission::Deferred, Admission::Deferred},
    };
    for (const Case& c : cases) {
        for (const Holds holds : {Holds::DeviceSet, Holds::Dialog}) {
            const Admission expected = holds == Holds::Dialog ? c.dialog : c.plain;
            SCOPED_TRACE(std::string(ActionName(c.action)) +
                         (holds == Holds::Dialog ? " / dialog" : " / set"));
            Rig r;
            EXPECT_EQ(r.gate.admit(c.action), Admission::Now);
            int ran = 0;
            {
                const WaitGate::Wait wait(r.gate, "~Konfiguration wird aktualisiert!", holds);
                EXPECT_EQ(r.gate.ask(c.action, [&] { ++ran; }), expected);
                EXPECT_EQ(ran, 0);
                EXPECT_TRUE(r.posted.empty()) << "nothing is posted while the wait runs";
            }
            r.runPosted();
            EXPECT_EQ(ran, expected == Admission::Deferred ? 1 : 0);
            // A refusal is told, with what the program waited for.
            EXPECT_EQ(r.refused, expected == Admission::Refused
                                     ? std::vector<std::string>{"~Konfiguration wird aktualisiert!"}
                                     : std::vector<std::string>{});
            // Without a wait every action runs at once.
            EXPECT_EQ(r.gate.ask(c.action, [&] { ++ran; }), Admission::Now);
        }
    }
}

TEST(WaitGate, DeferredWorkRunsOnceAfterTheOutermostWaitInTheOrderAsked) {
    Rig r;
    std::vector<std::string> log;
    {
        const WaitGate::Wait outer(r.gate, "outer");
        {
            const WaitGate::Wait inner(r.gate, "inner", Holds::DeviceSet);
            r.gate.ask(Action::Power, [&] { log.push_back("suspend"); });
            r.gate.ask(
                Action::Rebuild, [&] { log.push_back("rebuild"); }, "rebuild");
            r.gate.ask(
                Action::Rebuild, [&] { log.push_back("rebuild again"); }, "rebuild");
        }
        EXPECT_TRUE(r.posted.empty()) << "the inner wait's end is no end of waiting";
        r.gate.ask(Action::Cycle, [&] { log.push_back("reset"); });
        EXPECT_EQ(r.gate.waits(), std::vector<std::string>{"outer"});
    }
    r.runPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "rebuild", "reset"}));

    // Work that finds a wait again when it runs (one started by work run
    // before it) waits again.
    log.clear();
    {
        const WaitGate::Wait wait(r.gate, "first");
        r.gate.ask(Action::Rebuild, [&] { log.push_back("rebuild"); });
    }
    {
        const WaitGate::Wait again(r.gate, "second");
        r.runPosted();
        EXPECT_TRUE(log.empty());
    }
    r.runPosted();
    EXPECT_EQ(log, std::vector<std::string>{"rebuild"});
}

// Work held by one wait (a value waiting behind another one's spreadsheet
// call) shares the queue with the deferred actions: it leaves once its wait
// has ended, but never ahead of an action asked before it.
TEST(WaitGate, HeldWorkLeavesWithItsWaitInItsPlaceAmongTheDeferredActions) {
    Rig r;
    std::vector<std::string> log;
    const auto note = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
    {
        std::optional<WaitGate::Wait> write;
        write.emplace(r.gate, "write", Holds::DeviceSet);
        r.gate.hold(*write, note("value 1"));
        r.gate.ask(Action::Cycle, note("reset"));
        r.gate.hold(*write, note("value 2"));
        write.reset();
    }
    r.runPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"value 1", "reset", "value 2"}));

    // Inside a dialog's wait: the values ahead of any action leave with the
    // write; what came after an action waits for it.
    log.clear();
    {
        const WaitGate::Wait dialog(r.gate, "dialog");
        {
            const WaitGate::Wait write(r.gate, "write", Holds::DeviceSet);
            r.gate.hold(write, note("value 1"));
            r.gate.ask(Action::Cycle, note("step back"));
            r.gate.hold(write, note("value 2"));
        }
        r.runPosted();
        EXPECT_EQ(log, std::vector<std::string>{"value 1"});
        log.clear();
    }
    r.runPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"step back", "value 2"}));
}

// The set is about to be freed: values held behind a spreadsheet wait leave
// first, while their devices exist, with the actions asked before them (a
// value measured after a reset still lands in the new cycle); what frees or
// ends the set itself waits behind them. Inside a wait nothing runs.
TEST(WaitGate, BeforeTheSetIsFreedHeldWorkLeavesWithWhatCameBeforeIt) {
    Rig r;
    std::vector<std::string> log;
    const auto note = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
    {
        const WaitGate::Wait write(r.gate, "write", Holds::DeviceSet);
        r.gate.ask(Action::Rebuild, note("rebuild"), "rebuild");
        r.gate.ask(Action::Power, note("suspend"));
        r.gate.ask(Action::Cycle, note("reset"));
        r.gate.hold(write, note("value"));
        r.gate.ask(Action::Save, note("save"));
        // Inside a wait the set is in use: nothing leaves.
        r.gate.deliverHeld();
        EXPECT_TRUE(log.empty());
    }
    ASSERT_EQ(r.posted.size(), 5u);
    // A rebuild that was not put off (a refresh once the wait is over, before
    // the main loop has run what it was handed) comes after all of it.
    r.gate.deliverHeld();
    EXPECT_EQ(log, (std::vector<std::string>{"reset", "value"}));
    r.runPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"reset", "value", "rebuild", "suspend", "save"}))
        << "each ran once, the rest in the order asked";
}

// A rebuild put off behind a value's wait runs from the queue and frees the
// set: of what the operator did after asking for it, only the values and
// skips measured before leave ahead of it. A save, a radio click or a reset
// keeps its place behind the rebuild ("Speichern" after "Aktualisieren"
// saves the rebuilt set), and a value measured after a reset stays behind
// the reset.
TEST(WaitGate, WhatWasAskedAfterTheRebuildLeavesBeforeItOnlyAsHeldWork) {
    enum class Asked { Value, Skip, Save, Radio, Reset, Suspend };
    struct Case {
        const char* name;
        std::vector<Asked> after;  // asked after the rebuild, in this order
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"save then value", {Asked::Save, Asked::Value}, {"value", "rebuild", "save"}},
        {"radio then skip", {Asked::Radio, Asked::Skip}, {"skip", "rebuild", "radio"}},
        {"value, save, value",
         {Asked::Value, Asked::Save, Asked::Value},
         {"value", "value", "rebuild", "save"}},
        {"reset then value", {Asked::Reset, Asked::Value}, {"rebuild", "reset", "value"}},
        {"value, reset, value",
         {Asked::Value, Asked::Reset, Asked::Value},
         {"value", "rebuild", "reset", "value"}},
        {"suspend then value", {Asked::Suspend, Asked::Value}, {"value", "rebuild", "suspend"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        std::vector<std::string> log;
        const auto note = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
        {
            const WaitGate::Wait write(r.gate, "write", Holds::DeviceSet);
            // As the device list's rebuild: the held values first.
            r.gate.ask(
                Action::Rebuild,
                [&] {
                    r.gate.deliverHeld();
                    log.push_back("rebuild");
                },
                "rebuild");
            for (const Asked a : c.after) {
                switch (a) {
                    case Asked::Value:
                        r.gate.hold(write, note("value"));
                        break;
                    case Asked::Skip:
                        r.gate.hold(write, note("skip"));
                        break;
                    case Asked::Save:
                        r.gate.ask(Action::Save, note("save"));
                        break;
                    case Asked::Radio:
                        r.gate.ask(Action::Radio, note("radio"));
                        break;
                    case Asked::Reset:
                        r.gate.ask(Action::Cycle, note("reset"));
                        break;
                    case Asked::Suspend:
                        r.gate.ask(Action::Power, note("suspend"));
                        break;
                }
            }
        }
        // The main loop runs what was handed to it, in its order, until
        // nothing is left.
        for (int i = 0; i < 5 && !r.posted.empty(); ++i) r.runPosted();
        EXPECT_EQ(log, c.ran);
    }
}

// While the set is taken apart or built (a wait that says so), held work
// whose own wait has ended stays queued, also work already handed to the
// main loop, and leaves in its order once the rebuild is over.
TEST(WaitGate, HeldWorkNeverRunsWhileTheSetIsTakenApart) {
    Rig r;
    std::vector<std::string> log;
    const auto note = [&](std::string what) { return [&log, what] { log.push_back(what); }; };
    {
        const WaitGate::Wait write(r.gate, "write", Holds::DeviceSet);
        r.gate.hold(write, note("value 1"));
    }
    ASSERT_EQ(r.posted.size(), 1u);
    {
        const WaitGate::Wait rebuild(r.gate, "rebuild", Holds::DeviceSet, {}, true);
        // The rebuild's pumps run the main loop: the posted value goes back.
        r.runPosted();
        {
            const WaitGate::Wait write(r.gate, "write", Holds::DeviceSet);
            r.gate.hold(write, note("value 2"));
        }
        r.runPosted();
        EXPECT_TRUE(log.empty()) << "held work ran inside the rebuild";
    }
    r.runPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"value 1", "value 2"}));
}

// Who gives up what: the end every wait; a suspend, which the machine does
// not hold for long, every wait that only waits for the operator (a question,
// a dialog); a rebuild the dialog that shows a device; the rest nothing.
TEST(WaitGate, EachActionMakesTheWaitsItCannotRunBehindGiveUp) {
    struct Case {
        Action action;
        std::vector<std::string> gaveUp;  // innermost first
    };
    const Case cases[] = {
        {Action::End, {"dialog", "question", "value"}},
        {Action::Power, {"dialog", "question"}},
        {Action::Rebuild, {"dialog"}},
        {Action::Cycle, {}},
        {Action::Save, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionName(c.action));
        Rig r;
        std::vector<std::string> gaveUp;
        {
            const WaitGate::Wait value(r.gate, "value", Holds::DeviceSet, [&] { gaveUp.push_back("value"); });
            const WaitGate::Wait question(r.gate, "question", Holds::Nothing,
                                          [&] { gaveUp.push_back("question"); });
            const WaitGate::Wait dialog(r.gate, "dialog", Holds::Dialog, [&] { gaveUp.push_back("dialog"); });
            r.gate.ask(c.action, [] {});
            EXPECT_EQ(gaveUp, c.gaveUp);
        }
    }
}

// The handlers' own "run now or after the wait": false without a wait (the
// handler goes on), true inside one with the handler queued to run again.
TEST(WaitGate, LaterQueuesTheHandlerInsideAWaitAndLetsItGoOnWithout) {
    Rig r;
    int again = 0;
    EXPECT_FALSE(r.gate.later(Action::Radio, [&] { ++again; }));
    EXPECT_EQ(again, 0);
    {
        const WaitGate::Wait wait(r.gate, "value", Holds::DeviceSet);
        EXPECT_TRUE(r.gate.later(Action::Radio, [&] { ++again; }));
        EXPECT_TRUE(r.gate.later(Action::Load, [&] { ++again; })) << "refused, and the handler returns";
        EXPECT_EQ(again, 0);
    }
    r.runPosted();
    EXPECT_EQ(again, 1);
    EXPECT_EQ(r.refused.size(), 1u);
}

// The end comes while work put off is still queued (posted behind a wait
// that has ended, or still deferred): a save the operator asked for runs
// before the end, and once; the rest is logged as not done.
TEST(WaitGate, BeforeTheEndAQueuedSaveRunsOnceAndTheRestIsLogged) {
    Rig r;
    std::vector<std::string> log;
    r.gate.setLog([&](const std::string& line) { log.push_back(line); });
    int saved = 0;
    int rebuilt = 0;
    {
        const WaitGate::Wait wait(r.gate, "rebuild", Holds::DeviceSet);
        r.gate.ask(Action::Save, [&] { ++saved; });
        r.gate.ask(Action::Rebuild, [&] { ++rebuilt; });
    }
    ASSERT_EQ(r.posted.size(), 2u);
    {
        const WaitGate::Wait wait(r.gate, "value", Holds::DeviceSet);
        r.gate.ask(Action::Save, [&] { ++saved; });
    }
    r.gate.beforeEnd();
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "Not done before the end: rebuild of the device set"),
              log.end());
    // What was posted finds its work done or dropped.
    r.runPosted();
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(rebuilt, 0);
}

TEST(WaitGate, TheEndMakesEveryWaitGiveUpAndADialogGoesFirstForARebuild) {
    Rig r;
    std::vector<std::string> gaveUp;
    bool ended = false;
    {
        const WaitGate::Wait value(r.gate, "value", Holds::DeviceSet, [&] { gaveUp.push_back("value"); });
        const WaitGate::Wait dialog(r.gate, "dialog", Holds::Dialog, [&] { gaveUp.push_back("dialog"); });
        // A rebuild closes the dialog that shows a device, nothing else.
        r.gate.ask(Action::Rebuild, [] {});
        EXPECT_EQ(gaveUp, std::vector<std::string>{"dialog"});
        EXPECT_FALSE(r.gate.ending());
        gaveUp.clear();
        // The end: every wait, innermost first, and later waits return at once.
        r.gate.ask(Action::End, [&] { ended = true; });
        EXPECT_EQ(gaveUp, (std::vector<std::string>{"dialog", "value"}));
        EXPECT_TRUE(r.gate.ending());
        EXPECT_FALSE(ended);
    }
    // Over with the outermost wait: the end's own question must be asked.
    EXPECT_FALSE(r.gate.ending());
    r.runPosted();
    EXPECT_TRUE(ended);
}

// The program's loop and its modal dialogs are waits of the thread's gate.
TEST(WaitGateQt, PumpsAndModalDialogsAreWaitsAndTheEndEndsThem) {
    QtMainLoop loop;
    WaitGate& gate = WaitGate::main();
    ASSERT_FALSE(gate.waiting());

    // Inside a pump an action is deferred, and runs from the loop after it.
    bool rebuilt = false;
    Admission inside{};
    QTimer::singleShot(0, [&] { inside = gate.ask(Action::Rebuild, [&] { rebuilt = true; }); });
    loop.pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(inside, Admission::Deferred);
    EXPECT_FALSE(rebuilt);
    // From the top of the loop (a pump would be a wait of its own again).
    QCoreApplication::processEvents();
    EXPECT_TRUE(rebuilt);

    // The end asked inside a long pause and a dialog: both end at once, the
    // end runs after them.
    QDialog dialog;
    int result = -1;
    bool ended = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { gate.ask(Action::End, [&] { ended = true; }); });
        result = ExecModal(dialog);
    });
    loop.pumpFor(std::chrono::seconds(30));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(gate.waiting());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace quorix
