// ANT channel events into devices, as the stick hands them over on the
// library's thread (called directly here): connection, resends, answers to
// commands, and which value frames are taken.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/radio/RadioTestSupport.h"

namespace quorix::test {
namespace {

// Each test starts from the base rig's set-up and then one stick made by MakeIdleStick. Stick()
// dereferences sticks.Get(0) unchecked, so it relies on that stick existing. Tests use it to read
// back the channel parameters the events wrote.
class AntEvents : public RadioRig {
  protected:
    void SetUp() override {
        RadioRig::SetUp();
        MakeIdleStick();
    }
    tAntUSBStick& Stick() { return *sticks.Get(0); }
};

TEST_F(AntEvents, ConnectsOnADeliveredTransferAndDisconnectsAfterTheThirdFailure) {
    tDevice& d = AddAntDevice();
    tAntDevice& link = *d.AntDevice_;
    d.IdReaded = true;
    d.IdTeileNr = 0x01020304;
    d.IdSerienNr = 0x0A0B0C0D;
    Attach();

    // Event passes a channel event code for device index 0 straight to the events object and
    // returns its bool. The tests expect true even for input that is ignored, as the last tests
    // show.
    ASSERT_TRUE(Event(0, aceTransferTxCompleted));
    EXPECT_TRUE(link.IsConnected);
    // The first connection reads the firmware.
    EXPECT_EQ(d.NextAction.load(), daGetVersion);
    EXPECT_EQ(d.Firmware, 0);
    // The known identity becomes the channel's broadcast: part then serial
    // number, least significant byte first, two zero bytes.
    const tBufBytes bc = Stick().ChannelPars(0).BcTxBytes;
    // Only the first ten broadcast bytes are compared. IdTeileNr 0x01020304 gives 04 03 02 01,
    // IdSerienNr 0x0A0B0C0D gives 0D 0C 0B 0A, then the two zero bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(bc.begin(), bc.begin() + 10),
              (std::vector<std::uint8_t>{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0}));
    auto funk = MessagesFor(0, WM_FUNKSYM);
    ASSERT_EQ(funk.size(), 1u);
    EXPECT_EQ(funk[0].wParam, 2);
    // The generation given to Attach travels with each posted message. The checks here and in the
    // random test hold it to kGeneration.
    EXPECT_EQ(funk[0].generation, kGeneration);

    // A connected link is not connected again.
    d.NextAction = daNone;
    // With NextAction cleared beforehand, a firmware read requested again would show up here as
    // daGetVersion.
    ASSERT_TRUE(Event(0, aceTransferTxCompleted));
    EXPECT_EQ(MessagesFor(0, WM_FUNKSYM).size(), 1u);
    EXPECT_EQ(d.NextAction.load(), daNone);

    // Failures: each is sent again; the third leaves the link disconnected.
    const std::uint64_t t0 = context.clock.nowMs();
    for (int failure = 1; failure <= 3; ++failure) {
        SCOPED_TRACE(failure);
        // Each failure comes 10 ms after the last. When the third one drops the connection the
        // clock stands at t0 + 30, which is the tick kept as UnConnectTick.
        context.clock.advance(10);
        ASSERT_TRUE(Event(0, aceTransferTxFailed));
        EXPECT_EQ(d.FunkConnectionTry, failure);
        // Every resend restarts the answer wait from the current tick.
        EXPECT_EQ(d.AnforderStartTick, context.clock.nowMs());
        EXPECT_EQ(link.IsConnected.load(), failure < 3);
    }
    EXPECT_EQ(link.UnConnectTick.load(), t0 + 30);
    // No more resends once the tries are used up; logged once after 1.5 s.
    context.clock.advance(1000);
    ASSERT_TRUE(Event(0, aceTransferTxFailed));
    EXPECT_EQ(d.FunkConnectionTry, 3);
    EXPECT_FALSE(link.UnconnectLogged);
    // 600 ms more puts the clock 1600 ms past UnConnectTick, so the next failure writes the log
    // line once.
    context.clock.advance(600);
    // Drops the lines gathered so far, so the check below sees only what the next event writes.
    FrmDiag().takeWindowLines();
    ASSERT_TRUE(Event(0, aceTransferTxFailed));
    EXPECT_TRUE(link.UnconnectLogged);
    EXPECT_TRUE(AnyLineContains(FrmDiag().takeWindowLines(), "0: UNCONNECT TX FAILED"));
    // Right after the logged failure, another one adds no line, because UnconnectLogged stays set
    // until a transfer is delivered.
    ASSERT_TRUE(Event(0, aceTransferTxFailed));
    EXPECT_FALSE(AnyLineContains(FrmDiag().takeWindowLines(), "UNCONNECT"));

