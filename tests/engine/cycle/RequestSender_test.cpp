/*
 * Checks the request sender. It tests what SendAnforderung and SendReset put on RS-232 lines and
 * FTDI cables for each request mode: text, bytes, frame gauges chosen by the continuous flag, and
 * DTR or RTS pulses. It also checks the lamp messages a request posts, and the bytes and state an
 * ANT request sets. Each case builds its device on a fresh line or cable through CycleRig and
 * compares the recorded writes, line events, sleeps and messages.
 */
#include <gtest/gtest.h>

#include "engine/device/LedState.h"
#include "engine/cycle/RequestSender.h"
#include "tests/engine/cycle/CycleRig.h"

namespace quorix {
namespace {

using test::CycleRig;
using test::TextGauge;
using namespace std::chrono_literals;

// Pushes each value as a char, so zero bytes stay part of the string.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// Byte request mode with a three-byte request; the id chooses how the sender treats it.
rDeviceDescr ByteGauge(int id) {
    rDeviceDescr d = TextGauge();
    d.DeviceId = id;
    d.AnforderMode = afBytes_;
    d.AnforderBytes = {0x1B, 0x50, 0x0D};
    d.AnforderByteCnt = 3;
    return d;
}

class RequestSenderTest : public CycleRig {};

// What one request (and one reset) writes, per request mode and link kind.
TEST_F(RequestSenderTest, WritesWhatTheDescriptionPrescribesOnEachWiredLink) {
    struct Case {
        const char* name;
        tInterfaceType_ kind;
        rDeviceDescr descr;
        bool continuous;
        std::string type;
        bool maxMin;
        std::string request;
    };
    // The max/min text replaces "M\r" only on FTDI, only for a type that supports it, and only
    // when MaxMinAnforder is set.
    rDeviceDescr maxMinGauge = TextGauge();
    maxMinGauge.DeviceId = 15;
    maxMinGauge.AnforderString = "M\r";
    rDeviceDescr noCr = TextGauge();
    noCr.AnforderString = "V_";
    rDeviceDescr none = TextGauge();
    none.AnforderMode = afNone;
    rDeviceDescr ant = TextGauge();
    ant.AnforderMode = afANT_;
    const std::vector<Case> cases{
        {"text on RS-232", itRS232, TextGauge(), false, "", false, "?\r"},
        {"text without CR", itRS232, noCr, false, "", false, "V_"},
        {"text on FTDI", itFTD2USB, TextGauge(), false, "", false, "?\r"},
        {"max/min chosen on a max/min FTDI gauge", itFTD2USB, maxMinGauge, false, "Dornatrix 5301W", true,
         "MD?\r"},
        {"max/min not chosen", itFTD2USB, maxMinGauge, false, "Dornatrix 5301W", false, "M\r"},
        {"max/min chosen, gauge cannot", itFTD2USB, maxMinGauge, false, "Dornatrix 5300W", true, "M\r"},
        {"max/min chosen on RS-232", itRS232, maxMinGauge, false, "Dornatrix 5301W", true, "M\r"},
        {"bytes on RS-232", itRS232, ByteGauge(4), false, "", false, Bytes({0x1B, 0x50, 0x0D})},
        {"bytes on FTDI", itFTD2USB, ByteGauge(4), false, "", false, Bytes({0x1B, 0x50, 0x0D})},
        {"frame gauge single", itFTD2USB, ByteGauge(9), false, "", false, Bytes({0x02, 0x0E, 0xC0})},
        {"frame gauge continuous", itFTD2USB, ByteGauge(9), true, "", false, Bytes({0x04, 0x1C, 0xC0})},
        {"frame gauge on RS-232", itRS232, ByteGauge(9), true, "", false, Bytes({0x04, 0x1C, 0xC0})},
        {"no request mode", itRS232, none, false, "", false, ""},
        {"radio mode on a wire", itRS232, ant, false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh line must exist before Serial, which hands line to the new port, so written()
        // holds only this case.
        line = std::make_shared<FakeSerialLine>();
        tDevice& d = c.kind == itRS232 ? Serial(c.descr) : Ftdi(c.descr, c.type);
        d.MaxMinAnforder = c.maxMin;
        SendAnforderung(d, 0, env, c.continuous);
        EXPECT_EQ(c.kind == itRS232 ? line->written() : cable->written(), c.request);
    }
}

// A frame gauge (id 9) writes its own bytes, which differ for continuous and single requests.
// After both, the description still holds its three request bytes.
TEST_F(RequestSenderTest, AFrameGaugeNeverChangesItsSharedDescription) {
    tDevice& d = Ftdi(ByteGauge(9));
    SendAnforderung(d, 0, env, true);
    SendAnforderung(d, 0, env, false);
    EXPECT_EQ(cable->written(), Bytes({0x04, 0x1C, 0xC0, 0x02, 0x0E, 0xC0}));
    EXPECT_EQ(d.DeviceDescr->Data.AnforderByteCnt, 3);
    EXPECT_EQ(d.DeviceDescr->Data.AnforderBytes[0], 0x1B);
}

// The white lamp is posted whenever DoReset is set, even if nothing is written; without DoReset,
// nothing is posted at all.
TEST_F(RequestSenderTest, ResetsSendTheResetTextTheRequestBytesOrTheResetFrame) {
    struct Case {
        const char* name;
        rDeviceDescr descr;
        std::string written;
        bool lamp;
    };
    rDeviceDescr text = TextGauge();
    text.DoReset = true;
    text.ResetString = "R\r";
    rDeviceDescr emptyText = text;
    emptyText.ResetString.clear();
    rDeviceDescr noReset = text;
    noReset.DoReset = false;
    rDeviceDescr bytes = ByteGauge(4);
    bytes.DoReset = true;
    rDeviceDescr frame = ByteGauge(9);
    frame.DoReset = true;
    rDeviceDescr dtr = TextGauge();
    dtr.AnforderMode = afDTR;
    dtr.DoReset = true;
    const std::vector<Case> cases{
        {"text", text, "R\r", true},
        {"no reset text", emptyText, "", true},
        {"no reset in the description", noReset, "", false},
        {"bytes", bytes, Bytes({0x1B, 0x50, 0x0D}), true},
        {"frame gauge", frame, Bytes({0x60, 0x27, 0xC0}), true},
        {"line pulse gauge", dtr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line = std::make_shared<FakeSerialLine>();
        // Cleared so WParams sees only this case's lamp messages.
        poster.clear();
        tDevice& d = Serial(c.descr);
        // Counted after opening, which may itself switch lines.
        const auto eventsBefore = line->lineEvents().size();
        SendReset(d, 0, env);
        EXPECT_EQ(line->written(), c.written);
        // A reset never pulses a line, not even for a gauge in DTR request mode.
        EXPECT_EQ(line->lineEvents().size(), eventsBefore);
        EXPECT_EQ(WParams(WM_LEDSTATE),
                  c.lamp ? std::vector<std::int32_t>{lsWHITE} : std::vector<std::int32_t>{});
    }
}

// The line is switched, held for the delay, and switched back; the pause
// lies between the two switches.
TEST_F(RequestSenderTest, ALinePulseHoldsTheLineForItsDelayOnASerialPort) {
    struct Case {
        tAnforderMode mode;
        bool bitEin;
        int delay;
        FakeSerialLine::LineEvent::Line which;
    };
    using L = FakeSerialLine::LineEvent::Line;
    // Each case sets the mode, the level the pulse starts with, the delay, and the line expected
    // to switch.
    for (const Case c : {Case{afDTR, false, 100, L::Dtr}, Case{afDTR, true, 40, L::Dtr},
                         Case{afRTS, true, 250, L::Rts}, Case{afRTS, false, 0, L::Rts}}) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.bitEin) + "/" + std::to_string(c.delay));
        line = std::make_shared<FakeSerialLine>();
        rDeviceDescr descr = TextGauge();
        descr.AnforderMode = c.mode;
        descr.AnforderBitEin = c.bitEin;
        descr.AnforderDelay = c.delay;
        tDevice& d = Serial(descr);
        const auto before = line->lineEvents().size();
        std::vector<std::size_t> eventsAtPause;
        // This sleep does not advance the clock. It records how many line events exist when the
        // pause starts.
        link.Sleep = [&](std::chrono::milliseconds ms) {
            sleeps.push_back(ms);
            eventsAtPause.push_back(line->lineEvents().size());
        };
        sleeps.clear();
        SendAnforderung(d, 0, env, false);
        const auto events = line->lineEvents();
        // Exactly two events: the switch to AnforderBitEin and the switch back.
        ASSERT_EQ(events.size(), before + 2);
        EXPECT_EQ(events[before], (FakeSerialLine::LineEvent{c.which, c.bitEin}));
        EXPECT_EQ(events[before + 1], (FakeSerialLine::LineEvent{c.which, !c.bitEin}));
        if (c.delay > 0) {
            ASSERT_EQ(sleeps.size(), 1u);
            EXPECT_EQ(sleeps[0], std::chrono::milliseconds(c.delay));
            // One event exists at the pause, so the pause lies between the two switches.
            EXPECT_EQ(eventsAtPause[0], before + 1);
        } else {
            // A zero delay makes no sleep call at all.
            EXPECT_TRUE(sleeps.empty());
        }
        EXPECT_EQ(line->written(), "");
    }
}

TEST_F(RequestSenderTest, ALinePulseOnAnFtdiCableUsesTheDriversLineCalls) {
    rDeviceDescr descr = TextGauge();
    descr.AnforderMode = afDTR;
    descr.AnforderBitEin = false;
    descr.AnforderDelay = 100;
    tDevice& d = Ftdi(descr);
    // Changes made while opening are dropped, so only the pulse is counted.
    peer->changes.clear();
    SendAnforderung(d, 0, env, false);
    ASSERT_EQ(peer->changes.size(), 2u);
    EXPECT_FALSE(peer->changes[0].dtr);
    EXPECT_TRUE(peer->changes[1].dtr);
    // The fixture's sleep recorded the 100 ms hold; DTR ends high once the pulse is over.
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{100ms});
    EXPECT_TRUE(cable->dtr());
}

