#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "tests/foundation/WaitUntil.h"
#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Collects the rows and errors the acquisition thread delivers.
struct Collector {
    std::size_t columns = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<double>> rows;
    std::vector<std::pair<int, std::string>> errors;
    ProbeLibrary* unregisterFrom = nullptr;  // unregister inside the first callback
    int unregisterResult = 1;
    // Holds the next callback (after its unregister) until the test releases
    // it, so that the acquisition thread is seen still running; `whenReleased`
    // then runs on that thread.
    bool hold = false;
    bool holding = false;
    bool released = false;
    std::function<void()> whenReleased;

    static void onData(const double* values, void* user) {
        auto* self = static_cast<Collector*>(user);
        if (self->unregisterFrom != nullptr) {
            self->unregisterResult = self->unregisterFrom->unregisterDataCallback();
            self->unregisterFrom = nullptr;
        }
        std::function<void()> then;
        {
            std::unique_lock lock(self->mutex);
            if (self->hold) {
                self->hold = false;
                self->holding = true;
                self->changed.notify_all();
                // Released by the test, or by its tear-down when it failed.
                self->changed.wait(lock, [&] { return self->released; });
                self->holding = false;
                then = std::move(self->whenReleased);
            }
        }
        if (then) then();
        std::lock_guard lock(self->mutex);
        self->rows.emplace_back(values, values + self->columns);
        self->changed.notify_all();
    }

    bool waitRows(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return rows.size() >= n; });
    }
    bool waitErrors(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return errors.size() >= n; });
    }
    bool waitHolding() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return holding; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::size_t rowCount() {
        std::lock_guard lock(mutex);
        return rows.size();
    }
};

// The error callback carries no user value: it reports to the test running now.
Collector* errorSink = nullptr;
void onError(std::int32_t code, const char* text) {
    std::lock_guard lock(errorSink->mutex);
    errorSink->errors.emplace_back(code, text);
    errorSink->changed.notify_all();
}

class ProbeStreamingTest : public ProbeLibraryTest {
  protected:
    void SetUp() override { errorSink = &collector; }
    void TearDown() override {
        collector.release();
        library().unregisterDataCallback();
        library().unregisterErrorCallback();
        ProbeLibraryTest::TearDown();
        errorSink = nullptr;
    }

    // Opens n probes on controller 1 in simulation mode 1 (values are the
    // counts); afterwards they send only what the test queues.
    std::vector<qzvHandle> openProbes(int n, bool freeRunning = false) {
        for (int i = 0; i < n; ++i)
            probes.push_back(plugProbe(std::to_string(i + 1), 1, {static_cast<std::uint8_t>(i + 1)}));
        EXPECT_EQ(initialize(), n);
        std::vector<qzvHandle> handles;
        for (int i = 0; i < n; ++i) {
            records.push_back(openProbe(i, QZV_FLAG_SIMULATION_1));
            handles.push_back(qzvRecordHandle(records.back().data()));
        }
        for (auto& p : probes) p->setFreeRunning(freeRunning);
        collector.columns = static_cast<std::size_t>(n);
        return handles;
    }

    int start(const std::vector<qzvHandle>& handles) {
        return library().registerDataCallback(&Collector::onData, static_cast<std::int32_t>(handles.size()),
                                              handles.data(), &collector);
    }

    // Waits until the ring shows value as the newest sample of probe h.
    bool waitNewest(qzvHandle h, double value) {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        std::array<double, 2> v{};
        while (std::chrono::steady_clock::now() < deadline) {
            if (library().pollData(1, &h, v.data()) == QZV_OK && v[1] == value) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::vector<std::shared_ptr<SimProbe>> probes;
    std::vector<Record> records;
    Collector collector;
};

const auto kDropped = SimProbe::packet({{2000, 0}});  // the first packet after a start is dropped

TEST_F(ProbeStreamingTest, RowCompletesWhenTheLastProbeDelivers) {
    auto h = openProbes(2);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{16, 160}, {17, 170}}));
    probes[1]->queuePacket(kDropped);
    probes[1]->queuePacket(SimProbe::packet({{16, 161}}));
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(1));
    ASSERT_TRUE(waitNewest(h[0], 170));
    {
        std::lock_guard lock(collector.mutex);
        ASSERT_EQ(collector.rows.size(), 1u);  // row 17 waits for the second probe
        EXPECT_EQ(collector.rows[0], (std::vector<double>{160, 161}));
    }
    probes[1]->queuePacket(SimProbe::packet({{17, 171}}));
    ASSERT_TRUE(collector.waitRows(2));
    std::lock_guard lock(collector.mutex);
    EXPECT_EQ(collector.rows[1], (std::vector<double>{170, 171}));
    EXPECT_TRUE(collector.errors.empty());
}