    // Delivered again: connected, logged, the tries start over.
    ASSERT_TRUE(Event(0, aceTransferTxCompleted));
    EXPECT_TRUE(link.IsConnected);
    EXPECT_FALSE(link.UnconnectLogged);
    EXPECT_EQ(d.FunkConnectionTry, 0);
    EXPECT_TRUE(AnyLineContains(FrmDiag().takeWindowLines(), "0: CONNECT"));
    EXPECT_EQ(MessagesFor(0, WM_FUNKSYM).size(), 2u);
}

// Which value frames become answers: a new toggle, a request, or enough
// time since the last value; a frame soon after "no data" is too early.
TEST_F(AntEvents, ValueAcceptanceTable) {
    // One step per frame, applied in order to the same device and clock, so each step's timing
    // counts from the previous frame.
    struct Step {
        const char* name;
        std::uint64_t advanceMs;
        bool toggle;
        bool request;       // a request set GetNewVal before the frame
        bool noDataBefore;  // "no data" was queued just now
        bool taken;         // queued as an answer
        const char* line;   // diagnostic line expected
    };
    const Step steps[] = {
        {"first value (new toggle)", 0, true, false, false, true,
         "MW OK, Flag:1 (GetNewVal=False or NeuesFlagOderFlagEgal=True or LangeGenugVorbei=True)"},
        {"same toggle within the wait", 300, true, false, false, false, "MW nicht übernommen 2, Flag:1"},
        {"same toggle after a request", 100, true, true, false, true, "GetNewVal=True"},
        {"request was used up", 100, true, false, false, false, "nicht übernommen 2"},
        {"same toggle after the wait", 1001, true, false, false, true, "LangeGenugVorbei=True"},
        {"toggle changes", 10, false, false, false, true, "NeuesFlagOderFlagEgal=True"},
        {"new toggle 1 s after no data", 1000, true, false, true, false, "MW nicht übernommen: ZU FRÜH"},
        {"2 s after no data it counts", 2001, false, false, false, true, "MW OK"},
    };
    tDevice& d = AddAntDevice();
    Attach();
    std::uint64_t noDataTick = 0;
    std::size_t queued = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // VerwerfenStartTick is rewritten before every frame, so the too-early window stays
        // anchored at the tick of the last no-data step (0 until then). The final step's frame
        // arrives 1000 + 2001 = 3001 ms after that tick.
        if (s.noDataBefore) noDataTick = context.clock.nowMs();
        d.VerwerfenStartTick = noDataTick;
        context.clock.advance(s.advanceMs);
        // The request is set after the clock moves, just before its frame, as a request from the
        // worker would be.
        if (s.request) d.AntDevice_->GetNewVal = true;
        FrmDiag().takeWindowLines();
        ASSERT_TRUE(Deliver(0, BcdFrame(s.toggle)));
        if (s.taken) ++queued;
        // A taken frame both grows the answer list and posts one WM_NEWMW, so both counts follow
        // the running total of taken steps.
        EXPECT_EQ(d.LstAntworten.Size(), queued);
        EXPECT_EQ(MessagesFor(0, WM_NEWMW).size(), queued);
        EXPECT_TRUE(AnyLineContains(FrmDiag().takeWindowLines(), s.line));
        // None of these value frames sets the answer wait's start tick.
        EXPECT_EQ(d.AnforderStartTick, 0u);
    }
    // Every step sends BcdFrame with its defaults apart from the toggle, so all queued answers
    // share one text and each ends its answer.
    for (const tAntwort& a : Queue(d)) {
        EXPECT_EQ(a.Text, "+045.67");
        EXPECT_EQ(a.Param, kAntwortLastPart);
    }
    for (const auto& m : MessagesFor(0, WM_NEWMW)) EXPECT_EQ(m.generation, kGeneration);
}

