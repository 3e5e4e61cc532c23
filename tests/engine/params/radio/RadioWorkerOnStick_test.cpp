// A radio gauge's worker and the ANT library's callback thread meeting on
// one device: the identity request, whose flag the worker sets and the
// callback thread reads, and a requested value, whose answer the callback
// thread takes while the worker watches the request's wait and the link.
#include <gtest/gtest.h>

#include "engine/device/DeviceAnswerOps.h"
#include "tests/engine/params/radio/RadioWorkerRig.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;
using sim::AntStickSimulator;

using RadioWorkerOnStick = RadioWorkerRig;

// The worker asks for the identity; the answer comes back on the callback
// thread, which must see the request as sent.
TEST_F(RadioWorkerOnStick, TheIdentityAnswerIsTakenOnTheCallbackThread) {
    tDevice& d = Gauge(
        11,
        [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
            if (p[2] != 'I') return {};
            ++idAsked;
            // Part number 12345, serial number 678.
            return {{0x39, 0x30, 0x00, 0x00, 0xA6, 0x02, 0x00, 0x00}};
        },
        1);
    ASSERT_NE(d.CanId(), ciNone);
    d.NextAction = daGetId;
    ASSERT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_REFRESHID && m.wParam == 0 && m.lParam == 0; },
        8000ms));
    EXPECT_EQ(idAsked.load(), 1) << "answered at the first request";
    EXPECT_EQ(d.IdTeileNr, 12345u);
    EXPECT_EQ(d.IdSerienNr, 678u);
}

TEST_F(RadioWorkerOnStick, RequestedValuesArriveWhileTheWorkerWatchesTheWait) {
    tDevice& d =
        Gauge(4, [this](const AntStickSimulator::Payload& p) -> std::vector<AntStickSimulator::Payload> {
            if (p[2] != '?') return {};
            // -45.67 in (a type 4 gauge shows up to 99.99), the toggle
            // flipping with every value.
            const auto toggle = static_cast<std::uint8_t>(++idAsked & 1);
            return {{0x00, toggle, 0xDB, 0xA8, 0x67, 0x45, 0x00, 0x00}};
        });
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::size_t before = poster.messagesOf(WM_NEWMW).size();
        // Values closer together than this are dropped as too early.
        context.clock.advance(kAntVerwerfenMs + 1);
        d.NextAction = daAnforder1;
        ASSERT_TRUE(WaitForMore(WM_NEWMW, before));
        // The worker ends the request on its next pass; the clock moves on
        // only after that, or the answered request would count as unanswered
        // and be sent again.
        ASSERT_TRUE(WaitUntil([&] { return d.AktAction.load() == daNone; }, 8s));
    }
    const auto texts = d.LstAntworten.WithLock([](auto& q) {
        std::vector<std::string> out;
        for (const auto& a : q) out.push_back(a.Text);
        return out;
    });
    EXPECT_EQ(texts, (std::vector<std::string>(3, "-45.67")));
    // Each value answered its request: the request flag is down and the
    // value is the last answer, taken as the answer to a request.
    bool answeredRequest = false;
    EXPECT_EQ(MsgAntwort(d, &answeredRequest), "-45.67");
    EXPECT_TRUE(answeredRequest);
    EXPECT_FALSE(WasAnforderung(d));
}

}  // namespace
}  // namespace quorix::test