TEST_F(ProbeStreamingTest, RowsLineUpWhateverThePacketSizes) {
    auto h = openProbes(2);
    constexpr unsigned kSamples = 300;  // wraps past nothing, crosses many packets
    probes[0]->queuePacket(kDropped);
    probes[1]->queuePacket(kDropped);
    for (unsigned first = 0; first < kSamples; first += 4) {
        std::vector<std::uint8_t> packet;
        for (unsigned s = first; s < std::min(first + 4, kSamples); ++s) {
            auto one = SimProbe::packet({{s, 1000 + s}});
            packet.insert(packet.end(), one.begin(), one.end());
        }
        probes[0]->queuePacket(packet);
    }
    for (unsigned first = 0; first < kSamples; first += 7) {
        std::vector<std::uint8_t> packet;
        for (unsigned s = first; s < std::min(first + 7, kSamples); ++s) {
            auto one = SimProbe::packet({{s, 5000 + s}});
            packet.insert(packet.end(), one.begin(), one.end());
        }
        probes[1]->queuePacket(packet);
    }
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(kSamples));
    std::lock_guard lock(collector.mutex);
    ASSERT_EQ(collector.rows.size(), kSamples);
    for (unsigned s = 0; s < kSamples; ++s)
        ASSERT_EQ(collector.rows[s], (std::vector<double>{1000.0 + s, 5000.0 + s})) << s;
}

TEST_F(ProbeStreamingTest, SequenceGapIsReported) {
    auto h = openProbes(1);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    EXPECT_EQ(library().registerErrorCallback(&onError), QZV_ERR_ALREADY_REGISTERED);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{100, 1}, {102, 2}, {103, 3}}));
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(3));
    ASSERT_TRUE(collector.waitErrors(1));
    std::lock_guard lock(collector.mutex);
    ASSERT_EQ(collector.errors.size(), 1u);
    EXPECT_EQ(collector.errors[0].first, QZV_ERR_SEQUENCE);
    EXPECT_EQ(collector.errors[0].second, "Sequence no. error 1 (0065 != 0066)");
    EXPECT_EQ(library().sequenceErrors(), 1u);
}

TEST_F(ProbeStreamingTest, AnUnpluggedProbeIsReportedOnceAndItsReadsArePaced) {
    auto h = openProbes(1, true);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(2));
    probes[0]->unplug();
    ASSERT_TRUE(collector.waitErrors(1)) << "the failing reads reach the error callback";
    // The loop goes on trying (the probe may come back) without spinning:
    // one try per pause, not thousands.
    ASSERT_TRUE(test::WaitUntil([&] { return probes[0]->failedSubmits().size() >= 4; }));
    const auto tries = probes[0]->failedSubmits();
    for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_GE(tries[i] - tries[i - 1], 90ms) << "try " << i;
    EXPECT_EQ(library().unregisterDataCallback(), QZV_OK);
    std::lock_guard lock(collector.mutex);
    ASSERT_EQ(collector.errors.size(), 1u) << "said once while the probe stays away";
    EXPECT_EQ(collector.errors[0].first, QZV_ERR_TRANSFER);
    EXPECT_NE(collector.errors[0].second.find("Probe 1"), std::string::npos) << collector.errors[0].second;
}

TEST_F(ProbeStreamingTest, SequenceNumbersWrapWithoutError) {
    auto h = openProbes(1);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{2046, 1}, {2047, 2}, {0, 3}, {1, 4}}));
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(4));
    EXPECT_EQ(library().sequenceErrors(), 0u);
}