// Two frames with the same toggle 1500 ms apart: without economy mode the second is taken, with it
// the second is dropped.
TEST_F(AntEvents, EconomyModeDoublesTheWaitBeforeARepeatedValueCounts) {
    for (const bool eco : {false, true}) {
        SCOPED_TRACE(eco);
        // Each round rebuilds the device and link, and detaches at its end so the next Attach
        // binds the new set.
        set.devices.clear();
        antLinks.clear();
        tDevice& d = AddAntDevice();
        d.ANT_ECO = eco;
        Attach();
        ASSERT_TRUE(Deliver(0, BcdFrame(true)));
        context.clock.advance(1500);
        ASSERT_TRUE(Deliver(0, BcdFrame(true)));
        EXPECT_EQ(d.LstAntworten.Size(), eco ? 1u : 2u);
        events.Detach();
    }
}

TEST_F(AntEvents, ValueOfAGaugeThatLostItsIdentityWaitsForTheIdentity) {
    tDevice& d = AddAntDevice();
    Attach();
    // The frame carries the wrong-identity flag. Its value is not queued but held in sMwMem, and
    // an identity request is scheduled.
    ASSERT_TRUE(Deliver(0, BcdFrame(true, 0x20, {0x67, 0x45, 0, 0}, /*wrongId=*/true)));
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_TRUE(d.ANT_DoPostMwMem);
    EXPECT_EQ(d.sMwMem, "+045.67");
    EXPECT_EQ(d.NextAction.load(), daGetId);
    EXPECT_TRUE(AnyLineContains(FrmDiag().takeWindowLines(), "0: MW OK, WRONG ID"));

    // The worker sent the identity command; the identity answer comes.
    d.AktAction = daGetId;
    d.Ant_I_Sended = true;
    d.NextAction = daNone;
    // Identity bytes read least significant first: 39 30 00 00 is 0x3039 = 12345, and 15 CD 5B 07
    // is 0x075BCD15 = 123456789.
    const tAntPayload id{0x39, 0x30, 0, 0, 0x15, 0xCD, 0x5B, 0x07};
    ASSERT_TRUE(Deliver(0, id));
    EXPECT_EQ(d.IdTeileNr, 12345u);
    EXPECT_EQ(d.IdSerienNr, 123456789u);
    EXPECT_TRUE(d.IdReaded);
    EXPECT_FALSE(d.Ant_I_Sended);
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_FALSE(d.ANT_DoPostMwMem);
    // The held value is queued only now, once, together with a WM_NEWMW and a WM_REFRESHID.
    ASSERT_EQ(Queue(d).size(), 1u);
    EXPECT_EQ(Queue(d)[0], (tAntwort{"+045.67", kAntwortLastPart}));
    EXPECT_EQ(MessagesFor(0, WM_NEWMW).size(), 1u);
    EXPECT_EQ(MessagesFor(0, WM_REFRESHID).size(), 1u);
    // The identity is broadcast back to the gauge.
    const tBufBytes bc = Stick().ChannelPars(0).BcTxBytes;
    EXPECT_EQ(std::vector<std::uint8_t>(bc.begin(), bc.begin() + 10),
              (std::vector<std::uint8_t>{0x39, 0x30, 0, 0, 0x15, 0xCD, 0x5B, 0x07, 0, 0}));
    const auto lines = FrmDiag().takeWindowLines();
    EXPECT_TRUE(AnyLineContains(lines, "0: ANT-Id : 12345 123456789"));
    EXPECT_TRUE(AnyLineContains(lines, "0: BC-Data: 39 30 00 00 15 CD 5B 07 "));
    EXPECT_TRUE(AnyLineContains(lines, "0: ID OK, MW SAVED"));
}

