/*
 * Checks the answer queue that devices fill and the main thread empties. Oldest reads the front
 * answer without removing it, and RemoveOldest drops it. Add takes one text and a flag: false
 * stores kAntwortMoreParts and true stores kAntwortLastPart. AddParts queues a whole answer as one
 * run of parts, with only the last part marked. The second test has three threads queue three-part
 * answers while this thread drains, then checks that each drained group of three belongs to one
 * answer and is in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/device/AnswerQueue.h"

namespace quorix::test {
namespace {

TEST(AnswerQueue, OldestFirstWithPartFlags) {
    tAnswerQueue q;
    // On an empty queue, Oldest gives no value and RemoveOldest returns false instead of failing.
    EXPECT_FALSE(q.Oldest().has_value());
    EXPECT_FALSE(q.RemoveOldest());
    q.Add("12.5", false);
    q.Add("no data", true);
    EXPECT_EQ(q.Oldest(), (tAntwort{"12.5", kAntwortMoreParts}));
    EXPECT_EQ(q.Size(), 2u);  // reading does not remove
    EXPECT_TRUE(q.RemoveOldest());
    EXPECT_EQ(q.Oldest(), (tAntwort{"no data", kAntwortLastPart}));
    q.Clear();
    EXPECT_TRUE(q.Empty());
}

// Answers queued from several threads while the main thread drains: the
// parts of one answer stay together, in order, the last one marked.
TEST(AnswerQueue, PartsOfOneAnswerStayTogetherAcrossThreads) {
    tAnswerQueue q;
    constexpr int kThreads = 3;
    constexpr int kAnswers = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&q, t] {
            for (int a = 0; a < kAnswers; ++a) {
                const std::string id = std::to_string(t) + "/" + std::to_string(a) + ":";
                const std::vector<std::string> parts{id + "0", id + "1", id + "2"};
                q.AddParts(parts);
            }
        });
    }
    std::vector<tAntwort> drained;
    const auto drain = [&] {
        // Oldest and RemoveOldest are separate calls, but the drain is safe because only this
        // thread removes entries.
        while (auto a = q.Oldest()) {
            drained.push_back(*a);
            q.RemoveOldest();
        }
    };
    // Ends: the producers queue a fixed number of answers.
    while (drained.size() < kThreads * kAnswers * 3) {
        drain();
        std::this_thread::yield();
    }
    for (auto& p : producers) p.join();
    ASSERT_EQ(drained.size(), static_cast<std::size_t>(kThreads * kAnswers * 3));
    for (std::size_t i = 0; i < drained.size(); i += 3) {
        // The id is the text without its last digit: "2/17:0" gives "2/17:". The next two entries
        // must then carry the same id, so parts of two answers mixed together fail here.
        const std::string id = drained[i].Text.substr(0, drained[i].Text.size() - 1);
        EXPECT_EQ(drained[i], (tAntwort{id + "0", kAntwortMoreParts}));
        EXPECT_EQ(drained[i + 1], (tAntwort{id + "1", kAntwortMoreParts}));
        EXPECT_EQ(drained[i + 2], (tAntwort{id + "2", kAntwortLastPart}));
    }
}

}  // namespace
}  // namespace quorix::test