TEST_F(ProbeStreamingTest, RegistrationArguments) {
    auto h = openProbes(2);
    auto other = std::make_shared<SimProbe>("9");
    other->setFreeRunning(true);
    qzvHandle none = 0;
    qzvHandle stale = h[1] + 1000;
    struct Case {
        const char* name;
        qzvDataCallback callback;
        std::vector<qzvHandle> handles;
        int count;
        int expected;
    } cases[] = {
        {"no callback", nullptr, h, 2, QZV_ERR_INVALID_ARGUMENT},
        {"no probes", &Collector::onData, {}, 0, QZV_ERR_INVALID_ARGUMENT},
        {"too many", &Collector::onData, h, 257, QZV_ERR_INVALID_ARGUMENT},
        {"blank first", &Collector::onData, {none, h[0]}, 2, QZV_ERR_INVALID_ARGUMENT},
        {"not a probe", &Collector::onData, {h[0], stale}, 2, QZV_ERR_NOT_A_PROBE},
    };
    for (const auto& c : cases) {
        const qzvHandle* data = c.handles.empty() ? h.data() : c.handles.data();
        EXPECT_EQ(library().registerDataCallback(c.callback, c.count, data, &collector), c.expected)
            << c.name;
    }
    EXPECT_EQ(library().registerDataCallback(&Collector::onData, 1, nullptr, &collector),
              QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(library().unregisterDataCallback(), QZV_OK);  // nothing registered
    ASSERT_EQ(start(h), QZV_OK);
    EXPECT_EQ(start(h), QZV_ERR_ALREADY_REGISTERED);
}

TEST_F(ProbeStreamingTest, ProbesOnDifferentControllersAreRefused) {
    plugProbe("1", 1, {1});
    plugProbe("2", 2, {1});
    ASSERT_EQ(initialize(), 2);
    Record a = openProbe(0);
    Record b = openProbe(1);
    std::vector<qzvHandle> h = {qzvRecordHandle(a.data()), qzvRecordHandle(b.data())};
    collector.columns = 2;
    EXPECT_EQ(start(h), QZV_ERR_MIXED_CONTROLLERS);
}

TEST_F(ProbeStreamingTest, UnregisterStopsTheProbesAndPollingWorksAgain) {
    auto h = openProbes(2, true);
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(10));
    std::array<double, 4> ring{};
    EXPECT_EQ(library().pollData(2, h.data(), ring.data()), QZV_OK);  // from the ring
    ASSERT_EQ(library().unregisterDataCallback(), QZV_OK);
    EXPECT_FALSE(probes[0]->measuring());
    EXPECT_FALSE(probes[1]->measuring());
    std::size_t rows = 0;
    {
        std::lock_guard lock(collector.mutex);
        rows = collector.rows.size();
    }
    std::array<double, 4> values{};
    EXPECT_EQ(library().pollData(2, h.data(), values.data()), QZV_OK);  // started again by the poll
    EXPECT_TRUE(probes[0]->measuring());
    std::lock_guard lock(collector.mutex);
    EXPECT_EQ(collector.rows.size(), rows);  // no callback after unregistering
}

TEST_F(ProbeStreamingTest, CallbackThatUnregistersDoesNotDeadlock) {
    auto h = openProbes(1, true);
    collector.unregisterFrom = &library();
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(1));
    // The thread winds down by itself; a new registration waits for it.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    int rc = QZV_ERR_ALREADY_REGISTERED;
    while (rc != QZV_OK && std::chrono::steady_clock::now() < deadline) {
        rc = start(h);
        if (rc != QZV_OK) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(rc, QZV_OK);
    EXPECT_EQ(collector.unregisterResult, QZV_OK);
    EXPECT_EQ(library().unregisterDataCallback(), QZV_OK);
}

TEST_F(ProbeStreamingTest, UnregisterUnderLoad) {
    auto h = openProbes(3, true);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    std::atomic<bool> polling{true};
    std::thread poller([&] {
        std::array<double, 6> values{};
        while (polling.load()) library().pollData(3, h.data(), values.data());
    });
    for (int round = 0; round < 5; ++round) {
        std::size_t before = 0;
        {
            std::lock_guard lock(collector.mutex);
            before = collector.rows.size();
        }
        ASSERT_EQ(start(h), QZV_OK);
        ASSERT_TRUE(collector.waitRows(before + 50));
        ASSERT_EQ(library().unregisterDataCallback(), QZV_OK);
    }
    polling = false;
    poller.join();
}