TEST_F(AntEvents, MaxMinRequestQueuesTheFirstValueAsAPartAndEndsOnTheSecond) {
    // Type 12 is the type the command table below also uses for the max and min commands.
    tDevice& d = AddAntDevice(12);
    Attach();
    d.MaxMinAnforder = true;
    d.MaxMinFirstVal = true;
    d.AntDevice_->GetNewVal = true;
    d.AktAction = daAnforder1;
    ASSERT_TRUE(Deliver(0, BcdFrame(true)));
    // The first value of a max/min request leaves the command running; it only clears
    // MaxMinFirstVal.
    EXPECT_EQ(d.AktAction.load(), daAnforder1);
    EXPECT_FALSE(d.MaxMinFirstVal);
    // The first value does not use up the request nor the toggle.
    EXPECT_TRUE(d.AntDevice_->GetNewVal);
    EXPECT_FALSE(d.AntDevice_->LastNewValFlag);
    // A second frame with a different value ends the command. The two answers form one reply:
    // first part, then last part.
    ASSERT_TRUE(Deliver(0, BcdFrame(true, 0x20, {0x12, 0, 0, 0})));
    EXPECT_EQ(d.AktAction.load(), daNone);
    const auto q = Queue(d);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].Param, kAntwortMoreParts);
    EXPECT_EQ(q[1].Param, kAntwortLastPart);
    EXPECT_FALSE(d.AntDevice_->GetNewVal);
    // The value that ended the command opens the too-early window.
    EXPECT_EQ(d.VerwerfenStartTick, context.clock.nowMs());
}

TEST_F(AntEvents, DecimalsAndUnitOfTheGaugeReachTheDeviceOnTheMainThread) {
    tDevice& d = AddAntDevice();
    Attach();
    const tValueFormat before = d.ValueFormat.Get();
    // Status 0xB0 has the sign bit set and 3 decimals in bits 4 to 6. 12345.678 is then clamped to
    // the layout of this kind of gauge.
    ASSERT_TRUE(Deliver(0, BcdFrame(true, 0xB0, {0x78, 0x56, 0x34, 0x12})));
    // Laid out for the gauge's kind: a plain radio gauge shows at most 999.999.
    EXPECT_EQ(Queue(d).at(0).Text, "-999.999");
    // The format is handed to the main loop rather than set on the library's thread, so it is
    // unchanged until runPending.
    EXPECT_EQ(d.ValueFormat, before);
    loop.runPending();
    EXPECT_EQ(d.ValueFormat.Get().Decimals, 3);
    EXPECT_EQ(d.ValueFormat.Get().ValUnit, vuMm);
    // Status 0xA8 carries 2 decimals and inch, as the decoder tests show for the same byte.
    ASSERT_TRUE(Deliver(0, BcdFrame(false, 0xA8)));
    loop.runPending();
    EXPECT_EQ(d.ValueFormat.Get().Decimals, 2);
    EXPECT_EQ(d.ValueFormat.Get().ValUnit, vuInch);
}

