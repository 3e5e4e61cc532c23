/*
 * Tests one reading step of ReadDeviceAnswer on devices opened over cables of a simulated FTDI
 * bus. Each test opens a gauge on a catalogue description, makes the cable receive bytes or show
 * pin states, runs a step, and checks the queued answers, the collected rest, the request tick,
 * and the messages and pauses the fixture recorded. Text gauges cut answers at end characters, a
 * bit-input gauge queues pin changes, and a frame gauge decodes byte frames into value texts.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/answers/AnswerReading.h"
#include "engine/answers/ByteFrame.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/device/LedState.h"
#include "links/ftdi/FtDevice.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/answers/AnswerTestSupport.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Builds a byte string from integer values, each narrowed to a char, so that zero bytes and values
// above 0x7F can be written inline.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (const int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Gauges on FTDI cables of the simulated bus: what the cable receives is
// read and interpreted by one reading step at a time.
class AnswerReadingTest : public ::testing::Test, public test::AnswerFixture {
  protected:
    // Holds the simulated cable, the link over it and the device; the link sits behind a
    // unique_ptr so the address handed to the device stays valid when gauges grows and the Gauge
    // is moved.
    struct Gauge {
        std::shared_ptr<SimFtDevice> cable;
        std::unique_ptr<tFT_Device> link;
        tDevice* device = nullptr;
    };

    // Plugs a cable with a distinct serial (100000 plus the gauge count) and builds the link at
    // index gauges.size(), matching the cable's plug order. It then creates the device on the
    // description named `kabel` and opens it.
    tDevice& Open(std::string_view kabel, const tDeviceDescr* ownDescr = nullptr) {
        Gauge g;
        g.cable = bus.plug("FT" + std::to_string(100000 + gauges.size()), std::string(kabel));
        std::uint32_t count = 0;
        bus.listNumber(count);
        g.link = std::make_unique<tFT_Device>(bus, static_cast<std::int32_t>(gauges.size()), 4096, 4096);
        devices.push_back(std::make_unique<tDevice>(itFTD2USB, LinkRefOf(g.link.get()), 0,
                                                    static_cast<int>(devices.size()), context));
        tDevice& d = *devices.back();
        d.SetDescription(test::Catalogue(), test::DescrIndex(itFTD2USB, kabel));
        // The caller's description replaces the catalogue entry by pointer, so the caller's copy
        // must outlive the device.
        if (ownDescr != nullptr) d.DeviceDescr = ownDescr;
        // Cleared so that state reads are queued; a newly created device only takes the state (see
        // ANewBitDeviceTakesTheStateWithoutQueuingIt).
        d.NewCreated = false;
        EXPECT_TRUE(DeviceOpen(d, 1, true, link));
        g.device = &d;
        gauges.push_back(std::move(g));
        return d;
    }

    SimFtDevice& Cable(const tDevice& d) {
        for (Gauge& g : gauges)
            if (g.device == &d) return *g.cable;
        // Only devices made by Open have a cable.
        throw std::logic_error("no cable");
    }

    // The cable receives `bytes`; one reading step follows.
    void Receive(tDevice& d, std::string_view bytes) {
        Cable(d).receive(bytes);
        ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    }

    SimFtBus bus{context.clock};
    std::vector<Gauge> gauges;
};

// "12.3" has no end and stays collected. "4\r5" completes "12.34" at \r, queues it as the last
// part, resets the request tick and posts one WM_NEWMW; "5" waits as the start of the next answer.
TEST_F(AnswerReadingTest, TextAnswersAreAssembledOverReads) {
    tDevice& d = Open("Opto Duplex");
    d.AktAction = daAnforder1;
    d.AnforderStartTick = Now();
    Receive(d, "12.3");
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_EQ(d.sKomplettAntwort, "12.3");
    Receive(d, "4\r5");
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"12.34", kAntwortLastPart}}));
    EXPECT_EQ(d.AnforderStartTick, 0u);
    EXPECT_EQ(d.sKomplettAntwort, "5");
    EXPECT_EQ(poster.messagesOf(WM_NEWMW).size(), 1u);
}

// The part "1.23" cut at ';' is held back until "56\r" brings the full end, then both are queued
// at once, the first marked as having more parts.
TEST_F(AnswerReadingTest, PartsAreQueuedTogetherOnTheFullEnd) {
    tDevice& d = Open("Opto");
    Receive(d, "1.23;4.");
    EXPECT_TRUE(d.LstAntworten.Empty());
    Receive(d, "56\r");
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"1.23", kAntwortMoreParts}, {"4.56", kAntwortLastPart}}));
}

// With both end-character sets cleared on a copied description, every read is a whole answer. The
// second "5.0" equals the one before and is dropped, and nothing stays collected.
TEST_F(AnswerReadingTest, WithoutEndCharactersEachReadIsOneAnswerAndRepeatsAreDropped) {
    tDeviceDescr descr = *test::Catalogue().At(itFTD2USB, test::DescrIndex(itFTD2USB, "Opto Duplex"));
    descr.Data.AntwortEndChars.clear();
    descr.Data.AntwortPartEndChars.clear();
    tDevice& d = Open("Opto Duplex", &descr);
    Receive(d, "5.0");
    Receive(d, "5.0");
    Receive(d, "5.1");
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"5.0", kAntwortLastPart}, {"5.1", kAntwortLastPart}}));
    EXPECT_TRUE(d.sKomplettAntwort.empty());
}

// The error answer queues nothing, returns the action to daNone and posts exactly one WM_ERRORMSG
// with the wParam 107.
TEST_F(AnswerReadingTest, AnErrorAnswerEndsTheRequest) {
    tDevice& d = Open("Opto Duplex");
    d.AktAction = daAnforder1;
    d.AnforderStartTick = Now();
    Receive(d, "ERR3\r");
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_EQ(d.AktAction.load(), daNone);
    const auto errors = poster.messagesOf(WM_ERRORMSG);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, 107);
    EXPECT_EQ(d.GetErrorTxt(), "ERR3") << "the answer as received, without its end characters";
}

// The first "12." is collected; then the cable fails its next queue-status query, and that step
// closes the device and discards the partial text.
TEST_F(AnswerReadingTest, ALinkErrorClosesAndDropsTheCollectedText) {
    tDevice& d = Open("Opto Duplex");
    Receive(d, "12.");
    Cable(d).failNext(SimFtCall::QueueStatus, FT_IO_ERROR);
    ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    EXPECT_FALSE(d.IsOpen.load());
    EXPECT_TRUE(d.sKomplettAntwort.empty());
}

// Three steps over text without an end, longer than kMaxCollectedAnswer, keep the collected text
// bounded. A later ended "1.5" still arrives as the last answer, and no queued text exceeds the
// bound.
TEST_F(AnswerReadingTest, TextThatNeverEndsIsBounded) {
    tDevice& d = Open("Opto Duplex");
    Cable(d).receive(std::string(kMaxCollectedAnswer + 1000, '7'));
    for (int i = 0; i < 3; ++i) ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    EXPECT_LE(d.sKomplettAntwort.size(), kMaxCollectedAnswer);
    Receive(d, "\r1.5\r");
    const auto queued = Queued(d);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().Text, "1.5");
    for (const tAntwort& a : queued) EXPECT_LE(a.Text.size(), kMaxCollectedAnswer);
}

// Pins 0x00, 0x20, 0x20, 0x00 give "ON ", "OFF", nothing for the repeat, then "ON " again: three
// answers for four reads. The request tick is cleared, one yellow LED message is posted per change
// from the second on, and three 100 ms pauses are recorded.
TEST_F(AnswerReadingTest, ABitInputTogglesAndEveryChangeIsQueued) {
    tDevice& d = Open("KZ-I");  // bit 5, a clear bit answers "ON "
    d.AnforderStartTick = Now();
    for (const int pins : {0x00, 0x20, 0x20, 0x00}) {
        Cable(d).setPins(static_cast<std::uint8_t>(pins));
        ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    }
    EXPECT_EQ(Queued(d),
              (std::vector<tAntwort>{
                  {"ON ", kAntwortLastPart}, {"OFF", kAntwortLastPart}, {"ON ", kAntwortLastPart}}));
    EXPECT_EQ(d.AnforderStartTick, 0u) << "bit inputs have no request cycle";
    EXPECT_EQ(WParams(WM_LEDSTATE), (std::vector<std::int32_t>{lsYELLOW, lsYELLOW}))
        << "from the second change";
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 100ms}));
}

// A newly created device takes "ON " as its current answer without queuing it; a later step with
// the same pins queues nothing.
TEST_F(AnswerReadingTest, ANewBitDeviceTakesTheStateWithoutQueuingIt) {
    tDevice& d = Open("KZ-I");
    d.NewCreated = true;
    Cable(d).setPins(0x00);
    ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    EXPECT_EQ(d.AktAntwort, "ON ");
    d.NewCreated = false;
    ReadDeviceAnswer(d, d.LstDeviceIndex, env);
    EXPECT_TRUE(d.LstAntworten.Empty()) << "no change since";
}

// The first value frame clears the request tick. The second carries an escaped end byte inside its
// value, and the third reports no value and queues nothing, so two answers and two pauses remain.
TEST_F(AnswerReadingTest, ByteFramesBecomeValueTexts) {
    tDevice& d = Open("946TAu");
    d.AktAction = daDauerAnforder1;
    d.AnforderStartTick = Now();
    Receive(d, B({0x01, 0x39, 0x30, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(d.AnforderStartTick, 0u);
    Receive(d, B({0x01, 0xDB, 0xDC, 0x00, 0x00, 0x00, 0xC0}));
    Receive(d, B({0x01, 0x3F, 0x42, 0x0F, 0x00, 0xC0}));  // no value
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"12.345", kAntwortLastPart}, {"0.192", kAntwortLastPart}}));
    EXPECT_EQ(pauses.size(), 2u);
}

// Only the first gauge receives a status frame before the same value frame, so the same value
// bytes read "1.0000" there and "1000.000" on the other. The status changes only that device's
// ValueFormat; the shared description keeps vuMm.
TEST_F(AnswerReadingTest, TheUnitAGaugeReportsIsItsOwn) {
    tDevice& inch = Open("946TAu");
    tDevice& mm = Open("946TAu");
    Receive(inch, B({0x60, 0x24, 0xC0, 0x01, 0x40, 0x42, 0x0F, 0x00, 0xC0}));
    Receive(mm, B({0x01, 0x40, 0x42, 0x0F, 0x00, 0xC0}));
    EXPECT_EQ(Queued(inch), (std::vector<tAntwort>{{"1.0000", kAntwortLastPart}}));
    EXPECT_EQ(Queued(mm), (std::vector<tAntwort>{{"1000.000", kAntwortLastPart}}));
    EXPECT_EQ(inch.ValueFormat.Get().ValUnit, vuInch);
    EXPECT_TRUE(inch.ValueFormat.Get().ValResHigh);
    EXPECT_EQ(mm.ValueFormat.Get().ValUnit, vuMm);
    EXPECT_EQ(inch.DeviceDescr->Data.ValUnit, vuMm) << "the shared description is untouched";
}

// A too-short frame and an overlong one both queue nothing and leave the request tick running. A
// lone zero byte after a begun frame empties the buffer and also resets AktBitStateCnt (set to 2
// first to show this). A following complete frame still decodes.
TEST_F(AnswerReadingTest, BrokenFramesAreNoAnswer) {
    tDevice& d = Open("946TAu");
    d.AnforderStartTick = Now();
    Receive(d, B({0x01, 0x39, 0xC0}));  // too short
    EXPECT_NE(d.AnforderStartTick, 0u) << "the request runs into its timeout";
    std::string overlong(kFrameCapacity + 20, '\x01');
    Receive(d, overlong + B({0xC0}));
    EXPECT_NE(d.AnforderStartTick, 0u);
    // A lone zero byte empties a frame begun before it.
    Receive(d, B({0x01, 0x39}));
    d.AktBitStateCnt = 2;
    Receive(d, B({0x00}));
    EXPECT_EQ(d.bKomplettAntwortLen, 0);
    EXPECT_EQ(d.AktBitStateCnt, 0);
    Receive(d, B({0x02, 0x01, 0x00, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(Queued(d), (std::vector<tAntwort>{{"0.001", kAntwortLastPart}}));
}

// A copied frame description with DeviceId 3 turns a valid value frame into no answer and leaves
// the frame buffer empty, so frame reading depends on the description's device id.
TEST_F(AnswerReadingTest, OnlyTheFrameGaugeReadsFrames) {
    tDeviceDescr descr = *test::Catalogue().At(itFTD2USB, test::DescrIndex(itFTD2USB, "946TAu"));
    descr.Data.DeviceId = 3;
    tDevice& d = Open("946TAu", &descr);
    Receive(d, B({0x01, 0x39, 0x30, 0x00, 0x00, 0xC0}));
    EXPECT_TRUE(d.LstAntworten.Empty());
    EXPECT_EQ(d.bKomplettAntwortLen, 0);
}

}  // namespace
}  // namespace quorix