// A row needs every probe of the set, so closing one would stop the whole
// stream: the close is refused until the set is unregistered, the stream
// goes on, and the asynchronous reads stay with the acquisition thread.
TEST_F(ProbeStreamingTest, ClosingAProbeOfARunningSetIsRefused) {
    auto h = openProbes(2, true);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(10));
    EXPECT_EQ(library().close(records[1].data()), QZV_ERR_FAILED);
    EXPECT_EQ(qzvRecordHandle(records[1].data()), h[1]) << "the record still names the open probe";
    EXPECT_EQ(library().openProbes(), 2);
    ASSERT_TRUE(collector.waitRows(collector.rowCount() + 50)) << "the stream went on";
    ASSERT_EQ(library().unregisterDataCallback(), QZV_OK);
    EXPECT_EQ(library().close(records[1].data()), QZV_OK);
    EXPECT_EQ(library().close(records[0].data()), QZV_OK);
    EXPECT_EQ(library().openProbes(), 0);
    std::lock_guard lock(collector.mutex);
    EXPECT_TRUE(collector.errors.empty());
    for (const auto& p : probes) EXPECT_EQ(p->asyncOverlaps(), 0);
}

// A set unregistered from its own data callback still has its thread
// running until the callback returns; a close from another thread meanwhile
// waits for it rather than cancelling the read the thread still uses and
// stopping the probe under it.
TEST_F(ProbeStreamingTest, ACloseAfterAnUnregisterFromTheCallbackWaitsForTheThread) {
    auto h = openProbes(1, true);
    collector.unregisterFrom = &library();
    collector.hold = true;
    std::atomic<bool> closed{false};
    bool closedWhileHeld = false;
    collector.whenReleased = [&] { closedWhileHeld = closed.load(); };
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitHolding());
    auto close = std::async(std::launch::async, [&] {
        const int rc = library().close(records[0].data());
        closed = true;
        return rc;
    });
    // Time for a close that does not wait to get through; one that waits
    // stays in it until the callback is released.
    std::this_thread::sleep_for(500ms);
    collector.release();
    EXPECT_EQ(close.get(), QZV_OK);
    EXPECT_FALSE(closedWhileHeld) << "the close returned while the set's thread still ran";
    EXPECT_EQ(collector.unregisterResult, QZV_OK);
    EXPECT_EQ(probes[0]->asyncOverlaps(), 0);
    EXPECT_FALSE(probes[0]->measuring());
}

// Two closes of one open probe at once: one closes it, the other finds it no
// longer open, and the probe is counted out once, so the writes that need
// exactly one open probe still see the other one.
TEST_F(ProbeStreamingTest, TwoClosesOfOneProbeAtOnceCountItOutOnce) {
    auto h = openProbes(2, true);
    // Both closes wait for the thread of a set that is still ending, so they
    // go on together once it has ended.
    collector.columns = 1;
    collector.unregisterFrom = &library();
    collector.hold = true;
    ASSERT_EQ(library().registerDataCallback(&Collector::onData, 1, h.data(), &collector), QZV_OK);
    ASSERT_TRUE(collector.waitHolding());
    Record first = records[0];
    Record second = records[0];
    auto a = std::async(std::launch::async, [&] { return library().close(first.data()); });
    auto b = std::async(std::launch::async, [&] { return library().close(second.data()); });
    std::this_thread::sleep_for(300ms);  // both closes in their wait
    collector.release();
    std::vector<int> results{a.get(), b.get()};
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{QZV_ERR_NOT_OPEN, QZV_OK}));
    EXPECT_EQ(library().openProbes(), 1);
    const std::string text = probeConfigText("2");
    EXPECT_EQ(library().setConfigData(h[1], text.c_str(), static_cast<std::int32_t>(text.size()), "cfg"),
              QZV_OK)
        << "the one probe left open may be written";
}