TEST_F(AntEvents, AnswersToCommandsTable) {
    struct Case {
        const char* name;
        std::uint8_t typeId;
        int firmware;
        tDeviceAction akt;
        tAntPayload payload;
        tDeviceAction aktAfter;
        tDeviceAction nextAfter;
        std::uint32_t msg;  // 0: none
        std::int32_t wParam;
        std::string text;  // state or error text after
    };
    const Case cases[] = {
        {"start acknowledged",
         13,
         0,
         daStart,
         {0, 0, 'J', 0, 0, 0, 0, 0},
         daNone,
         daNone,
         WM_STATEMSG,
         0,
         "START"},
        {"stop acknowledged",
         13,
         0,
         daStop,
         {0, 0, 'J', 0, 0, 0, 0, 0},
         daNone,
         daNone,
         WM_STATEMSG,
         0,
         "STOP"},
        {"pause acknowledged",
         13,
         0,
         daPause,
         {0, 0, 'J', 0, 0, 0, 0, 0},
         daNone,
         daNone,
         WM_STATEMSG,
         0,
         "PAUSE"},
        {"max acknowledged", 12, 0, daMax, {0, 0, 'B', 0, 0, 0, 0, 0}, daNone, daNone, WM_STATEMSG, 0, "Max"},
        {"nor acknowledged", 12, 0, daNor, {0, 0, 'B', 0, 0, 0, 0, 0}, daNone, daNone, WM_STATEMSG, 0, "Nor"},
        {"start without J is no acknowledgement",
         13,
         0,
         daStart,
         {0, 0, 'B', 0, 0, 0, 0, 0},
         daStart,
         daNone,
         0,
         0,
         ""},
        {"error answer",
         1,
         0,
         daNone,
         {0, 0, 'E', '5', 0, 0, 0, 0},
         daNone,
         daNone,
         WM_ERRORMSG,
         107,
         "Error 5"},
        {"error with a control character",
         1,
         0,
         daNone,
         {0, 0, 'E', 0x07, 0, 0, 0, 0},
         daNone,
         daNone,
         WM_ERRORMSG,
         107,
         "Error ?"},
        {"max/min error 3",
         12,
         103,
         daNone,
         {0, 0, 'E', '3', 0, 0, 0, 0},
         daNone,
         daNone,
         WM_ERRORMSG,
         107,
         "Max/Min error"},
        {"error 3 without max/min request",
         1,
         0,
         daNone,
         {0, 0, 'E', '3', 0, 0, 0, 0},
         daNone,
         daNone,
         WM_ERRORMSG,
         107,
         "Error 3"},
        {"version with identity option",
         1,
         0,
         daGetVersion,
         {0, 0, 'V', 42, 1, 0, 0, 0},
         daNone,
         daGetId,
         0,
         0,
         ""},
        {"version without identity option",
         1,
         0,
         daGetVersion,
         {0, 0, 'V', 42, 0, 0, 0, 0},
         daNone,
         daNone,
         0,
         0,
         ""},
        {"any data answers a zero command",
         1,
         0,
         daNullen,
         {0, 0, 'X', 0, 0, 0, 0, 0},
         daNone,
         daNone,
         0,
         0,
         ""},
        {"any data answers a part-number write",
         1,
         0,
         daSetTeileNr,
         {0, 0, 0, 0, 0, 0, 0, 0},
         daNone,
         daNone,
         0,
         0,
         ""},
        {"unknown answer changes nothing",
         1,
         0,
         daReset,
         {0, 0, 0x77, 0, 0, 0, 0, 0},
         daReset,
         daNone,
         0,
         0,
         ""},
    };
    // The events are detached before the set and links they were attached to are cleared. Each
    // case then attaches to its own fresh device.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.Detach();
        set.devices.clear();
        antLinks.clear();
        poster.clear();
        tDevice& d = AddAntDevice(c.typeId);
        d.Firmware = c.firmware;
        // Only the case of that name runs with a max/min request, so the same 'E' '3' answer
        // yields a different error text.
        d.MaxMinAnforder = c.name == std::string("max/min error 3");
        d.AktAction = c.akt;
        Attach();
        ASSERT_TRUE(Deliver(0, c.payload));
        EXPECT_EQ(d.AktAction.load(), c.aktAfter);
        EXPECT_EQ(d.NextAction.load(), c.nextAfter);
        if (c.msg != 0) {
            const auto m = MessagesFor(0, c.msg);
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].wParam, c.wParam);
            // State texts are read for WM_STATEMSG and error texts for WM_ERRORMSG. 107 is simply
            // the value these cases post.
            EXPECT_EQ(c.msg == WM_STATEMSG ? d.GetStateTxt() : d.GetErrorTxt(), c.text);
        } else {
            // A case with no message expects the poster to have recorded nothing at all.
            EXPECT_TRUE(poster.messages().empty());
        }
        // For a version answer, byte 3 becomes the firmware number and its text, and byte 4
        // becomes GeraeteOption. In the cases above, option 1 schedules daGetId and option 0
        // schedules nothing.
        if (c.payload[2] == 'V') {
            EXPECT_EQ(d.Firmware, 42);
            EXPECT_EQ(d.sFirmware, "42");
            EXPECT_TRUE(d.FirmwareOk);
            EXPECT_FALSE(d.DoReadFirmware);
            EXPECT_EQ(d.GeraeteOption, c.payload[4]);
        }
    }
}

