/*
 * Checks tActionQueue, a ring of pending actions plus one priority slot that TakeNextAction serves
 * first. Each action carries a channel byte and a short payload. It also checks tChannelTable, a
 * fixed table of channel records built over a mutex the caller owns. The queue cases cover order,
 * refusal when full or paused, wrap-around, payload cut-off, the one-at-a-time TakeIfIdle path,
 * and several adder threads feeding one taker.
 */
#include "links/common/ActionQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "links/common/ChannelTable.h"

namespace quorix {
namespace {

// None serves twice: it is the result of a take on an empty queue, and it is the idle state that
// TakeIfIdle checks and SetAktAction can restore.
enum class Act : std::uint8_t { None, Pair, Config, Send };

TEST(ActionQueue, NinetyNineAddsAreTakenInOrder) {
    tActionQueue<Act> q;
    // Odd i queue Pair and even i queue Send, and the channel is the running index, so the take
    // loop below can check first-in, first-out order action by action.
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(q.AddNextAction(i % 2 ? Act::Pair : Act::Send, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(q.PendingActionCount(), 99);
    for (int i = 0; i < 99; ++i) {
        auto t = q.TakeNextAction();
        EXPECT_EQ(t.action, i % 2 ? Act::Pair : Act::Send);
        EXPECT_EQ(t.channel, i);
    }
    // Once every queued action has been taken, ActionReady reports true and a further take yields
    // None.
    EXPECT_TRUE(q.ActionReady());
    EXPECT_EQ(q.TakeNextAction().action, Act::None);
}

TEST(ActionQueue, AFullRingRefusesInsteadOfLosingWhatWaits) {
    tActionQueue<Act> q;
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(q.AddNextAction(Act::Send, static_cast<std::uint8_t>(i)));
    // Ninety-nine pending actions fill the ring, so the next add is refused and the queue is left
    // as it was. The assertions that follow show that one take makes room for exactly one more
    // add.
    EXPECT_FALSE(q.AddNextAction(Act::Pair, 200));
    EXPECT_EQ(q.PendingActionCount(), 99);
    EXPECT_EQ(q.TakeNextAction().channel, 0);
    EXPECT_TRUE(q.AddNextAction(Act::Pair, 200));
    for (int i = 1; i < 99; ++i) ASSERT_EQ(q.TakeNextAction().channel, i);
    EXPECT_EQ(q.TakeNextAction().action, Act::Pair);
    EXPECT_EQ(q.PendingActionCount(), 0);
}

// The priority slot holds a single action, so the second InsertNextAction overwrites Pair. Config
// then comes out before the ring's Send, and Pair is never seen.
TEST(ActionQueue, PriorityActionFirstAndASecondInsertReplacesTheFirst) {
    tActionQueue<Act> q;
    q.AddNextAction(Act::Send, 1);
    q.InsertNextAction(Act::Pair, 2);
    q.InsertNextAction(Act::Config, 3);
    auto t = q.TakeNextAction();
    EXPECT_EQ(t.action, Act::Config);
    EXPECT_EQ(t.channel, 3);
    EXPECT_EQ(q.TakeNextAction().action, Act::Send);
    EXPECT_EQ(q.TakeNextAction().action, Act::None);
}

TEST(ActionQueue, RingWrapsAtOneHundred) {
    tActionQueue<Act> q;
    // Each add is taken at once, so the ring never holds more than one action while its pointers
    // pass the end twice in 210 adds.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 70; ++i) {
            ASSERT_TRUE(q.AddNextAction(Act::Send, static_cast<std::uint8_t>(i)));
            ASSERT_EQ(q.TakeNextAction().channel, i);
        }
    // 210 adds: the write pointer went 1 -> 11 after wrapping twice.
    EXPECT_EQ(q.NextActionPtr(), 12);
    EXPECT_EQ(q.PendingActionCount(), 0);
}

TEST(ActionQueue, PauseRefusesAddsAndInserts) {
    tActionQueue<Act> q;
    // Pause is a plain public field, and while it is set both adds and inserts are refused without
    // queueing anything.
    q.Pause = true;
    EXPECT_FALSE(q.AddNextAction(Act::Send, 0));
    EXPECT_FALSE(q.InsertNextAction(Act::Send, 0));
    EXPECT_TRUE(q.IsNoAction());
}

TEST(ActionQueue, IsNoActionTracksTheLastWrittenSlotAndThePrioritySlot) {
    tActionQueue<Act> q;
    EXPECT_TRUE(q.IsNoAction());
    q.AddNextAction(Act::Send, 0);
    EXPECT_FALSE(q.IsNoAction());
    q.TakeNextAction();
    EXPECT_TRUE(q.IsNoAction());
    q.InsertNextAction(Act::Pair, 0);
    EXPECT_FALSE(q.IsNoAction());
}

TEST(ActionQueue, PayloadKeepsTheFirstTenBytes) {
    // The second template argument gives a payload of 20 bytes. Only the first ten bytes handed to
    // AddNextAction are kept, and the other ten come back as zero.
    tActionQueue<Act, 20> q;
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    q.AddNextAction(Act::Send, 4, bytes);
    auto t = q.TakeNextAction();
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(t.payload[i], i < 10 ? i + 1 : 0) << i;
}

TEST(ActionQueue, IdleTakeRunsOneActionAtATimeAndMayBeCancelled) {
    tActionQueue<Act> q;
    q.AddNextAction(Act::Pair, 1);
    q.AddNextAction(Act::Send, 2);
    EXPECT_EQ(q.TakeIfIdle().action, Act::Pair);
    // TakeIfIdle hands out nothing while the current action (AktAction) is anything but None, even
    // though Send is waiting.
    EXPECT_EQ(q.TakeIfIdle().action, Act::None);  // Pair still runs
    q.SetAktAction(Act::None);                     // cancelled from another thread
    EXPECT_EQ(q.TakeIfIdle().action, Act::Send);
    EXPECT_EQ(q.AktAction(), Act::Send);
}

TEST(ActionQueue, ConcurrentAddersAndOneTakerLoseNothing) {
    // Each adder numbers its actions in the payload; the taker must see every
    // number of every adder exactly once and, per adder, in order.
    tActionQueue<Act, 2> q;
    constexpr int kAdders = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> addersDone{0};
    std::vector<int> nextExpected(kAdders, 0);
    int taken = 0;
    int outOfOrder = 0;
    std::thread taker([&] {
        for (;;) {
            // Reading the done count before the take matters: if all adders had finished before
            // the take, an empty take means nothing can arrive any more. Read afterwards, an add
            // landing between the two reads could be left behind.
            const bool finished = addersDone.load() == kAdders;
            const auto t = q.TakeNextAction();
            if (t.action == Act::None) {
                if (finished) break;
                std::this_thread::yield();
                continue;
            }
            ++taken;
            // The action number comes back from two little-endian payload bytes, e.g. i = 300 is
            // sent as {44, 1} and rebuilt as 44 | 1 << 8 = 300.
            const int number = t.payload[0] | (t.payload[1] << 8);
            // The channel is checked before indexing nextExpected, so a corrupt channel byte
            // counts as an error rather than reading out of range.
            if (t.channel >= kAdders || number != nextExpected[t.channel]++) ++outOfOrder;
        }
    });
    auto adder = [&](std::uint8_t id) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::array<std::uint8_t, 2> number{static_cast<std::uint8_t>(i & 0xFF),
                                                     static_cast<std::uint8_t>(i >> 8)};
            // A full ring refuses; the caller tries again once the taker made room.
            while (!q.AddNextAction(Act::Send, id, number)) std::this_thread::yield();
        }
        addersDone.fetch_add(1);
    };
    std::vector<std::thread> adders;
    for (int a = 0; a < kAdders; ++a) adders.emplace_back(adder, static_cast<std::uint8_t>(a));
    for (auto& a : adders) a.join();
    taker.join();
    EXPECT_EQ(taken, kAdders * kPerThread);
    EXPECT_EQ(outOfOrder, 0);
    for (int a = 0; a < kAdders; ++a) EXPECT_EQ(nextExpected[static_cast<std::size_t>(a)], kPerThread) << a;
    EXPECT_EQ(q.PendingActionCount(), 0);
}

// Rec's defaults (Assigned true, index 0) differ from what the fresh table holds, so the first
// test shows that the table sets its own free state on every record.
struct Rec {
    bool Assigned = true;
    std::int32_t LstDeviceIndex = 0;
    int Extra = 7;
};

TEST(ChannelTable, StartsFreeAndFindsAssignedDevices) {
    std::mutex lock;
    tChannelTable<Rec, 8> table(lock);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_FALSE(table.get(i).Assigned);
        EXPECT_EQ(table.get(i).LstDeviceIndex, kChannelFree);
    }
    EXPECT_TRUE(table.SetChannelAssigned(3, true, 12));
    // Index 8 is one past the end of an 8-entry table, so the call is refused and device 13 stays
    // unknown.
    EXPECT_FALSE(table.SetChannelAssigned(8, true, 13));
    EXPECT_EQ(table.FindDevice(12), 3);
    EXPECT_EQ(table.FindDevice(13), -1);
    table.ClearAllAssigments();
    EXPECT_EQ(table.FindDevice(12), -1);
}

}  // namespace
}  // namespace quorix