// A set that was unregistered but whose thread is still ending (its callback
// runs on) holds its probes' reads until that thread has ended. A new set of
// the same probes waits for it; started meanwhile, it would be stopped and
// silenced by the ending thread, or share the probe's read with it.
class ProbeStreamingEndingSetTest : public ProbeStreamingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProbeStreamingEndingSetTest, ANewSetWaitsUntilTheThreadOfTheEndingSetHasEnded) {
    const bool fromCallback = GetParam();
    auto h = openProbes(1, true);
    ASSERT_EQ(library().registerErrorCallback(&onError), QZV_OK);
    if (fromCallback) collector.unregisterFrom = &library();
    collector.hold = true;
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitHolding());
    // Unregistered from another thread, the unregister waits for the held
    // callback; the new registration is tried until that set is gone.
    std::future<int> unregistered;
    if (!fromCallback)
        unregistered = std::async(std::launch::async, [&] { return library().unregisterDataCallback(); });
    std::atomic<bool> registered{false};
    bool registeredWhileHeld = false;
    collector.whenReleased = [&] { registeredWhileHeld = registered.load(); };
    auto registering = std::async(std::launch::async, [&] {
        int rc = QZV_ERR_ALREADY_REGISTERED;
        for (auto until = std::chrono::steady_clock::now() + 20s;
             rc == QZV_ERR_ALREADY_REGISTERED && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(1ms))
            rc = start(h);
        registered = true;
        return rc;
    });
    std::this_thread::sleep_for(500ms);  // time for a registration that does not wait
    const std::size_t before = collector.rowCount();
    collector.release();
    ASSERT_EQ(registering.get(), QZV_OK);
    if (!fromCallback) {
        EXPECT_EQ(unregistered.get(), QZV_OK);
    }
    EXPECT_FALSE(registeredWhileHeld) << "a new set started while the old set's thread still ran";
    EXPECT_TRUE(collector.waitRows(before + 20)) << "the new set delivers";
    EXPECT_TRUE(probes[0]->measuring());
    EXPECT_EQ(library().unregisterDataCallback(), QZV_OK);
    EXPECT_EQ(probes[0]->asyncOverlaps(), 0);
    std::lock_guard lock(collector.mutex);
    EXPECT_TRUE(collector.errors.empty()) << collector.errors.front().second;
}

INSTANTIATE_TEST_SUITE_P(UnregisteredFrom, ProbeStreamingEndingSetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ItsCallback" : "AnotherThread"; });

// A callback may not free the library nor wait for it: a free from another
// thread holds the library while it waits for the set's thread to end. The
// free must end all the same, so a callback's own free is refused and its
// initialise finds the library initialised.
enum class CallbackCall { kFree, kInitialize };
void PrintTo(CallbackCall call, std::ostream* out) {
    *out << (call == CallbackCall::kFree ? "free" : "initialize");
}

class ProbeStreamingFreeTest : public ProbeStreamingTest,
                               public ::testing::WithParamInterface<CallbackCall> {};

TEST_P(ProbeStreamingFreeTest, AFreeWhileASetStreamsEndsWhenTheCallbackCallsTheLibrary) {
    const CallbackCall call = GetParam();
    auto h = openProbes(1, true);
    collector.hold = true;
    std::atomic<int> callbackResult{1};
    std::int32_t count = -1;
    collector.whenReleased = [&] {
        callbackResult = call == CallbackCall::kFree ? library().free() : library().initialize(&count);
    };
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitHolding());
    auto freed = std::async(std::launch::async, [&] { return library().free(); });
    std::this_thread::sleep_for(300ms);  // the free waits for the set's thread now
    collector.release();
    // A generous bound: on a quiet machine the free ends within a read or two.
    if (freed.wait_for(60s) != std::future_status::ready) {
        // Deadlocked: the threads stay blocked in the library, which is
        // left alone so that the remaining tests still run.
        abandonLibrary();
        new auto(std::move(freed));  // its destructor would wait forever
        FAIL() << "the free did not end within 60 s: it deadlocks with a callback that calls "
               << (call == CallbackCall::kFree ? "free" : "initialize");
    }
    EXPECT_EQ(freed.get(), QZV_OK);
    if (call == CallbackCall::kFree) {
        EXPECT_EQ(callbackResult.load(), QZV_ERR_FAILED) << "a callback cannot free the library";
    } else {
        EXPECT_EQ(callbackResult.load(), QZV_OK);
        EXPECT_EQ(count, -1) << "the count of a later initialise is left alone";
    }
    EXPECT_FALSE(probes[0]->measuring());
    EXPECT_EQ(library().openProbes(), 0);
}

