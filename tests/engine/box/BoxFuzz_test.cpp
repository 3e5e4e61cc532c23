/*
 * Drives the box's request parser and a live box with seeded pseudo-random input, and checks rules
 * that must hold for any input. The first test cleans each sample with BoxAppendInput and parses
 * it. It then checks channel ranges, checks that the rest is a suffix of the input, and checks
 * that the size of the rest matches the stop reason. The second test feeds blocks to a box on a
 * virtual port while a fake clock advances, then checks the pending input and every recorded
 * request. Seeds are fixed, so a failure repeats and the trace names the seed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/box/BoxProtocol.h"
#include "engine/box/BoxSet.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// Random bytes, biased towards the characters the box knows so that the
// walk gets deep into valid and nearly valid commands.
std::string randomInput(std::mt19937& rng, std::size_t maxLength) {
    // Digits, the command letters in both cases, an unknown letter and whitespace with line ends,
    // so the parser often meets valid commands and near misses such as lowercase "d3".
    static const std::string kAlphabet = "0123456789DEILOdeilox \r\n\t";
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    // On average one character in four is an arbitrary byte (pick gives 0); the other three come
    // from kAlphabet.
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<std::size_t> letter(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    // The length is uniform in [0, maxLength], so empty input is covered too; with maxLength 40 a
    // sample has up to 40 bytes.
    std::string text(length(rng), '\0');
    for (char& c : text) c = pick(rng) == 0 ? static_cast<char>(byte(rng)) : kAlphabet[letter(rng)];
    return text;
}

TEST(BoxFuzz, TheParserStaysConsistentOnRandomInput) {
    // Each seed builds its own generator, so seed n always yields the same sample and the trace
    // below names it.
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        std::mt19937 rng(seed);
        // With no pending text, BoxAppendInput only cleans the sample, so the parser sees what a
        // box would see after a single block.
        const std::string input = BoxAppendInput("", randomInput(rng, 40));
        const BoxParseResult r = ParseBoxRequests(input);
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (const auto& command : r.commands) {
            // Only the three per-channel kinds carry a channel in 1..kBoxChannelCount; every other
            // kind must carry 0, as "D0" giving BlockAll with channel 0 shows.
            const bool perChannel = command.kind == BoxCommand::RequestChannel ||
                                    command.kind == BoxCommand::BlockChannel ||
                                    command.kind == BoxCommand::UnblockChannel;
            if (perChannel) {
                EXPECT_GE(command.channel, 1);
                EXPECT_LE(command.channel, kBoxChannelCount);
            } else {
                EXPECT_EQ(command.channel, 0);
            }
        }
        // The rest is the unused tail of the input.
        ASSERT_LE(r.rest.size(), input.size());
        // rest must equal the last rest.size() bytes of the input, so the parser only ever
        // consumes a prefix.
        EXPECT_EQ(input.substr(input.size() - r.rest.size()), r.rest);
        // The stop reason fixes the size of the rest: Done leaves nothing, NeedMore leaves exactly
        // one held-back character, and Unusable leaves at least the failing pair.
        switch (r.stop) {
            case BoxParseStop::Done:
                EXPECT_TRUE(r.rest.empty());
                break;
            case BoxParseStop::NeedMore:
                EXPECT_EQ(r.rest.size(), 1u);
                break;
            case BoxParseStop::Unusable:
                EXPECT_GE(r.rest.size(), 2u);
                break;
        }
        // Working the rest again gives the same stop: nothing is lost or
        // invented between two blocks.
        if (r.stop != BoxParseStop::Done) {
            // A one-character rest must again need more and a pair rest must again be unusable,
            // each with no commands, so carrying the rest into the next block neither repeats
            // commands nor makes them up.
            const BoxParseResult again = ParseBoxRequests(r.rest);
            EXPECT_TRUE(again.commands.empty());
            EXPECT_EQ(again.stop, r.stop);
        }
    }
}

// 500 seeds of eight blocks each; after every block the box may hold at most one unused character,
// because an unusable pair is dropped at once and only a lone character waits.
TEST(BoxFuzz, ABoxFedRandomBlocksKeepsAtMostOneWaitingCharacter) {
    test::TempDir dir;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
    test::BoxStation station;
    TBoxSet boxes(station, loop, clock, std::filesystem::path(dir.path()) / "ports");
    // CreateBoxes makes only active boxes, so box 0 is switched on first.
    boxes.Settings.box[0].virtualComActive = true;
    boxes.CreateBoxes();
    TBox* box = boxes.Box(0);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->VSPortAxOk());

    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::mt19937 rng(seed);
        for (int block = 0; block < 8; ++block) {
            // Each block goes straight into the receive handler, with no client on the port.
            box->VSPortAxRxChar(randomInput(rng, 24));
            EXPECT_LE(box->InStr().size(), 1u) << "seed " << seed;
            // A gap of 0 to 700 ms sometimes stays within, and sometimes passes, the gap after
            // which a pending half command is dropped (in the box tests 400 ms kept it and 600 ms
            // dropped it).
            clock.advance(std::uniform_int_distribution<int>(0, 700)(rng));
        }
    }
    // station.boxes is never set here and no gauges exist, so nothing is answered; even so, every
    // recorded request must name box 0 and a valid channel.
    for (const auto& [index, channel] : station.requests) {
        EXPECT_EQ(index, 0);
        EXPECT_GE(channel, 1);
        EXPECT_LE(channel, kBoxChannelCount);
    }
}

}  // namespace
}  // namespace quorix
