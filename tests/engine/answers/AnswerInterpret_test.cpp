/*
 * Drives Interpret() through the fixture's devices, clock, environment hooks and message poster,
 * and checks how each answer moves a device's running and next action, its queued values, its
 * texts and the window messages posted. Tests that count messages across several cases call
 * poster.clear() first, because the poster collects messages over the whole test. Environment
 * values a test changes, such as DemoMode or DevicePars, are set back before the test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/answers/AnswerInterpret.h"
#include "engine/device/LedState.h"
#include "tests/engine/answers/AnswerTestSupport.h"

namespace quorix {
namespace {

// Brings the gtest fixture and AnswerFixture together, so the tests reach MakeDevice, poster, env
// and context directly.
class InterpretTest : public ::testing::Test, public test::AnswerFixture {};

// ---- Acknowledgements -----------------------------------------------------

TEST_F(InterpretTest, ACommandEndsOnItsAcknowledgement) {
    struct Case {
        tDeviceAction action;
        std::string answer;
        std::string state;  // empty: no state
    };
    const std::vector<Case> cases = {
        {daNullen, "RST", ""},     {daNullenAnalog, "ANA RST", ""},
        {daPreset, "PRE1 OK", ""}, {daAbsolut, "ABS", ""},
        {daMeister, "PRE", ""},    {daResetExtrem, "RST", ""},
        {daStart, "START", ""},    {daStop, "STOP", ""},
        {daPause, "PAUSE", ""},    {daSetTeileNr, "T 4711", ""},
        {daSetSerNr, "S 42", ""},  {daMax, "MAX", "Max"},
        {daMin, "MIN", "Min"},     {daDif, "DIF", "Dif"},
        {daNor, "NOR", "Nor"},
    };
    // Each case starts from a device with an old error text, so that clearing it to "" shows the
    // acknowledgement also resets the error.
    for (const Case& c : cases) {
        SCOPED_TRACE(ActionName(c.action));
        poster.clear();
        tDevice& d = MakeDevice("YJ-W3");
        d.SetErrorTxt("ERR5");
        Interpret(d, c.action, c.answer);
        EXPECT_EQ(d.AktAction.load(), daNone);
        EXPECT_EQ(WParams(WM_ERRORMSG), std::vector<std::int32_t>{0});
        EXPECT_EQ(d.GetErrorTxt(), "");
        EXPECT_EQ(WParams(WM_LEDSTATE), std::vector<std::int32_t>{lsLIME});
        if (c.state.empty()) {
            EXPECT_TRUE(poster.messagesOf(WM_STATEMSG).empty());
        } else {
            ASSERT_EQ(WParams(WM_STATEMSG), std::vector<std::int32_t>{0});
            EXPECT_EQ(d.GetStateTxt(), c.state);
        }
        EXPECT_TRUE(d.LstAntworten.Empty());
        // Every message posted for an answer carries the device's list index as lParam and the
        // fixture's generation.
        for (const WindowMessage& m : poster.messages()) {
            EXPECT_EQ(m.lParam, d.LstDeviceIndex);
            EXPECT_EQ(m.generation, test::kGeneration);
        }
    }
}

TEST_F(InterpretTest, AnotherAnswerLeavesTheCommandRunningWithItsTimeoutRestarted) {
    tDevice& d = MakeDevice("YJ-W3");
    // The clock moves 300 ticks past the stored start of 1, so equality with Now() afterwards
    // proves the timeout was restarted rather than left alone.
    d.AnforderStartTick = 1;
    context.clock.advance(300);
    Interpret(d, daNullen, "12.5");
    EXPECT_EQ(d.AktAction.load(), daNullen);
    EXPECT_EQ(d.AnforderStartTick, Now());
    EXPECT_TRUE(poster.messages().empty());
    EXPECT_TRUE(d.LstAntworten.Empty());
}

// ---- Values ---------------------------------------------------------------

TEST_F(InterpretTest, AValueAnswerIsQueuedAndEndsTheRequest) {
    tDevice& d = MakeDevice("Opto Duplex");
    // A running value request: it is ended by setting the start tick to 0 and clearing
    // WasAnforderung, and the LED turns yellow from Now().
    d.AnforderStartTick = Now();
    d.WasAnforderung = true;
    Interpret(d, daAnforder1, " +12.345");
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{" +12.345", kAntwortLastPart}}));
    EXPECT_EQ(d.AnforderStartTick, 0u);
    EXPECT_EQ(d.LedStartTick, Now());
    EXPECT_TRUE(d.MsgAnforderung);
    EXPECT_FALSE(d.WasAnforderung);
    EXPECT_EQ(d.MsgAntwort, " +12.345");
    const auto newMw = poster.messagesOf(WM_NEWMW);
    ASSERT_EQ(newMw.size(), 1u);
    EXPECT_EQ(newMw[0].wParam, 0);
    EXPECT_EQ(newMw[0].generation, test::kGeneration);
    EXPECT_EQ(WParams(WM_LEDSTATE), std::vector<std::int32_t>{lsYELLOW});
}

TEST_F(InterpretTest, AnImplausibleAnswerIsDroppedAndTheRequestRunsIntoItsTimeout) {
    struct Case {
        const char* kabel;
        std::string answer;
    };
    // Blank after cleaning; "615M" answers exactly 15 characters.
    for (const Case& c :
         {Case{"Opto Duplex", "   "}, Case{"Opto Duplex", "\x01\x02"}, Case{"615M", "+0012.345 mm"}}) {
        SCOPED_TRACE(c.answer);
        tDevice& d = MakeDevice(c.kabel);
        context.clock.advance(10);
        Interpret(d, daAnforder1, c.answer);
        EXPECT_TRUE(d.LstAntworten.Empty());
        EXPECT_NE(d.AnforderStartTick, 0u) << "the worker must still see a running request";
        EXPECT_EQ(d.AktAction.load(), daAnforder1);
    }
    EXPECT_TRUE(poster.messagesOf(WM_NEWMW).empty());
}

TEST_F(InterpretTest, PartsWaitForTheFullEndAndAreQueuedTogether) {
    tDevice& d = MakeDevice("Opto");
    // A part with the end flag false is held back (in LstAntwortenTmp, empty again at the end) and
    // is queued only once the final part arrives, even when that call carries daNone.
    Interpret(d, daAnforder1, "1.23", false);
    EXPECT_TRUE(d.LstAntworten.Empty());
    Interpret(d, daNone, "4.56", true);
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"1.23", kAntwortMoreParts}, {"4.56", kAntwortLastPart}}));
    EXPECT_TRUE(d.LstAntwortenTmp.empty());
    EXPECT_EQ(poster.messagesOf(WM_NEWMW).size(), 2u);
}

TEST_F(InterpretTest, CleaningAndTheValuePathEdges) {
    {
        SCOPED_TRACE("status character of an opto cable");
        tDevice& d = MakeDevice("Opto");
        // The leading status letter of an opto cable's answer is removed before the value is
        // queued.
        Interpret(d, daAnforder1, "A-1.5");
        EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"-1.5", kAntwortLastPart}}));
    }
    {
        SCOPED_TRACE("answers of a new device are dropped");
        tDevice& d = MakeDevice("Opto Duplex");
        d.NewCreated = true;
        Interpret(d, daAnforder1, "1.5");
        EXPECT_TRUE(d.LstAntworten.Empty());
        // The answer of a device marked NewCreated is dropped, but the request still ends.
        EXPECT_EQ(d.AnforderStartTick, 0u);
    }
    {
        SCOPED_TRACE("demonstration answers");
        tDevice& d = MakeDevice("Opto Duplex");
        env.DemoMode = true;
        Interpret(d, daAnforder1, "garbage");
        // Reset right after the call, so a failed expectation cannot leave demo mode on for the
        // blocks below.
        env.DemoMode = false;
        EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"    12.34 mm\r", kAntwortLastPart}}));
    }
    {
        SCOPED_TRACE("max/min answer in two values");
        tDevice& d = MakeDevice("YJ-W3");
        d.DeviceType = "Dornatrix 5301W";
        d.MaxMinAnforder = true;
        // With MaxMinAnforder set for this type, the two values separated by a blank are queued as
        // two parts.
        Interpret(d, daAnforder1, "1.234 0.987");
        EXPECT_EQ(Queued(d),
                  (std::vector<tAntwort>{{"1.234", kAntwortMoreParts}, {"0.987", kAntwortLastPart}}));
    }
    {
        SCOPED_TRACE("the unused action number");
        tDevice& d = MakeDevice("Opto Duplex");
        // The gap in the action numbering queues nothing, even for a valid value.
        Interpret(d, static_cast<tDeviceAction>(kDeviceActionGap), "1.5");
        EXPECT_TRUE(d.LstAntworten.Empty());
    }
}

// ---- Errors ---------------------------------------------------------------

TEST_F(InterpretTest, ErrorAnswers) {
    struct Case {
        const char* name;
        std::string type;
        tDeviceAction action;
        std::string answer;
        bool maxMin;
        std::string errorTxt;  // empty: no error message
        tDeviceAction after;
    };
    // Configured texts replace the device's answer in the error message for these cases, so the
    // expectations can match them.
    env.StrErrGeraetOff = "device off";
    env.StrErrMaxMin = "max/min error";
    // Request actions and MAX end on an error, while other commands keep running until their
    // timeout; the other cases show which type-specific codes are replaced by configured texts or
    // not reported at all.
    const std::vector<Case> cases = {
        {"plain error ends the request", "", daAnforder1, "ERR3", false, "ERR3", daNone},
        {"ends a repeat too", "", daAnforder3, "ERR3", false, "ERR3", daNone},
        {"ends a max command", "", daMax, "ERR1", false, "ERR1", daNone},
        {"other commands wait for their timeout", "", daNullen, "ERR1", false, "ERR1", daNullen},
        {"control characters are stripped", "", daAnforder1, "ERR\x1b[2J4", false, "ERR[2J4", daNone},
        {"device off", "Vastigon K7305", daAnforder1, "ERR7", false, "device off", daNone},
        {"no value yet is no error", "Vastigon K7305", daAnforder1, "ERR6", false, "", daNone},
        {"max/min request refused", "Dornatrix 5301W", daAnforder1, "ERR2", true, "max/min error", daNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        poster.clear();
        tDevice& d = MakeDevice("YJ-W3");
        d.DeviceType = c.type;
        d.MaxMinAnforder = c.maxMin;
        d.WasAnforderung = true;
        d.AnforderStartTick = Now();
        Interpret(d, c.action, c.answer);
        EXPECT_TRUE(d.LstAntworten.Empty());
        EXPECT_EQ(d.AktAction.load(), c.after);
        if (c.errorTxt.empty()) {
            EXPECT_TRUE(poster.messagesOf(WM_ERRORMSG).empty());
        } else {
            const auto errors = poster.messagesOf(WM_ERRORMSG);
            ASSERT_EQ(errors.size(), 1u);
            // Every error answer is posted with wParam 107, and its text goes both into the
            // payload and into the device's error text.
            EXPECT_EQ(errors[0].wParam, 107);
            EXPECT_EQ(errors[0].payload, c.errorTxt);
            EXPECT_EQ(d.GetErrorTxt(), c.errorTxt);
        }
    }
}

TEST_F(InterpretTest, AnErrorToTheTypeRequestGoesOnWithTheVersion) {
    tDevice& d = MakeDevice("YJ-W3");
    // A failed type request does not stop the identification sequence; the version request is
    // queued next.
    Interpret(d, daGetDeviceType, "ERR9");
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_EQ(d.NextAction.load(), daGetVersion);
}

TEST_F(InterpretTest, TheDeviceParameterExchangeGetsItsAnswers) {
    std::vector<std::pair<tDeviceAction, bool>> calls;
    // The hook sees AktAction still set during the call, which shows the exchange is handed its
    // answer before the action ends.
    env.DeviceParamsAnswer = [&](tDevice& d, int, bool isError, bool) {
        calls.emplace_back(d.AktAction.load(), isError);
    };
    tDevice& d = MakeDevice("YJ-W3");
    Interpret(d, daGetDeviceParams, "PRE1 +1.000");
    Interpret(d, daSetDeviceParams, "ERR4");
    EXPECT_EQ(calls, (std::vector<std::pair<tDeviceAction, bool>>{{daGetDeviceParams, false},
                                                                  {daSetDeviceParams, true}}));
    EXPECT_TRUE(d.LstAntworten.Empty());
}

// ---- Identity, version, type and reset -----------------------------------

TEST_F(InterpretTest, IdentityOfTheTsForm) {
    tDevicePars pars;
    // The part number of the identity answer below, so this table can give the type.
    pars.LstPartNumbers.Add("Dornatrix 5301W", 123456789);
    pars.LstPartNumbers.Sort();
    struct Case {
        const char* name;
        const tDevicePars* pars;
        tDeviceAction next;
        std::string type;
    };
    for (const Case& c :
         {Case{"unknown part number: the type is asked for", nullptr, daGetDeviceType, ""},
          Case{"listed part number gives the type", &pars, daGetVersion, "Dornatrix 5301W"}}) {
        SCOPED_TRACE(c.name);
        poster.clear();
        // With no parameters there is no table, so the type must be requested from the device.
        env.DevicePars = c.pars;
        tDevice& d = MakeDevice("YJ-W3");
        Interpret(d, daGetId, "T 123456789 S 12345678");
        EXPECT_EQ(d.IdTeileNr, 123456789u);
        EXPECT_EQ(d.IdSerienNr, 12345678u);
        EXPECT_TRUE(d.IdReaded);
        EXPECT_EQ(d.AktAction.load(), daNone);
        EXPECT_EQ(d.NextAction.load(), c.next);
        EXPECT_EQ(d.DeviceType, c.type);
        EXPECT_EQ(WParams(WM_REFRESHID), std::vector<std::int32_t>{0});
        EXPECT_EQ(poster.messagesOf(WM_DEVICETYPE).size(), c.type.empty() ? 0u : 1u);
        EXPECT_EQ(WParams(WM_ERRORMSG), std::vector<std::int32_t>{0}) << "acknowledged";
    }
    // Reset so that env does not keep the address of the local pars after the test body ends.
    env.DevicePars = nullptr;
}

TEST_F(InterpretTest, IdentityWithoutNumbersGoesByTheDescriptionText) {
    tDevicePars pars;
    pars.LstPartNumbers.Add("Caliper Q", 777);
    pars.LstPartNumbers.Sort();
    env.DevicePars = &pars;
    tDevice& known = MakeDevice("YJ-W3");
    // An answer without numbers is looked up as a description text. A hit gives its part number
    // and a serial-number request next, and the identity is not complete yet.
    Interpret(known, daGetId, "Caliper Q");
    EXPECT_EQ(known.IdTeileNr, 777u);
    EXPECT_EQ(known.NextAction.load(), daGetSerNr);
    EXPECT_FALSE(known.IdReaded);

    tDevice& unknown = MakeDevice("YJ-W3");
    // Recognised as the T/S form but unreadable: the numbers stay 0, and the identity is still
    // marked read so the cycle goes on.
    Interpret(unknown, daGetId, "T 12x S");  // a garbled answer must not stop the cycle
    EXPECT_EQ(unknown.IdTeileNr, 0u);
    EXPECT_TRUE(unknown.IdReaded);
    EXPECT_EQ(unknown.AktAction.load(), daNone);
    env.DevicePars = nullptr;

    tDevice& garbled = MakeDevice("YJ-W3");
    Interpret(garbled, daGetId, "T 12x4 S abcdefgh");
    EXPECT_EQ(garbled.IdTeileNr, 0u);
    EXPECT_EQ(garbled.IdSerienNr, 0u);
    EXPECT_TRUE(garbled.IdReaded);
}

TEST_F(InterpretTest, IdentityOfTheOtherDescriptions) {
    tDevice& art = MakeDevice("730HKu");
    // This cable uses the ART and SN forms, read in two steps.
    Interpret(art, daGetId, "ART 4711");
    EXPECT_EQ(art.IdTeileNr, 4711u);
    EXPECT_EQ(art.NextAction.load(), daGetSerNr);
    Interpret(art, daGetSerNr, "SN 0815");
    EXPECT_EQ(art.IdSerienNr, 815u);
    EXPECT_TRUE(art.IdReaded);
    EXPECT_EQ(art.AktAction.load(), daNone);

    tDevice& none = MakeDevice("730HKu");
    // An answer of no known form completes the identity with no further request.
    Interpret(none, daGetId, "?");
    EXPECT_TRUE(none.IdReaded);
    EXPECT_EQ(none.NextAction.load(), daNone);

    tDevice& underscore = MakeDevice("Stelvik 952K");
    Interpret(underscore, daGetId, "ST_952_K_123456");
    EXPECT_EQ(underscore.IdTeileNr, 123456u);
    EXPECT_TRUE(underscore.IdReaded);

    tDevice& plain = MakeDevice("YJ-W3");
    Interpret(plain, daGetSerNr, " 12345678 ");
    EXPECT_EQ(plain.IdSerienNr, 12345678u);
    // An answer without digits sets the serial number back to 0 rather than keeping 12345678.
    Interpret(plain, daGetSerNr, "no number");
    EXPECT_EQ(plain.IdSerienNr, 0u);
    EXPECT_TRUE(plain.IdReaded);
    // The poster was not cleared in this test, so these are all the WM_REFRESHID messages of its
    // devices.
    EXPECT_EQ(WParams(WM_REFRESHID), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(InterpretTest, VersionAnswers) {
    tDevice& d = MakeDevice("YJ-W3");
    // A version answer is taken even without a running command and leaves nothing in the answer
    // queue.
    Interpret(d, daNone, "VER1 1_23");  // a version answer arrives without a running command
    EXPECT_EQ(d.sFirmware, "1.23");
    EXPECT_EQ(d.Firmware, 123);
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_TRUE(d.LstAntworten.Empty());

    tDevice& noDigits = MakeDevice("YJ-W3");
    Interpret(noDigits, daGetVersion, "VER x");
    // With no digits the numeric firmware is -1.
    EXPECT_EQ(noDigits.Firmware, -1);
    EXPECT_EQ(noDigits.AktAction.load(), daGetVersion) << "the command ends on its timeout";
}

TEST_F(InterpretTest, TypeAnswers) {
    tDevice& d = MakeDevice("YJ-W3");
    d.DeviceType = "old";
    // The device's echo of its own request must not end the type request.
    Interpret(d, daGetDeviceType, "ID?");
    EXPECT_EQ(d.AktAction.load(), daGetDeviceType) << "an echo of the request is no type";
    // An unknown type text changes neither the stored type nor ReadedDeviceType, and posts
    // nothing.
    Interpret(d, daGetDeviceType, "something");
    EXPECT_EQ(d.DeviceType, "old");
    EXPECT_EQ(d.ReadedDeviceType, "");
    EXPECT_TRUE(poster.messagesOf(WM_DEVICETYPE).empty());
    Interpret(d, daGetDeviceType, "DN 5301W Zorv");
    EXPECT_EQ(d.DeviceType, "Dornatrix 5301W");
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_EQ(d.NextAction.load(), daGetVersion);
    EXPECT_EQ(poster.messagesOf(WM_DEVICETYPE).size(), 1u);
}

TEST_F(InterpretTest, AResetAnswerSendsTheRequestAgain) {
    int sent = 0;
    env.SendSingleRequest = [&](tDevice&, int) { ++sent; };
    tDevice& d = MakeDevice("K73xxvasti");
    d.AktBitStateCnt = 3;
    // Only a reset answer counts; anything else keeps daReset running and sends nothing.
    Interpret(d, daReset, "X");
    EXPECT_EQ(d.AktAction.load(), daReset);
    EXPECT_EQ(sent, 0);
    context.clock.advance(5);
    // After a reset the pending request is sent again once, through SendSingleRequest. Its timeout
    // starts now, on the advanced clock, and the bit-state count starts again from 0.
    Interpret(d, daReset, "I,1");
    EXPECT_EQ(d.AktAction.load(), daAnforder2);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(d.AnforderStartTick, Now());
    EXPECT_EQ(d.AktBitStateCnt, 0);

    // The same answer after a start reset only ends the action, and nothing is queued.
    Interpret(d, daStartReset, "I,1");
    EXPECT_EQ(d.AktAction.load(), daNone);
    EXPECT_TRUE(d.LstAntworten.Empty());
}

}  // namespace
}  // namespace quorix