INSTANTIATE_TEST_SUITE_P(CallbackCalls, ProbeStreamingFreeTest,
                         ::testing::Values(CallbackCall::kFree, CallbackCall::kInitialize),
                         [](const auto& info) {
                             return info.param == CallbackCall::kFree ? "Free" : "Initialize";
                         });

// Once unregistering the error callback has returned, the caller may free
// what the callback uses: a call of it still in flight is waited for. The
// error callback carries no user value, so its state is the running test's.
struct ErrorCallState {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool unregisterCalling = false;
    bool unregisterReturned = false;
    bool returnedWhileInside = false;
    bool done = false;
    ProbeLibrary* unregistering = nullptr;
    std::atomic<int> selfUnregisterResult{1};
};
ErrorCallState* errorCalls = nullptr;

void onErrorSlowly(std::int32_t, const char*) {
    ErrorCallState& s = *errorCalls;
    std::unique_lock lock(s.mutex);
    if (s.inside) return;  // only the first call waits
    s.inside = true;
    s.changed.notify_all();
    s.changed.wait_for(lock, 20s, [&] { return s.unregisterCalling; });
    // Whatever the callback uses must stay valid while it runs: the
    // unregister must not return before this call does.
    s.returnedWhileInside = s.changed.wait_for(lock, 500ms, [&] { return s.unregisterReturned; });
    s.done = true;
    s.changed.notify_all();
}

void onErrorUnregistering(std::int32_t, const char*) {
    ErrorCallState& s = *errorCalls;
    if (s.unregistering != nullptr) s.selfUnregisterResult = s.unregistering->unregisterErrorCallback();
    s.unregistering = nullptr;
}

class ProbeErrorCallbackTest : public ProbeStreamingTest {
  protected:
    void SetUp() override {
        ProbeStreamingTest::SetUp();
        errorCalls = &state;
    }
    void TearDown() override {
        ProbeStreamingTest::TearDown();  // no callback runs after this
        errorCalls = nullptr;
    }
    ErrorCallState state;
};

TEST_F(ProbeErrorCallbackTest, UnregisteringTheErrorCallbackWaitsForACallInFlight) {
    auto h = openProbes(1);
    ASSERT_EQ(library().registerErrorCallback(&onErrorSlowly), QZV_OK);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{100, 1}, {102, 2}}));  // a gap: one error call
    ASSERT_EQ(start(h), QZV_OK);
    {
        std::unique_lock lock(state.mutex);
        ASSERT_TRUE(state.changed.wait_for(lock, 20s, [&] { return state.inside; }));
        state.unregisterCalling = true;
        state.changed.notify_all();
    }
    EXPECT_EQ(library().unregisterErrorCallback(), QZV_OK);
    {
        std::lock_guard lock(state.mutex);
        state.unregisterReturned = true;
        state.changed.notify_all();
    }
    std::unique_lock lock(state.mutex);
    ASSERT_TRUE(state.changed.wait_for(lock, 20s, [&] { return state.done; }));
    EXPECT_FALSE(state.returnedWhileInside) << "the unregister returned while the old callback still ran";
    lock.unlock();
    EXPECT_EQ(library().registerErrorCallback(&onError), QZV_OK) << "a new one may be registered";
}

// A callback that unregisters itself cannot wait for its own call.
TEST_F(ProbeErrorCallbackTest, AnErrorCallbackMayUnregisterItself) {
    auto h = openProbes(1);
    state.unregistering = &library();
    ASSERT_EQ(library().registerErrorCallback(&onErrorUnregistering), QZV_OK);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{100, 1}, {102, 2}, {104, 3}}));
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(test::WaitUntil([&] { return state.selfUnregisterResult.load() != 1; }));
    EXPECT_EQ(state.selfUnregisterResult.load(), QZV_OK);
    EXPECT_EQ(library().registerErrorCallback(&onError), QZV_OK);
}

}  // namespace
}  // namespace quorix
