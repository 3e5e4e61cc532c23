/*
 * Tests the device worker pass on a fake clock that moves only when the test advances it. The pass
 * is run over a fake serial line, a simulated FTDI cable, an ANT radio link and an FM2
 * transmitter. Trace runs passes at a fixed step and records each pass's newly written bytes and
 * any growth of the answer queue as an Event, timed from the first pass. Tests compare these
 * timelines with expected ones, or check the posted window messages, the diagnostic log lines and
 * the device's action, mailbox and lock-step fields. Each case builds a fresh device through the
 * rig and clears the poster first, so earlier messages do not count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/LedState.h"
#include "engine/cycle/WorkCycle.h"
#include "links/fm2/FM2Device.h"
#include "tests/engine/cycle/CycleRig.h"

namespace quorix {
namespace {

using test::CycleRig;
using test::TextGauge;

// One thing a pass did, at the clock time the pass began (ms after t0).
struct Event {
    // Offset in ms from the start of the Trace, taken before the pass runs. The defaulted ==
    // compares both fields, so an expected timeline must match every time and every text exactly.
    std::uint64_t at;
    std::string what;  // bytes written, or "<no data>"
    friend bool operator==(const Event&, const Event&) = default;
};

// Lets gtest print a failing Event as "offset:text", with control characters escaped so a carriage
// return in written bytes stays visible.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.at << ":" << DiagLog::escapeControlChars(e.what);
}

// Adds to the cycle rig a pass recorder and readers for the diagnostic window; the device, line,
// cable, clock and poster come from the rig.
class WorkCycleTest : public CycleRig {
  protected:
    // Runs passes every `stepMs` for `ms` and records what each wrote to the
    // link and whether it queued "no data".
    std::vector<Event> Trace(std::uint64_t ms, std::uint64_t stepMs = 10,
                             const std::function<void(std::uint64_t)>& beforePass = {}) {
        std::vector<Event> events;
        // Taken once, so every Event.at is relative to the first pass. With ms 2000 and step 10
        // the loop runs 200 passes, at offsets 0 to 1990.
        const std::uint64_t t0 = Now();
        // The bound is strict, so Trace(3050) runs its last pass at 3040 and Trace(20) runs passes
        // only at 0 and 10.
        while (Now() < t0 + ms) {
            const std::uint64_t at = Now() - t0;
            // Runs before the snapshots below, so whatever the hook itself queues or writes is not
            // recorded as an event of this pass.
            if (beforePass) beforePass(at);
            // Only the suffix this pass adds becomes an event, which relies on the written bytes
            // only ever growing.
            const std::string before = Written();
            // Any growth of the queue is recorded as "<no data>" whatever was queued, so a value
            // answer would show up the same way.
            const std::size_t queued = device->LstAntworten.Size();
            Pass();
            const std::string after = Written();
            // When a pass both writes and queues, the write is pushed first, both at the same
            // offset, as in {1000, q} followed by {1000, "<no data>"}.
            if (after.size() > before.size()) events.push_back({at, after.substr(before.size())});
            if (device->LstAntworten.Size() > queued) events.push_back({at, "<no data>"});
            // The only place the clock moves during a trace, so the next pass sees exactly stepMs
            // later.
            context.clock.advance(stepMs);
        }
        return events;
    }
    std::string Written() const {
        // FTDI devices write into the simulated cable; every other interface is read from the fake
        // serial line.
        if (device->InterfaceType_ == itFTD2USB) return cable->written();
        return line->written();
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        // Diagnose calls this once to drop earlier lines, so each Lines call returns only what was
        // logged since then.
        for (auto& l : FrmDiag().takeWindowLines()) {
            // "YYYY.MM.DD hh:nn:ss:zzz " before the text
            const auto blank = l.find(' ', l.find(' ') + 1);
            out.push_back(blank == std::string::npos ? l : l.substr(blank + 1));
        }
        return out;
    }
    static std::size_t CountLines(const std::vector<std::string>& lines, std::string_view text) {
        std::size_t n = 0;
        // An exact match, so lines that differ only in their padding, like the 28-space first
        // request line, count separately.
        for (const auto& l : lines) n += l == text;
        return n;
    }
    void Diagnose() {
        // Switches logging on, then drops the lines already in the window so the test counts only
        // its own.
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
    }
};

// The timeout path of a gauge that never answers, by its answer wait and
// reset settings.
TEST_F(WorkCycleTest, ASilentGaugeIsAskedAgainAndThenGivesNoData) {
    struct Case {
        const char* name;
        std::uint32_t wait;
        bool doReset;
        const char* resetAnswer;
        std::vector<Event> events;
        bool noData;
    };
    const std::string q = "?\r";
    // With a 500 ms wait and 10 ms steps, each timeout is seen by the first pass past it, at 510.
    // The request is repeated at 510 and 1020, and the third timeout queues "no data" at 1530.
    // With a reset, the reset is sent at 510, and the next request follows 300 ms of reset wait
    // plus one step later, at 820. A reset answer that is expected but never comes ends the
    // request without "no data".
    const std::vector<Case> cases{
        {"500 ms: three requests, no data after about 1.5 s",
         500,
         false,
         "",
         {{0, q}, {510, q}, {1020, q}, {1530, "<no data>"}},
         true},
        {"5000 ms still repeats",
         5000,
         false,
         "",
         {{0, q}, {5010, q}, {10020, q}, {15030, "<no data>"}},
         true},
        {"6000 ms: no repeats", 6000, false, "", {{0, q}, {6010, "<no data>"}}, true},
        {"reset first, second request after the reset wait",
         500,
         true,
         "",
         {{0, q}, {510, "R\r"}, {820, q}, {1330, q}, {1840, "<no data>"}},
         true},
        {"an expected reset answer that does not come ends the request",
         500,
         true,
         "OK",
         {{0, q}, {510, "R\r"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh line and a cleared poster per case, so the written bytes and the messages belong
        // to this case only.
        line = std::make_shared<FakeSerialLine>();
        poster.clear();
        rDeviceDescr descr = TextGauge();
        descr.AntwortWaitTicksDefault = c.wait;
        descr.DoReset = c.doReset;
        descr.ResetString = "R\r";
        descr.ResetWaitTicks = 300;
        descr.ResetAntwortTeil = c.resetAnswer;
        tDevice& d = Serial(descr);
        d.NextAction = daAnforder1;
        // Runs 2000 ms past the last expected event, so an extra request or a late "no data" in
        // that tail also fails the case.
        EXPECT_EQ(Trace(c.events.back().at + 2000), c.events);
        EXPECT_EQ(d.AktAction.load(), daNone);
        // Exactly one WM_NEWMW when the case ends in "no data", none when the missing reset answer
        // ends it.
        EXPECT_EQ(Msgs(WM_NEWMW).size(), c.noData ? 1u : 0u);
        if (c.noData) {
            EXPECT_EQ(Queued(), std::vector<std::string>{"no data"});
        }
        EXPECT_TRUE(d.MesswertReady.load() || c.noData)
            << "a request that ends without a value frees the lock-step";
        const auto lamps = WParams(WM_LEDSTATE);
        EXPECT_EQ(lamps.back(), lsRED);
        // The flashing yellow lamp appears once, only in the 6000 ms case where no repeat is sent,
        // and never in the repeating ones.
        EXPECT_EQ(std::count(lamps.begin(), lamps.end(), lsYELLOW_Flash), c.wait > 5000 ? 1 : 0);
    }
}

TEST_F(WorkCycleTest, TheLampAndTheLogFollowTheRepeats) {
    Diagnose();
    tDevice& d = Serial(TextGauge());
    d.NextAction = daAnforder1;
    Trace(2000);
    EXPECT_EQ(WParams(WM_LEDSTATE), (std::vector<std::int32_t>{lsGREY, lsGREY, lsRED, lsGREY, lsRED, lsRED}));
    const auto lines = Lines();
    // The first request is logged with 28 blanks after "0:", its repeats with one. CountLines'
    // exact match tells them apart.
    EXPECT_EQ(CountLines(lines, "0:" + std::string(28, ' ') + "Anforderung 1"), 1u);
    EXPECT_EQ(CountLines(lines, "0: Anforderung 2"), 1u);
    EXPECT_EQ(CountLines(lines, "0: Anforderung 3"), 1u);
    EXPECT_EQ(CountLines(lines, "0: NO DATA 2"), 1u);
    // Over the whole trace the pass asked for exactly one sleep, of 100 ms.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)});
    // Every message posted in this test carries lParam 0 and the same generation.
    for (const auto& m : poster.messages()) {
        EXPECT_EQ(m.lParam, 0);
        EXPECT_EQ(m.generation, 7u);
    }
}

TEST_F(WorkCycleTest, AnIntervalShorterThanTheAnswerFindsTheRequestOpen) {
    rDeviceDescr descr = TextGauge();
    // A 2000 ms answer wait against a 1000 ms timer: each tick at 1000, 2000 and 3000 finds the
    // last request open. It is ended as "no data" and the request is sent again in the same pass.
    descr.AntwortWaitTicksDefault = 2000;
    tDevice& d = Serial(descr);
    d.Binding(dfAnforder).Fkt = affTimerOrButton;
    d.AnforderTicksTimer = 1000;
    d.MwZielAppl = zaText;
    StartTimer(d, Now());
    const std::string q = "?\r";
    EXPECT_EQ(Trace(3050), (std::vector<Event>{{0, q},
                                               {1000, q},
                                               {1000, "<no data>"},
                                               {2000, q},
                                               {2000, "<no data>"},
                                               {3000, q},
                                               {3000, "<no data>"}}));
}

// A command taken over in the pass the interval timer fires is neither
// overwritten nor reported as "no data"; the request follows when it ends.
TEST_F(WorkCycleTest, ACommandTakenOverWhenTheTimerFiresIsNotLost) {
    struct Case {
        tDeviceAction next;
        std::vector<Event> events;
    };
    rDeviceDescr descr = TextGauge();
    descr.DeviceId = 15;
    descr.NullenString = "Z\r";
    const std::string q = "?\r";
    // A zero found in the mailbox when the timer starts is sent at 0, and the request it held back
    // follows at 520. With a request or nothing pending, only the timer's requests at 0 and 1000
    // appear, with no double send.
    for (const Case& c : {Case{daNullen, {{0, "Z\r"}, {520, q}, {1000, q}}},
                          Case{daAnforder1, {{0, q}, {1000, q}}}, Case{daNone, {{0, q}, {1000, q}}}}) {
        SCOPED_TRACE(ActionName(c.next));
        poster.clear();
        tDevice& d = Ftdi(descr, "Brakenol 3485R (Touch)");
        d.IdReaded = true;
        d.Binding(dfAnforder).Fkt = affTimerOrButton;
        d.AnforderTicksTimer = 1000;
        StartTimer(d, Now());
        d.NextAction = c.next;
        // The gauge answers each request at once (the interpreter ends it).
        const auto events = Trace(1050, 10, [&](std::uint64_t) {
            // Ends each running request at once: AddAntwort queues a final part, and a zero
            // AnforderStartTick is how these tests mark a request answered.
            if (d.AktAction.load() == daAnforder1) {
                AddAntwort(d, "1.0", true);
                d.AnforderStartTick = 0;
            }
        });
        std::vector<Event> writes;
        // "<no data>" events are left out of the compared writes. The check below still demands
        // that none was queued.
        for (const auto& e : events)
            if (e.what != "<no data>") writes.push_back(e);
        EXPECT_EQ(writes, c.events);
        const auto queued = Queued();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "no data"), 0);
    }
}

TEST_F(WorkCycleTest, AnAbortSendsTheRequestOnceMoreAndLeavesTheDeviceIdle) {
    tDevice& d = Serial(TextGauge());
    d.NextAction = daAnforder1;
    const std::string q = "?\r";
    // The abort comes 200 ms into the request. The trace then shows the request written once more
    // at 200 and nothing after.
    const auto events = Trace(2000, 10, [&](std::uint64_t at) {
        if (at == 200) d.NextAction = daAbbruch;
    });
    EXPECT_EQ(events, (std::vector<Event>{{0, q}, {200, q}}));
    EXPECT_EQ(d.AktAction.load(), daNone);
    // After the abort the lamp is lime, nothing is queued, and the lock-step is free.
    EXPECT_EQ(WParams(WM_LEDSTATE).back(), lsLIME);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(d.MesswertReady.load());
}

TEST_F(WorkCycleTest, AnAbortDoesNotReplaceARunningCommandWithAnotherOne) {
    rDeviceDescr descr = TextGauge();
    descr.DeviceId = 15;
    descr.NullenString = "Z\r";
    tDevice& d = Ftdi(descr, "Brakenol 3485R (Touch)");
    d.IdReaded = true;
    d.NextAction = daNullen;
    Pass();
    EXPECT_EQ(d.AktAction.load(), daNullen);
    // A preset asked for while the zero runs stays in the mailbox and does not replace the running
    // zero.
    d.NextAction = daPreset;  // waits until the zero has ended
    Pass();
    EXPECT_EQ(d.AktAction.load(), daNullen);
    EXPECT_EQ(d.NextAction.load(), daPreset);
}

TEST_F(WorkCycleTest, AFrameGaugeReturnsToContinuousRequestsWheneverIdle) {
    rDeviceDescr descr = TextGauge();
    descr.DeviceId = 9;
    descr.AnforderMode = afBytes_;
    descr.AntwortMode = awBytes_;
    tDevice& d = Ftdi(descr);
    const std::string cont("\x04\x1C\xC0", 3);
    const std::string single("\x02\x0E\xC0", 3);
    // The continuous-request frame goes out at 0, 1020 and 1540, and the single-request frame at
    // 510. The running action stays daDauerAnforder1.
    EXPECT_EQ(Trace(1600), (std::vector<Event>{{0, cont}, {510, single}, {1020, cont}, {1540, cont}}))
        << "a continuous request that is not answered queues no \"no data\"";
    EXPECT_EQ(d.AktAction.load(), daDauerAnforder1);

    // A value ends the running request; the next idle pass asks again.
    d.AnforderStartTick = 0;
    // The pass at 0 ends the answered request, and the idle pass at 10 writes the continuous frame
    // again.
    EXPECT_EQ(Trace(20), (std::vector<Event>{{10, cont}}));
}

TEST_F(WorkCycleTest, ARisingModemLineStartsOneRequest) {
    struct Case {
        bool cts;  // the line watched
        std::vector<std::uint32_t> lines;
        std::vector<bool> requests;
    };
    // Modem status bits: C is the CTS bit and D the DSR bit, as the cases use them.
    const std::uint32_t C = 0x10;
    const std::uint32_t D = 0x20;
    // Only a change from low to high on the watched line gives a request. A line already high at
    // the first pass counts as rising, and a change on the other line, or a fall, gives none. In
    // the DSR case, 0 then D gives one request, and C then C|D gives another because D rises.
    for (const Case& c : {Case{true, {0, C, C, 0, C, C | D}, {false, true, false, false, true, false}},
                          Case{true, {C, C, C}, {true, false, false}},
                          Case{false, {0, D, D, C, 0, C | D}, {false, true, false, false, false, true}}}) {
        SCOPED_TRACE(c.cts ? "CTS" : "DSR");
        rDeviceDescr descr = TextGauge();
        descr.AnforderCTS = c.cts;
        descr.AnforderDSR = !c.cts;
        tDevice& d = Ftdi(descr);
        std::vector<bool> requests;
        for (const auto lines : c.lines) {
            cable->setModemStatus(lines);
            Pass();
            // exchange takes and empties the mailbox, so each pass's request is counted once and
            // the next pass starts empty.
            requests.push_back(d.NextAction.exchange(daNone) == daAnforder1);
            context.clock.advance(10);
        }
        EXPECT_EQ(requests, c.requests);
    }
}

TEST_F(WorkCycleTest, TwoEdgesBetweenPassesAndAnEdgeDuringARequestGiveOneRequest) {
    rDeviceDescr descr = TextGauge();
    descr.AnforderCTS = true;
    tDevice& d = Ftdi(descr);
    // High, low and high again between two passes: the pass sees one edge.
    cable->setModemStatus(0x10);
    cable->setModemStatus(0);
    cable->setModemStatus(0x10);
    const std::string q = "?\r";
    // The edge seen by the pass at 0 puts a request in the mailbox, and the pass at 10 sends it.
    // Nothing more is sent in 400 ms while it runs.
    EXPECT_EQ(Trace(400), (std::vector<Event>{{10, q}}));
    EXPECT_EQ(d.AktAction.load(), daAnforder1);
}

TEST_F(WorkCycleTest, AnFtdiCableWhoseComNumberChangesIsOpenedAgain) {
    tDevice& d = Ftdi(TextGauge());
    ASSERT_EQ(cable->openCount(), 1);
    RunFor(900);
    // A COM number change after 900 ms of watching leads to a second open within 200 ms, and the
    // new number is stored.
    cable->setComPortNumber(12);
    RunFor(200);
    EXPECT_EQ(cable->openCount(), 2);
    EXPECT_TRUE(d.IsOpen.load());
    EXPECT_EQ(d.FTDIConnectCtrlComPort, 12);

    // The watch ends 120 checks after an open.
    d.FTDIConnectCtrlCnt = kComWatchChecks;
    cable->setComPortNumber(13);
    RunFor(3000);
    EXPECT_EQ(cable->openCount(), 2);
}

TEST_F(WorkCycleTest, AFailedReopenAfterAComNumberChangeReachesTheRow) {
    tDevice& d = Ftdi(TextGauge());
    Pass();
    // The first pass posts status 0, which clears the row. The later error must follow it, not
    // replace it.
    ASSERT_EQ(WParams(WM_ERRORMSG), std::vector<std::int32_t>{0});
    RunFor(900);
    // The number changes and the cable cannot be opened again.
    cable->setComPortNumber(12);
    // Fails every open attempt of the reopen, so the device ends closed and the cable's status
    // reaches the row.
    cable->failNext(SimFtCall::Open, FT_DEVICE_NOT_OPENED, kFtdiOpenAttempts);
    RunFor(200);
    EXPECT_FALSE(d.IsOpen.load());
    ASSERT_EQ(WParams(WM_ERRORMSG), (std::vector<std::int32_t>{0, FT_DEVICE_NOT_OPENED}));
    EXPECT_EQ(Msgs(WM_ERRORMSG)[1].payload, ft->FT_ERROR_TEXT);
    EXPECT_FALSE(Msgs(WM_ERRORMSG)[1].payload.empty());
    EXPECT_EQ(d.GetErrorTxt(), ft->FT_ERROR_TEXT);
}

TEST_F(WorkCycleTest, TheFtdiStatusIsPostedWhenItChanges) {
    tDevice& d = Ftdi(TextGauge());
    Pass();
    EXPECT_EQ(WParams(WM_ERRORMSG), std::vector<std::int32_t>{0}) << "the first pass clears the row";
    Pass();
    EXPECT_EQ(WParams(WM_ERRORMSG), std::vector<std::int32_t>{0})
        << "an unchanged status is not posted again";
    // A failing read: the cable's status reaches the row, and the device does
    // no further work until it is opened again.
    cable->failNext(SimFtCall::QueueStatus, FT_IO_ERROR);
    Pass();
    // A second pass after the failure posts nothing more, because the device is closed and does no
    // further work.
    Pass();
    ASSERT_EQ(WParams(WM_ERRORMSG), (std::vector<std::int32_t>{0, FT_IO_ERROR}));
    EXPECT_EQ(Msgs(WM_ERRORMSG)[1].payload, ft->FT_ERROR_TEXT);
    EXPECT_FALSE(Msgs(WM_ERRORMSG)[1].payload.empty());
    EXPECT_EQ(d.GetErrorTxt(), ft->FT_ERROR_TEXT);
    EXPECT_FALSE(d.IsOpen.load());
}

TEST_F(WorkCycleTest, UnansweredCommandsAreReportedOnWiredLinks) {
    struct Case {
        tDeviceAction action;
        int id;
        std::string type;
        std::vector<std::uint32_t> msgs;
    };
    // The zero, max and identity commands to this gauge type report a red lamp and an error row,
    // and the identity read also posts WM_REFRESHID first. The identity read to the other type
    // posts nothing at all.
    for (const Case& c :
         {Case{daNullen, 15, "Brakenol 3485R (Touch)", {WM_LEDSTATE, WM_ERRORMSG}},
          Case{daMax, 15, "Brakenol 3485R (Touch)", {WM_LEDSTATE, WM_ERRORMSG}},
          Case{daGetId, 15, "Brakenol 3485R (Touch)", {WM_REFRESHID, WM_LEDSTATE, WM_ERRORMSG}},
          Case{daGetId, 10, "Bolvane 730HKR", {}}}) {
        SCOPED_TRACE(ActionName(c.action));
        rDeviceDescr descr = TextGauge();
        descr.DeviceId = c.id;
        descr.NullenString = "Z\r";
        tDevice& d = Ftdi(descr, c.type);
        d.IdReaded = true;
        Pass();  // the cable's first status
        poster.clear();
        d.NextAction = c.action;
        // Still running at 400 ms and ended by 600 ms, so its answer wait runs out between the
        // two.
        RunFor(400);
        EXPECT_EQ(d.AktAction.load(), c.action);
        RunFor(200);
        EXPECT_EQ(d.AktAction.load(), daNone);
        std::vector<std::uint32_t> msgs;
        for (const auto& m : poster.messages()) msgs.push_back(m.msg);
        EXPECT_EQ(msgs, c.msgs);
        if (!c.msgs.empty()) {
            // 108 with StrErrGeraetOff is the "device does not answer" row.
            EXPECT_EQ(Msgs(WM_ERRORMSG)[0].wParam, 108);
            EXPECT_EQ(Msgs(WM_ERRORMSG)[0].payload, env.StrErrGeraetOff);
            EXPECT_EQ(WParams(WM_LEDSTATE), std::vector<std::int32_t>{lsRED});
        }
    }
}

TEST_F(WorkCycleTest, TheIdentityIsAskedForEveryTwoSecondsUntilReadUnlessSwitchedOff) {
    rDeviceDescr descr = TextGauge();
    descr.DeviceId = 15;
    descr.GetIdString = "ID?\r";
    for (const bool noId : {false, true}) {
        SCOPED_TRACE(noId ? "NOID" : "identity read");
        env.NoId = noId;
        poster.clear();
        tDevice& d = Ftdi(descr, "Brakenol 3485R (Touch)");
        d.NextAction = daGetId;  // as the open leaves it
        // At 0 ms from the open, then at each 2-second slot: 2000, 4000, 6000.
        RunFor(6100);
        const std::string written = cable->written();
        // Without NoId the identity is sent four times, at 0, 2000, 4000 and 6000 ms. With NoId it
        // is never sent.
        EXPECT_EQ(Count(written, "ID?\r"), noId ? 0u : 4u);
        // Each but the last has timed out after its answer wait.
        EXPECT_EQ(Msgs(WM_REFRESHID).size(), noId ? 0u : 3u);
        std::size_t errors = 0;
        for (const auto& m : Msgs(WM_ERRORMSG)) errors += m.wParam == 108;
        EXPECT_EQ(errors, noId ? 0u : 3u);
        // At 6100 ms the last identity read may still be running or may have ended.
        EXPECT_EQ(d.AktAction.load() == daNone || d.AktAction.load() == daGetId, true);
    }
}

// With identity reading switched off an identity read asked for later (as
// the settings dialog asks) is not sent and ends quietly, however the request
// before it ended: after an error answer it reports no "device does not
// answer" and lights no red lamp.
TEST_F(WorkCycleTest, WithNoIdAnIdentityReadAfterAnErrorAnswerReportsNothing) {
    env.NoId = true;
    rDeviceDescr descr = TextGauge();
    descr.DeviceId = 15;
    descr.GetIdString = "ID?\r";
    descr.AntwortWaitTicksDefault = 500;
    tDevice& d = Ftdi(descr, "Brakenol 3485R (Touch)");
    d.IdReaded = true;
    Pass();  // the cable's first status
    d.NextAction = daAnforder1;
    Pass();
    ASSERT_EQ(d.AktAction.load(), daAnforder1);
    // An error answer ends the request. The identity read that follows must stay quiet however
    // that request ended.
    cable->receive("ERR3\r");
    Pass();
    Pass();
    ASSERT_EQ(d.AktAction.load(), daNone);
    poster.clear();
    d.NextAction = daGetId;
    RunFor(2000);
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_EQ(Count(cable->written(), "ID?\r"), 0u);
    EXPECT_TRUE(Msgs(WM_REFRESHID).empty());
    for (const auto& m : Msgs(WM_ERRORMSG)) EXPECT_NE(m.wParam, 108);
    const auto lamps = WParams(WM_LEDSTATE);
    EXPECT_EQ(std::count(lamps.begin(), lamps.end(), lsRED), 0);
}

TEST_F(WorkCycleTest, TheRequestTimerRefreshEveryTwoSecondsAndTheLampGoesBackToLime) {
    tDevice& d = Serial(TextGauge());
    d.Binding(dfAnforder).Fkt = affTimerOrButton;
    d.AnforderTicksTimer = 60'000;
    d.TimerAnforderActive = true;
    d.NextAnforderTick = Now() + 60'000;
    d.LedStartTick = Now();
    RunFor(4100);
    // A 60 s timer over 4100 ms gives two WM_ANFORDERTIME refreshes, and the lamp started at 0
    // goes back to lime once, clearing LedStartTick.
    EXPECT_EQ(Msgs(WM_ANFORDERTIME).size(), 2u);
    EXPECT_EQ(WParams(WM_LEDSTATE), std::vector<std::int32_t>{lsLIME});
    EXPECT_EQ(d.LedStartTick, 0u);
}

TEST_F(WorkCycleTest, AStartResetFollowsTheQuietTimeAfterCreation) {
    rDeviceDescr descr = TextGauge();
    descr.DoReset = true;
    descr.ResetString = "R\r";
    descr.ResetWaitTicks = 300;
    tDevice& d = Serial(descr);
    d.NewCreated = true;
    d.CreateStartTick = Now();
    // The reset is written only at 2010, the first pass past the 2000 ms quiet time after
    // creation. The lamps go white, then grey.
    EXPECT_EQ(Trace(2500), (std::vector<Event>{{2010, "R\r"}}));
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_EQ(WParams(WM_LEDSTATE), (std::vector<std::int32_t>{lsWHITE, lsGREY}));
}

// The lock-step of continuous requests: the next request starts only once the
// control timer has released the device.
TEST_F(WorkCycleTest, AContinuousRequestWaitsForTheLockStep) {
    rDeviceDescr descr = TextGauge();
    // A 50 ms answer wait, so a request and its two repeats fit well inside the 1000 ms run.
    descr.AntwortWaitTicksDefault = 50;
    tDevice& d = Serial(descr);
    d.Binding(dfAnforder).Fkt = affTimerOrButton;
    d.AnforderTicksTimer = 0;
    d.MwZielAppl = zaExcel;
    StartTimer(d, Now());
    // The first pass starts a continuous request for a zaExcel target. It takes the lock-step
    // (TimerTicksNullState 1) and clears MesswertReady.
    Pass();
    EXPECT_EQ(d.TimerTicksNullState.load(), 1);
    EXPECT_FALSE(d.MesswertReady.load());
    RunFor(1000);
    EXPECT_EQ(Count(line->written(), "?\r"), 3u) << "one request and its repeats, then no new one";
    // Releasing the lock-step lets the next pass send a fourth request, which takes the lock-step
    // again.
    d.TimerTicksNullState = 0;
    RunFor(20);
    EXPECT_EQ(Count(line->written(), "?\r"), 4u);
    EXPECT_EQ(d.TimerTicksNullState.load(), 1);
}

// Whenever a request ends without a value for the main thread to deliver,
// the lock-step is released by the worker itself.
TEST_F(WorkCycleTest, ARequestEndingWithoutAValueReleasesTheLockStep) {
    struct Case {
        const char* name;
        std::string type;
        std::string answer;  // what the gauge sends; empty: the request is aborted
        bool ready;
        std::vector<std::string> queued;
    };
    // Only the value answer leaves MesswertReady false and queues the value for the main thread.
    // An error answer, the amplifier's ERR6 and an abort release the lock-step and queue nothing.
    const std::vector<Case> cases{
        {"an error answer", "", "ERR3\r", true, {}},
        {"a value answer", "", "12.5\r", false, {"12.5"}},
        {"an amplifier without a value yet", "Vastigon K7305", "ERR6\r", true, {}},
        {"an abort", "", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = std::make_shared<FakeSerialLine>();
        tDevice& d = Serial(TextGauge());
        d.DeviceType = c.type;
        d.NextAction = daAnforder1;
        Pass();
        ASSERT_EQ(d.AktAction.load(), daAnforder1);
        ASSERT_FALSE(d.MesswertReady.load());
        if (c.answer.empty())
            d.NextAction = daAbbruch;
        else
            line->feed(c.answer);
        // Two passes: one reads the answer or takes the abort, and one ends the request.
        Pass();
        Pass();
        EXPECT_EQ(d.AktAction.load(), daNone);
        EXPECT_EQ(d.MesswertReady.load(), c.ready);
        EXPECT_EQ(Queued(), c.queued);
    }
}

TEST_F(WorkCycleTest, TheAntLinkCheckBlinksAndKeepsTheLinkAlive) {
    Diagnose();
    tDevice& d = Ant(TextGauge());
    // Checks at 1010, 2010, ... 8010 ms: phases 1, 2, 3, 0, 1, 2, 3, 0.
    RunFor(8100);
    EXPECT_EQ(WParams(WM_FUNKSYM), (std::vector<std::int32_t>{0, 2, 0, 2, 0, 2, 0, 2}))
        << "off in phases 1 and 3, on in phase 2 and with the null message of phase 0";
    EXPECT_TRUE(Msgs(WM_FUNKCONNECTED).empty());

    poster.clear();
    // Once connected, the pairing flag leads to one WM_FUNKCONNECTED. The pairing is done, the
    // measuring place is saved, and the flag is cleared.
    ant->IsConnected = true;
    d.ANT_Pairing = true;
    RunFor(8000);
    EXPECT_EQ(WParams(WM_FUNKCONNECTED), std::vector<std::int32_t>{2});
    EXPECT_TRUE(ant->WasPaired());
    EXPECT_EQ(d.ANT_SavedMessplatz, context.messplatz);
    EXPECT_FALSE(d.ANT_Pairing);
    EXPECT_EQ(WParams(WM_FUNKSYM), (std::vector<std::int32_t>{2, 2})) << "a null message every 4 s";

    // A request in the cycle replaces the next null message (the request goes
    // out between two checks).
    poster.clear();
    d.NextAction = daAnforder1;
    // A 60 s answer wait keeps the request from timing out while the two 4000 ms runs watch the
    // null messages.
    d.AntwortWaitTicksSpez = 60'000;
    RunFor(4000);
    EXPECT_TRUE(Msgs(WM_FUNKSYM).empty());
    RunFor(4000);
    EXPECT_EQ(WParams(WM_FUNKSYM), std::vector<std::int32_t>{2});
}

TEST_F(WorkCycleTest, AntRequestsCarryRollingCheckBytes) {
    tDevice& d = Ant(TextGauge());
    ant->IsConnected = true;
    std::vector<int> checks;
    for (int i = 0; i < 8; ++i) {
        d.NextAction = daAnforder1;
        Pass();
        // The second sent byte is the check byte. It goes 0 on the first request, then cycles 1,
        // 2, 3 and never 0 again.
        checks.push_back(ant->SendedBytes()[1]);
        // Ends the request so the next loop can start a new one. The second Pass lets the device
        // go idle.
        d.AnforderStartTick = 0;
        Pass();
    }
    EXPECT_EQ(checks, (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(WorkCycleTest, AntCommandsAreRepeatedBeforeTheyAreReported) {
    struct Case {
        tDeviceAction action;
        std::uint8_t typeId;
        const char* sendLine;  // nullptr: nothing is sent
        std::size_t sends;
        const char* timeoutLine;
        std::vector<std::uint32_t> msgs;
    };
    // Zero and max are sent 3 times, the version 11 times and the identity 5 times before one
    // TIMEOUT line. daMeister sends nothing but still times out. Only zero, max and daMeister post
    // an error row.
    const std::vector<Case> cases{
        {daNullen, 13, "ANT 0 Send 0", 3, "0: ANT-Nullen: TIMEOUT", {WM_LEDSTATE, WM_ERRORMSG}},
        {daMeister, 13, nullptr, 0, "0: ANT-Meister: TIMEOUT", {WM_LEDSTATE, WM_ERRORMSG}},
        {daMax, 13, "ANT 0 Send B", 3, "0: ANT-Max: TIMEOUT", {WM_LEDSTATE, WM_ERRORMSG}},
        {daGetVersion, 13, "ANT 0 Send V", 11, "0: ANT-Version : TIMEOUT", {WM_LEDSTATE}},
        {daGetId, 13, "ANT 0 Send I", 5, "0: ANT-Id : TIMEOUT", {WM_REFRESHID, WM_LEDSTATE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionName(c.action));
        Diagnose();
        poster.clear();
        tDevice& d = Ant(TextGauge());
        d.TypeID = c.typeId;
        d.GeraeteOption = 1;
        ant->IsConnected = true;
        d.NextAction = c.action;
        // 7200 ms of the clock, enough for every repeat to run out.
        RunFor(12 * 600);
        const auto lines = Lines();
        if (c.sendLine != nullptr) {
            EXPECT_EQ(CountLines(lines, c.sendLine), c.sends);
        }
        EXPECT_EQ(CountLines(lines, c.timeoutLine), 1u);
        EXPECT_EQ(d.AktAction.load(), daNone);
        std::vector<std::uint32_t> msgs;
        // Radio symbol and connection messages come from the link check, not from the command, so
        // they are left out.
        for (const auto& m : poster.messages())
            if (m.msg != WM_FUNKSYM && m.msg != WM_FUNKCONNECTED) msgs.push_back(m.msg);
        EXPECT_EQ(msgs, c.msgs);
        if (c.action == daGetVersion) {
            EXPECT_FALSE(d.DoReadFirmware);
        }
        if (c.action == daGetId) {
            // The identity timeout posts WM_REFRESHID with wParam 0.
            EXPECT_EQ(Msgs(WM_REFRESHID)[0].wParam, 0);
        }
    }
}

TEST_F(WorkCycleTest, AnAntNoDataIsNotRepeatedWithinTwoSeconds) {
    tDevice& d = Ant(TextGauge());
    ant->IsConnected = true;
    d.NextAction = daAnforder1;
    d.AntwortWaitTicksSpez = 300;
    Pass();
    // The radio link has just queued a "no data" of its own.
    d.VerwerfenStartTick = Now();
    RunFor(1000);
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(d.MesswertReady.load()) << "a suppressed no data releases the lock-step";
    d.NextAction = daAnforder1;
    // The second request times out after the 2 s suppression has passed (2500 ms in all), so its
    // "no data" is queued.
    RunFor(1500);
    EXPECT_EQ(Queued(), std::vector<std::string>{"no data"});
}

TEST_F(WorkCycleTest, AnFm2TransmitterThatFallsSilentIsReported) {
    // An FM2 transmitter reached through a typed link, with no link object in the first slot.
    tFM2Device fm2(0, 0, {});
    tDevice& d = Make(itFM2, tLinkRef{nullptr, tTypedLink{&fm2}}, TextGauge());
    d.FM2Device = &fm2;
    d.IsOpen = true;
    d.SenderOn = true;
    // A 2 s request timeout counted from LastValTick. No error by 1900 ms; by 2100 ms the sender
    // is off, the radio symbol is 1, and error 105 "Transmitter off" is posted.
    d.RequestTimeout = 2;
    fm2.LastValTick = Now();
    RunFor(1900);
    EXPECT_TRUE(Msgs(WM_ERRORMSG).empty());
    RunFor(200);
    EXPECT_FALSE(d.SenderOn);
    EXPECT_EQ(WParams(WM_FUNKSYM), std::vector<std::int32_t>{1});
    ASSERT_EQ(Msgs(WM_ERRORMSG).size(), 1u);
    EXPECT_EQ(Msgs(WM_ERRORMSG)[0].wParam, 105);
    EXPECT_EQ(Msgs(WM_ERRORMSG)[0].payload, "Transmitter off");
}

TEST_F(WorkCycleTest, APassSaysWhetherItFoundAnythingToDo) {
    tDevice& d = Serial(TextGauge());
    // Pass returns true when idle, false in the pass that starts a request and while it runs, and
    // true for a device that is not open or is closing.
    EXPECT_TRUE(Pass());
    d.NextAction = daAnforder1;
    EXPECT_FALSE(Pass());
    EXPECT_FALSE(Pass()) << "a request is running";
    d.IsOpen = false;
    EXPECT_TRUE(Pass());
    d.IsOpen = true;
    d.Closing = true;
    EXPECT_TRUE(Pass());
}

TEST_F(WorkCycleTest, TheAnswerQueueOperations) {
    tDevice& d = Serial(TextGauge());
    int param = -1;
    // An empty queue gives an empty answer and sets param to 0.
    EXPECT_EQ(GetLastAntwort(d, param), "");
    EXPECT_EQ(param, 0);
    SetWasAnforderung(d, true);
    AddAntwort(d, "1.0", false);
    AddAntwort(d, "2.0", true);
    // The older part comes first, marked with kAntwortMoreParts, and stays queued until
    // ClearLastAntwort removes it.
    EXPECT_EQ(GetLastAntwort(d, param), "1.0");
    EXPECT_EQ(param, kAntwortMoreParts);
    bool answered = false;
    // MsgAntwort returns the newest part, but answered stays false because only the first part
    // answers the request.
    EXPECT_EQ(MsgAntwort(d, &answered), "2.0");
    EXPECT_FALSE(answered) << "the second part no longer answers the request";
    ClearLastAntwort(d);
    EXPECT_EQ(GetLastAntwort(d, param), "2.0");
    EXPECT_EQ(param, kAntwortLastPart);
    ClearLastAntwort(d);
    // A clear on an already empty queue is harmless; the queue stays empty.
    ClearLastAntwort(d);
    EXPECT_TRUE(d.LstAntworten.Empty());
    AddAntwort(d, "3.0", true);
    // StartTimer drops queued answers, sets the next request tick to the given time and switches
    // the timer on. StopTimer zeroes the tick and switches it off.
    StartTimer(d, 1234);
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_EQ(d.NextAnforderTick.load(), 1234u);
    EXPECT_TRUE(d.TimerAnforderActive.load());
    StopTimer(d);
    EXPECT_EQ(d.NextAnforderTick.load(), 0u);
    EXPECT_FALSE(d.TimerAnforderActive.load());
}

}  // namespace
}  // namespace quorix