TEST_F(AntEvents, DeviceTypeAnswerSetsTheTypeOfTheTable) {
    struct Case {
        const char* reported;
        const char* type;
    };
    const Case cases[] = {{"DN5300Wi", "Dornatrix 5300Wi"},
                          {"DN5301Wi", "Dornatrix 5301Wi"},
                          {"SV931WJT", "Stelvik 931 WJT"},
                          {"SV929WJT", "Stelvik 929 WJT"},
                          {"XY123456", "kept"}};
    tDevice& d = AddAntDevice(7);
    Attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        // The type is reset before each answer, so the unknown code proves the type is left as it
        // was.
        d.DeviceType = "kept";
        d.AktAction = daGetDeviceType;
        tAntPayload p;
        // The eight reported characters fill the whole payload, with no command byte of their own.
        std::copy_n(c.reported, 8, p.begin());
        ASSERT_TRUE(Deliver(0, p));
        EXPECT_EQ(d.ReadedDeviceType, c.reported);
        EXPECT_EQ(d.DeviceType, c.type);
        EXPECT_EQ(d.AktAction.load(), daNone);
        // Every type answer, known or not, sets the special answer wait to 1000.
        EXPECT_EQ(d.AntwortWaitTicksSpez.load(), 1000u);
    }
}

TEST_F(AntEvents, IdentityAnswerAsksForTheTypeWhenTheGaugeCanReportIt) {
    tDevice& d = AddAntDevice(8);
    Attach();
    d.AktAction = daGetId;
    // Not yet sent: the frame is taken as what it is (a value here).
    ASSERT_TRUE(Deliver(0, BcdFrame(true)));
    EXPECT_FALSE(d.IdReaded);
    EXPECT_EQ(d.LstAntworten.Size(), 1u);
    d.Ant_I_Sended = true;
    // Once the command counts as sent, the same kind of frame is read as part number 1 and serial
    // number 2. For type 8 that is followed by a type request.
    ASSERT_TRUE(Deliver(0, tAntPayload{1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_TRUE(d.IdReaded);
    EXPECT_EQ(d.NextAction.load(), daGetDeviceType);
}

TEST_F(AntEvents, ParameterAnswersGoToTheExchange) {
    tDevice& d = AddAntDevice();
    Attach();
    // Under any of the three parameter actions, a value frame goes to the host's parameter handler
    // with device index 0 and is not queued as a value.
    for (const tDeviceAction a : {daGetDeviceParams, daGetChangedDeviceParams, daSetDeviceParams}) {
        d.AktAction = a;
        ASSERT_TRUE(Deliver(0, BcdFrame(true)));
    }
    EXPECT_EQ(host.paramAnswers, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(d.LstAntworten.Empty());
}

TEST_F(AntEvents, GaugeGoingOffIsClosedByTheMainThreadOnlyWhenSwitchedOn) {
    tDevice& d = AddAntDevice();
    Attach();
    const tAntPayload off{0, 0, kAntGoesOff, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Deliver(0, off));
    loop.runPending();
    // Without automatic disconnect, the gauge going off closes nothing, even after the main loop
    // has run.
    EXPECT_TRUE(host.disconnected.empty());

    host.autoDisconnect = true;
    ASSERT_TRUE(Deliver(0, off));
    // Not on the library's thread: handed to the main loop.
    EXPECT_TRUE(host.disconnected.empty());
    loop.runPending();
    EXPECT_EQ(host.disconnected, (std::vector<int>{0}));

    // A hand-over that finds the set gone does nothing.
    ASSERT_TRUE(Deliver(0, off));
    events.Detach();
    loop.runPending();
    EXPECT_EQ(host.disconnected.size(), 1u);
    // Nor when the set was rebuilt (another generation) meanwhile.
    Attach();
    ASSERT_TRUE(Deliver(0, off));
    // Re-attaching under kGeneration + 1 before the loop runs makes the queued hand-over's
    // generation stale.
    events.Attach(set, kGeneration + 1);
    loop.runPending();
    EXPECT_EQ(host.disconnected.size(), 1u);
    (void)d;
}

TEST_F(AntEvents, EventsOutsideTheSetOrWithoutAStickAreIgnored) {
    tDevice& d = AddAntDevice();
    // Arguments are type 1 and list index 9.
    tDevice& noStick = AddAntDevice(1, 9);  // index 9 lies on stick 1, which does not exist
    ASSERT_EQ(noStick.AntDevice_->AntUsbStick(), nullptr);
    // Not attached yet: nothing is reached.
    EXPECT_TRUE(Deliver(0, BcdFrame(true)));
    EXPECT_TRUE(d.LstAntworten.Empty());
    Attach();
    // Negative indices and indices past the two devices are all accepted and change nothing.
    for (const int index : {-1, -99999, 2, 99999}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(Deliver(index, BcdFrame(true)));
        EXPECT_TRUE(Event(index, aceTransferTxCompleted));
    }
    // Index 1 is the device without a stick. Neither a frame nor a delivered transfer queues
    // anything for it.
    EXPECT_TRUE(Deliver(1, BcdFrame(true)));
    EXPECT_TRUE(Event(1, aceTransferTxCompleted));
    EXPECT_TRUE(noStick.LstAntworten.Empty());
    // Codes the engine does not act on.
    for (const std::uint8_t code : {aceRxSearchTimeout, aceRxFail, aceTx, aceChannelClosed,
                                    aceRxFailGoToSearch, aceRxBroadcast, aceRxBurstPacket})
        EXPECT_TRUE(Event(0, code));
    EXPECT_TRUE(poster.messages().empty());
    EXPECT_FALSE(d.AntDevice_->IsConnected);
    // The protocol event entry also returns true for this code, without posting anything.
    EXPECT_TRUE(events.ExtANTProtocolEventProcess(0, 0, 0x40));
}

// Whatever a gauge or a damaged buffer delivers, in whatever state the
// device is: only number texts are queued, and only for that device.
TEST_F(AntEvents, RandomEventsAndBuffersKeepTheDeviceConsistent) {
    constexpr std::array<std::uint8_t, 3> kCodes{aceTransferTxCompleted, aceTransferTxFailed,
                                                 aceRxAcknowledged};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        events.Detach();
        set.devices.clear();
        antLinks.clear();
        poster.clear();
        tDevice& d = AddAntDevice(static_cast<std::uint8_t>(rng() % 16));
        Attach();
        for (int i = 0; i < 20; ++i) {
            // Actions are drawn from 0 up to daSkip, and the max/min and sent flags at random, so
            // frames meet every command state.
            d.AktAction = static_cast<tDeviceAction>(rng() % (daSkip + 1));
            d.MaxMinAnforder = rng() % 2;
            d.Ant_I_Sended = rng() % 2;
            // Buffers run from 0 to 20 bytes, about a quarter of them 0xDB. Short buffers exercise
            // the zero-filling of missing payload bytes.
            std::vector<std::uint8_t> rx(rng() % 21);
            for (auto& b : rx) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xDB : rng());
            // Up to 2999 ms between events, so frames fall both inside and past the waits the
            // acceptance table shows.
            context.clock.advance(rng() % 3000);
            ASSERT_TRUE(events.ExtANTChannelEventProcess(0, kCodes[rng() % kCodes.size()], rx));
        }
        // Runs the hand-overs to the main loop too, so their effects are checked along with the
        // direct ones.
        loop.runPending();
        for (const tAntwort& a : Queue(d))
            EXPECT_EQ(a.Text.find_first_not_of("+-0123456789."), std::string::npos) << a.Text;
        for (const auto& m : poster.messages()) {
            // Every message names device 0, the only device in the set.
            EXPECT_EQ(m.lParam, 0);
            EXPECT_EQ(m.generation, kGeneration);
        }
    }
}

}  // namespace
}  // namespace quorix::test
