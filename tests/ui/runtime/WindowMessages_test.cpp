/*
 * Checks the window-message dispatcher and the poster that feeds it from other threads. A table of
 * guard cases hands each message to a WindowMessageDispatcher built over RecordingHandlers and a
 * fixed DispatchState. Each case then checks either that exactly the named handler ran, or that
 * dispatch returned false and no handler was called. A second test makes handlers throw and checks
 * that the dispatcher keeps working. The poster tests post from worker threads into a Receiver, a
 * QObject that hands each WindowMessageEvent to its own dispatcher. They pump a QtMainLoop until
 * the recorded calls arrive, then check order, thread and what detach does.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/WindowMessages.h"
#include "tests/ui/runtime/RecordingHandlers.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/QtMessagePoster.h"
#include "ui/runtime/WindowMessageDispatcher.h"
#include "ui/runtime/WindowMessageEvent.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::RecordingHandlers;

// ---- guards ------------------------------------------------------------

struct GuardCase {
    // Case name, printed by PrintTo and used as the instantiated test's suffix.
    const char* name;
    WindowMessage message;
    // The state that the dispatcher's callback returns each time it asks during this case.
    DispatchState state;
    const char* handler;  // the handler called; nullptr: none
};

// Makes gtest show only the case name in failure output, not a byte dump of the struct.
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a message with an empty payload and generation 0 unless given; the catalogue routes
// generation 0 against running()'s 7, drops 6 and routes 7.
WindowMessage msg(std::uint32_t number, std::int32_t wParam, std::int32_t lParam, std::string payload = {},
                  std::uint64_t generation = 0) {
    return WindowMessage{number, wParam, lParam, std::move(payload), generation};
}

// Neither flag set, three devices, generation 7. For NewMw the catalogue reads lParam as a device
// index against this count: 2 routes, but 5 (of 3), -1, and 0 with running(0) are dropped.
DispatchState running(int devices = 3, std::uint64_t generation = 7) {
    return DispatchState{false, false, devices, generation};
}
// running() with only the closing flag set: NewMw, ErrorMsg, LedState and Steute messages are
// dropped in it, while WinKey and TrayIcon still route.
DispatchState closing() {
    DispatchState s = running();
    s.closing = true;
    return s;
}
// running() with only allStopped set: LedState, WinKey and TrayRestore still route in it, NewMw
// and StepBack do not.
DispatchState rebuilding() {
    DispatchState s = running();
    s.allStopped = true;
    return s;
}

class DispatcherGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(DispatcherGuards, CallsTheRightHandlerOrNone) {
    const GuardCase& c = GetParam();
    RecordingHandlers handlers;
    // The lambda captures the case by reference, so each query returns c.state.
    WindowMessageDispatcher dispatcher(handlers, [&] { return c.state; });
    const bool handled = dispatcher.dispatch(c.message);
    if (!c.handler) {
        EXPECT_FALSE(handled);
        // The streamed front() is evaluated only when the expectation fails, that is when calls is
        // non-empty, so it names the handler that ran unexpectedly.
        EXPECT_TRUE(handlers.calls.empty()) << handlers.calls.front().handler;
        return;
    }
    EXPECT_TRUE(handled);
    // Asserted so that calls[0] below is read only when there is exactly one call.
    ASSERT_EQ(handlers.calls.size(), 1u);
    EXPECT_EQ(handlers.calls[0].handler, c.handler);
}

// Notable cases: ErrorMsg with lParam -1 is a general error and routes even with no devices, but
// -2 does not; BlueDat is dropped when wParam's low byte is 0, so 0x100 is dropped too; StepBack's
// and Steute's lParam are not read as device indexes.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, DispatcherGuards,
    ::testing::Values(
        GuardCase{"NewMwRoutes", msg(WM_NEWMW, 0, 2), running(), "Msg_NewMw"},
        GuardCase{"NewMwForDevice5Of3", msg(WM_NEWMW, 0, 5), running(), nullptr},
        GuardCase{"NewMwNegativeDevice", msg(WM_NEWMW, 0, -1), running(), nullptr},
        GuardCase{"NewMwNoDevices", msg(WM_NEWMW, 0, 0), running(0), nullptr},
        GuardCase{"NewMwWhileClosing", msg(WM_NEWMW, 0, 0), closing(), nullptr},
        GuardCase{"NewMwWhileRebuilding", msg(WM_NEWMW, 0, 0), rebuilding(), nullptr},
        GuardCase{"NewMwOfEarlierDeviceSet", msg(WM_NEWMW, 0, 1, "", 6), running(), nullptr},
        GuardCase{"NewMwOfCurrentDeviceSet", msg(WM_NEWMW, 0, 1, "", 7), running(), "Msg_NewMw"},
        GuardCase{"Reserved0401Ignored", msg(WM_RESERVED_0401, 9, 9), running(), nullptr},
        GuardCase{"UnknownNumberIgnored", msg(0x0999, 0, 0), running(), nullptr},
        GuardCase{"GeneralError", msg(WM_ERRORMSG, 100, -1), running(), "Msg_ErrorMsg"},
        GuardCase{"GeneralErrorWithoutDevices", msg(WM_ERRORMSG, 100, -1), running(0), "Msg_ErrorMsg"},
        GuardCase{"ErrorOfMissingDevice", msg(WM_ERRORMSG, 108, 3), running(), nullptr},
        GuardCase{"ErrorMinus2IsNoGeneralError", msg(WM_ERRORMSG, 100, -2), running(), nullptr},
        GuardCase{"ErrorAfterEndSession", msg(WM_ERRORMSG, 108, 0), closing(), nullptr},
        GuardCase{"LedStateWhileRebuilding", msg(WM_LEDSTATE, 3, 0), rebuilding(), "Msg_LedState"},
        GuardCase{"LedStateWhileClosing", msg(WM_LEDSTATE, 3, 0), closing(), nullptr},
        GuardCase{"LedStateOfMissingDevice", msg(WM_LEDSTATE, 3, 4), rebuilding(), nullptr},
        GuardCase{"AnforderTime", msg(WM_ANFORDERTIME, 0, 1), running(), "RefreshAnforderTime"},
        GuardCase{"TimerOnOff", msg(WM_TIMERONOFF, 1, 1), running(), "RefreshTimerOnOff"},
        GuardCase{"FunkSym", msg(WM_FUNKSYM, 2, 1), running(), "RefreshFunkSym"},
        GuardCase{"FunkConnected", msg(WM_FUNKCONNECTED, 2, 1), running(), "FunkConnected"},
        GuardCase{"RefreshId", msg(WM_REFRESHID, 1, 1), running(), "RefreshId"},
        GuardCase{"DeviceParams", msg(WM_DEVICEPARAMS, 0, 1), running(), "RefreshDeviceParams"},
        GuardCase{"StepBackLParamIsNoDevice", msg(WM_SCHRITTZURUECK, 0, 1), running(0), "Msg_SchrittZurueck"},
        GuardCase{"StepBackWhileRebuilding", msg(WM_SCHRITTZURUECK, 0, 1), rebuilding(), nullptr},
        GuardCase{"DeviceType", msg(WM_DEVICETYPE, 0, 0), running(), "RefreshDeviceType"},
        GuardCase{"StateMsg", msg(WM_STATEMSG, 0, 0), running(), "RefreshStateMsg"},
        GuardCase{"RefreshDest", msg(WM_REFRESHDEST, 0, 1, "", 7), running(), "RefreshLblDest"},
        GuardCase{"RefreshDestOfEarlierDeviceSet", msg(WM_REFRESHDEST, 0, 1, "", 6), running(), nullptr},
        GuardCase{"AntMessage", msg(WM_ANTMESSAGE, 3, 0), running(), "HandleAntMessage"},
        GuardCase{"Fm2Message", msg(WM_FM2MESSAGE, 9, 0), running(), "HandleFM2Message"},
        GuardCase{"BlueDat", msg(WM_BLUEDATMESSAGE, 9, 0), running(), "HandleBlueDatMessage"},
        GuardCase{"BlueDatEventZeroIgnored", msg(WM_BLUEDATMESSAGE, 0, 0), running(), nullptr},
        GuardCase{"BlueDatEventZeroLowByte", msg(WM_BLUEDATMESSAGE, 0x100, 0), running(), nullptr},
        GuardCase{"BlueDatZeroForMinus1", msg(WM_BLUEDATMESSAGE, 0, -1), running(), nullptr},
        GuardCase{"SteuteAddressIsNoDevice", msg(WM_STEUTEMESSAGE, 1, 0x123456), running(),
                  "HandleSteuteMessage"},
        GuardCase{"SteuteWhileClosing", msg(WM_STEUTEMESSAGE, 1, 0x123456), closing(), nullptr},
        GuardCase{"SteuteError", msg(WM_STEUTEERROR, 1, 0), running(0), "HandleSteuteError"},
        GuardCase{"WinKeyOwnRuleWhileClosing", msg(WM_WINKEY, 0x74, 0), closing(), "Msg_WinKey"},
        GuardCase{"WinKeyOwnRuleWhileRebuilding", msg(WM_WINKEY, 0x74, 0), rebuilding(), "Msg_WinKey"},
        GuardCase{"TrayIconWhileClosing", msg(WM_TRAYICON, 0, WM_LBUTTONDOWN), closing(), "TrayIcon"},
        GuardCase{"TrayRestoreWhileRebuilding", msg(WM_TRAYRESTORE, 0, 0), rebuilding(), "TrayRestore"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DispatcherTest, AHandlerFailureStaysInTheDispatcher) {
    // Runs once with each of the two handlers made to throw; the message number is chosen to reach
    // that handler.
    for (const char* failing : {"Msg_NewMw", "Msg_ErrorMsg"}) {
        RecordingHandlers handlers;
        handlers.throwIn = failing;
        WindowMessageDispatcher dispatcher(handlers, [] { return running(); });
        const std::uint32_t number = std::string(failing) == "Msg_NewMw" ? WM_NEWMW : WM_ERRORMSG;
        // lParam 0 is device 0 of running()'s three, so the message passes the guards and reaches
        // the throwing handler.
        EXPECT_NO_THROW(dispatcher.dispatch(msg(number, 1, 0)));
        // the next message is handled as usual
        EXPECT_TRUE(dispatcher.dispatch(msg(WM_LEDSTATE, 2, 0)));
        // Two calls are expected: the one that threw is recorded as well as the LED state one.
        EXPECT_EQ(handlers.calls.size(), 2u);
    }
}

// ---- posting across threads -------------------------------------------

// Stands for the main window: dispatches the posted messages it receives.
class Receiver final : public QObject {
  public:
    // Device count from the test, generation 0, neither flag set.
    explicit Receiver(MainWindowHandlers& handlers, int devices)
        : dispatcher_(handlers, [devices] { return running(devices, 0); }) {}
    bool event(QEvent* e) override {
        // Other event types go to QObject's own handling; a WindowMessageEvent is dispatched and
        // reported handled whatever dispatch returns.
        if (e->type() != WindowMessageEvent::eventType()) return QObject::event(e);
        dispatcher_.dispatch(static_cast<WindowMessageEvent*>(e)->message());
        return true;
    }

  private:
    // Dispatches every posted message on the thread that delivers the event.
    WindowMessageDispatcher dispatcher_;
};

TEST(QtMessagePosterTest, MessagesFromWorkersArriveOnTheGuiThreadInPostingOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    RecordingHandlers handlers;
    // Four devices, so each thread index 0..3 sent as lParam is a valid NewMw device.
    Receiver receiver(handlers, kThreads);
    QtMessagePoster poster(&receiver);
    QtMainLoop loop;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&poster, t] {
            // wParam carries the per-thread sequence number i and lParam the thread index, so
            // order can be checked per thread below.
            for (int i = 0; i < kPerThread; ++i) poster.post(WM_NEWMW, i, t, "value " + std::to_string(i));
        });
    // Joining first makes the final post come after every worker post.
    for (auto& w : workers) w.join();
    // A message posted after all workers' is handled after all of theirs.
    poster.post(WM_STEUTEERROR, 1, 0);

    // 2001 calls: 4 × 500 NewMw messages plus the closing Steute error.
    ASSERT_TRUE(loop.pumpUntil([&] { return handlers.calls.size() == kThreads * kPerThread + 1; }, 20s));
    std::vector<int> next(kThreads, 0);
    // All calls but the last. next[t] is the sequence number expected next from thread t, so
    // thread 2's calls must carry wParam 0, 1, 2, ... in turn, while calls of different threads
    // may interleave.
    for (std::size_t k = 0; k + 1 < handlers.calls.size(); ++k) {
        const auto& c = handlers.calls[k];
        ASSERT_EQ(c.handler, "Msg_NewMw");
        EXPECT_TRUE(c.onGuiThread);
        const int t = c.message.lParam;
        EXPECT_EQ(c.message.wParam, next[static_cast<std::size_t>(t)]) << "thread " << t;
        EXPECT_EQ(c.message.payload, "value " + std::to_string(c.message.wParam));
        ++next[static_cast<std::size_t>(t)];
    }
    EXPECT_EQ(handlers.calls.back().handler, "HandleSteuteError");
}

TEST(QtMessagePosterTest, NothingIsPostedAfterDetach) {
    RecordingHandlers handlers;
    auto receiver = std::make_unique<Receiver>(handlers, 1);
    QtMessagePoster poster(receiver.get());
    QtMainLoop loop;
    // Atomic because the worker reads it while the main thread sets it.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) poster.post(WM_NEWMW, 0, 0);
    });
    // The worker's posts reach the receiver until the detach; on a loaded
    // machine the worker may take a while to run at all.
    ASSERT_TRUE(loop.pumpUntil([&] { return !handlers.calls.empty(); }, 10s));
    poster.detach();
    // The receiver may go while the worker still posts.
    receiver.reset();
    // Pumps with the receiver gone and the worker still posting; any post that got past the detach
    // would be delivered in this window.
    loop.pumpFor(20ms);
    stop = true;
    worker.join();
    // A last zero-length pump after the worker has ended, covering posts made just before stop.
    loop.pumpFor(0ms);
    // This only confirms that posts arrived before the detach; getting through the pumps above is
    // what covers the posts after it.
    EXPECT_FALSE(handlers.calls.empty());
}

}  // namespace
}  // namespace quorix