TEST_F(RequestSenderTest, TheLampShowsTheRequestAndFlashesForALongAnswerWait) {
    struct Case {
        tAnforderMode mode;
        std::uint32_t wait;
        std::vector<std::int32_t> lamps;
    };
    // Grey marks a sent request. The flash is added only above 5000 ticks, so 5000 gives no flash
    // and 5001 does. afNone sends nothing, so it gets no grey, but a long wait still flashes.
    for (const Case& c : {Case{afString, 500, {lsGREY}}, Case{afString, 5000, {lsGREY}},
                          Case{afString, 5001, {lsGREY, lsYELLOW_Flash}}, Case{afNone, 500, {}},
                          Case{afNone, 6000, {lsYELLOW_Flash}}}) {
        SCOPED_TRACE(c.wait);
        poster.clear();
        line = std::make_shared<FakeSerialLine>();
        rDeviceDescr descr = TextGauge();
        descr.AnforderMode = c.mode;
        descr.AntwortWaitTicksDefault = c.wait;
        tDevice& d = Serial(descr);
        SendAnforderung(d, 0, env, false);
        EXPECT_EQ(WParams(WM_LEDSTATE), c.lamps);
        // Every lamp message carries lParam 0 and the link env's generation 7.
        for (const auto& m : Msgs(WM_LEDSTATE)) {
            EXPECT_EQ(m.lParam, 0);
            EXPECT_EQ(m.generation, 7u);
        }
    }
}

