#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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

    static void onData(const double* values, void* user) {
        auto* self = static_cast<Collector*>(user);
        if (self->unregisterFrom != nullptr) {
            self->unregisterResult = self->unregisterFrom->unregisterDataCallback();
            self->unregisterFrom = nullptr;
        }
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
    for (std::size_t i = 1; i < tries.size(); ++i)
        EXPECT_GE(tries[i] - tries[i - 1], 90ms) << "try " << i;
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

std::size_t rowCount(Collector& collector) {
    std::lock_guard lock(collector.mutex);
    return collector.rows.size();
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
    ASSERT_TRUE(collector.waitRows(rowCount(collector) + 50)) << "the stream went on";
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
// waits for it rather than cancelling the read the thread still uses.
TEST_F(ProbeStreamingTest, ACloseAfterAnUnregisterFromTheCallbackWaitsForTheThread) {
    auto h = openProbes(1, true);
    collector.unregisterFrom = &library();
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(collector.waitRows(1));
    EXPECT_EQ(library().close(records[0].data()), QZV_OK);
    EXPECT_EQ(collector.unregisterResult, QZV_OK);
    EXPECT_EQ(probes[0]->asyncOverlaps(), 0);
    EXPECT_FALSE(probes[0]->measuring());
}

// Once unregistering the error callback has returned, the caller may free
// what the callback uses: a call of it still in flight is waited for.
std::mutex errorCallMutex;
std::condition_variable errorCallChanged;
bool errorCallInside = false;
bool unregisterCalling = false;
bool unregisterReturned = false;
bool returnedWhileInside = false;
bool errorCallDone = false;

void onErrorSlowly(std::int32_t, const char*) {
    std::unique_lock lock(errorCallMutex);
    if (errorCallInside) return;  // only the first call waits
    errorCallInside = true;
    errorCallChanged.notify_all();
    errorCallChanged.wait_for(lock, 20s, [] { return unregisterCalling; });
    // Whatever the callback uses must stay valid while it runs: the
    // unregister must not return before this call does.
    returnedWhileInside = errorCallChanged.wait_for(lock, 500ms, [] { return unregisterReturned; });
    errorCallDone = true;
    errorCallChanged.notify_all();
}

ProbeLibrary* unregisteringLibrary = nullptr;
std::atomic<int> selfUnregisterResult{1};

void onErrorUnregistering(std::int32_t, const char*) {
    if (unregisteringLibrary != nullptr) selfUnregisterResult = unregisteringLibrary->unregisterErrorCallback();
    unregisteringLibrary = nullptr;
}

TEST_F(ProbeStreamingTest, UnregisteringTheErrorCallbackWaitsForACallInFlight) {
    auto h = openProbes(1);
    ASSERT_EQ(library().registerErrorCallback(&onErrorSlowly), QZV_OK);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{100, 1}, {102, 2}}));  // a gap: one error call
    ASSERT_EQ(start(h), QZV_OK);
    {
        std::unique_lock lock(errorCallMutex);
        ASSERT_TRUE(errorCallChanged.wait_for(lock, 20s, [] { return errorCallInside; }));
        unregisterCalling = true;
        errorCallChanged.notify_all();
    }
    EXPECT_EQ(library().unregisterErrorCallback(), QZV_OK);
    {
        std::lock_guard lock(errorCallMutex);
        unregisterReturned = true;
        errorCallChanged.notify_all();
    }
    std::unique_lock lock(errorCallMutex);
    ASSERT_TRUE(errorCallChanged.wait_for(lock, 20s, [] { return errorCallDone; }));
    EXPECT_FALSE(returnedWhileInside) << "the unregister returned while the old callback still ran";
    lock.unlock();
    EXPECT_EQ(library().registerErrorCallback(&onError), QZV_OK) << "a new one may be registered";
}

// A callback that unregisters itself cannot wait for its own call.
TEST_F(ProbeStreamingTest, AnErrorCallbackMayUnregisterItself) {
    auto h = openProbes(1);
    unregisteringLibrary = &library();
    ASSERT_EQ(library().registerErrorCallback(&onErrorUnregistering), QZV_OK);
    probes[0]->queuePacket(kDropped);
    probes[0]->queuePacket(SimProbe::packet({{100, 1}, {102, 2}, {104, 3}}));
    ASSERT_EQ(start(h), QZV_OK);
    ASSERT_TRUE(test::WaitUntil([&] { return selfUnregisterResult.load() != 1; }));
    EXPECT_EQ(selfUnregisterResult.load(), QZV_OK);
    EXPECT_EQ(library().registerErrorCallback(&onError), QZV_OK);
}

}  // namespace
}  // namespace quorix