// A first request carries the check byte at position 1 and '?' at position 2. It sets the link's
// flags, marks FunkConnectionCtrl -1, and clears the discard tick, the partial answers and
// MaxMinFirstVal.
TEST_F(RequestSenderTest, AnAntRequestCarriesTheCheckByteAndMarksTheLink) {
    tDevice& d = Ant(TextGauge());
    d.AktAction = daAnforder1;
    d.SendCheckByte = 2;
    d.VerwerfenStartTick = 77;
    d.LstAntwortenTmp = {"part"};
    SendAnforderung(d, 0, env, false);
    const tBufBytes sent = ant->SendedBytes();
    EXPECT_EQ(sent[1], 2);
    EXPECT_EQ(sent[2], '?');
    EXPECT_TRUE(ant->GetNewVal.load());
    EXPECT_TRUE(ant->WasAnforderung.load());
    EXPECT_EQ(d.FunkConnectionCtrl, -1);
    EXPECT_EQ(d.VerwerfenStartTick, 0u);
    EXPECT_TRUE(d.LstAntwortenTmp.empty());
    EXPECT_FALSE(d.MaxMinFirstVal);

    // A repeat keeps the toggle handling and the no-data clock.
    ant->GetNewVal = false;
    d.VerwerfenStartTick = 77;
    d.AktAction = daAnforder2;
    SendAnforderung(d, 0, env, false);
    EXPECT_FALSE(ant->GetNewVal.load());
    EXPECT_EQ(d.VerwerfenStartTick, 77u);
}

// For type 12 with firmware 103, MaxMinAnforder makes the request 'o' and sets MaxMinFirstVal.
TEST_F(RequestSenderTest, AnAntMaxMinGaugeIsAskedForItsMaxMinValue) {
    tDevice& d = Ant(TextGauge());
    d.TypeID = 12;
    d.Firmware = 103;
    d.MaxMinAnforder = true;
    d.SendCheckByte = 3;
    SendAnforderung(d, 0, env, false);
    EXPECT_EQ(ant->SendedBytes()[2], 'o');
    EXPECT_EQ(ant->SendedBytes()[1], 3);
    EXPECT_TRUE(d.MaxMinFirstVal);
}

}  // namespace
}  // namespace quorix
