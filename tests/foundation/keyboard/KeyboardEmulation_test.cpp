/*
 * Drives KeyboardEmulation into a RecordingKeySink and checks the key events it produces. Text is
 * decoded from UTF-8, each character is looked up through the sink's keyScan, and the needed
 * modifiers are pressed around the key. UseSendInput chooses one batch per call or one send per
 * event. KeyDelay is handed in ms to the pause function given to the constructor, which the
 * fixture records instead of sleeping. A sink must be set before sending.
 */
#include "foundation/KeyboardEmulation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard/RecordingKeySink.h"
#include "platform/keyboard/VirtualKeys.h"

namespace quorix {
namespace {

using ms = std::chrono::milliseconds;

// KeyInput is virtual key, scan code, then the key-up flag.
KeyInput down(std::uint16_t vk, std::uint32_t scan = 0) {
    return {vk, scan, false};
}
KeyInput up(std::uint16_t vk, std::uint32_t scan = 0) {
    return {vk, scan, true};
}

class KeyboardEmulationTest : public ::testing::Test {
  protected:
    // The pause callback only records each delay, so the tests never wait and can sum the pauses.
    KeyboardEmulationTest() : keyboard([this](ms d) { pauses.push_back(d); }) { keyboard.setSink(&sink); }

    ms pausedFor() const {
        ms total{0};
        for (const auto p : pauses) total += p;
        return total;
    }

    RecordingKeySink sink;
    std::vector<ms> pauses;
    // Declared after sink and pauses, so both exist before the constructor stores the callback and
    // setSink takes the sink.
    KeyboardEmulation keyboard;
};

TEST_F(KeyboardEmulationTest, CapitalLetterIsShiftedInOneBatch) {
    EXPECT_TRUE(keyboard.SendKeybdString("A"));
    ASSERT_EQ(sink.batches().size(), 1u);
    EXPECT_EQ(sink.batches()[0], (std::vector<KeyInput>{down(VK_SHIFT), down('A'), up('A'), up(VK_SHIFT)}));
}

TEST_F(KeyboardEmulationTest, SingleEventsWithDelayPauseAfterEachEvent) {
    // Worked count: "12.5" is four characters of a press and a release each, so eight single
    // sends. A 10 ms pause follows each one, 8 × 10 = 80 ms; events 4 and 5 are the period.
    keyboard.UseSendInput = false;
    keyboard.KeyDelay = 10;
    EXPECT_TRUE(keyboard.SendKeybdString("12.5"));
    const auto events = sink.events();
    EXPECT_EQ(events.size(), 8u);
    EXPECT_EQ(sink.batches().size(), 8u) << "each event on its own";
    EXPECT_EQ(events[4], down(VK_OEM_PERIOD));
    EXPECT_EQ(events[5], up(VK_OEM_PERIOD));
    EXPECT_EQ(pausedFor(), ms(80));
}

TEST_F(KeyboardEmulationTest, VirtualKeyIsPressedAndReleasedWithoutModifiers) {
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "single events");
        sink.clear();
        keyboard.UseSendInput = batched;
        EXPECT_TRUE(keyboard.SendVirtualKey(VK_RETURN));
        EXPECT_EQ(sink.events(), (std::vector<KeyInput>{down(VK_RETURN), up(VK_RETURN)}));
        // Batched mode sends both events in one batch; single mode sends two batches.
        EXPECT_EQ(sink.batches().size(), batched ? 1u : 2u);
    }
}

TEST_F(KeyboardEmulationTest, EmptyTextSendsNothing) {
    EXPECT_TRUE(keyboard.SendKeybdString(""));
    EXPECT_TRUE(sink.batches().empty());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(KeyboardEmulationTest, NoDelayMeansNoPause) {
    // A zero or a negative delay records no pause at all.
    for (const int delay : {0, -5}) {
        keyboard.KeyDelay = delay;
        EXPECT_TRUE(keyboard.SendKeybdString("7"));
        EXPECT_TRUE(keyboard.SendVirtualKey(VK_TAB));
    }
    EXPECT_TRUE(pauses.empty());
}

// AltGr characters (the at sign of a German layout) reach their level: the
// AltGr key is held around the key in both ways, Shift outside AltGr.
TEST_F(KeyboardEmulationTest, AltGrCharactersAreTypedOnTheirLevel) {
    // setKey tells the sink which key, shift state and scan code produce a character; the key
    // events must carry that scan code.
    sink.setKey(U'@', KeyStroke{'Q', kShiftStateAltGr, 24});
    sink.setKey(U'\u00B5', KeyStroke{'M', kShiftStateAltGr | kShiftStateShift, 58});
    const std::vector<KeyInput> at{down(VK_RMENU), down('Q', 24), up('Q', 24), up(VK_RMENU)};
    // Shift goes down before AltGr and comes up after it.
    const std::vector<KeyInput> micro{down(VK_SHIFT), down(VK_RMENU), down('M', 58),
                                      up('M', 58),    up(VK_RMENU),   up(VK_SHIFT)};
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "single events");
        sink.clear();
        keyboard.UseSendInput = batched;
        EXPECT_TRUE(keyboard.SendKeybdString("@"));
        EXPECT_EQ(sink.events(), at);
        sink.clear();
        EXPECT_TRUE(keyboard.SendKeybdString("\xC2\xB5"));
        EXPECT_EQ(sink.events(), micro);
    }
}

// A character without a key is reported and skipped; the others are typed.
TEST_F(KeyboardEmulationTest, CharacterWithoutKeyIsReportedAndSkipped) {
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "single events");
        sink.clear();
        keyboard.UseSendInput = batched;
        // Returns false for the character with no key, while 1 and 2 still reach the sink.
        EXPECT_FALSE(
            keyboard.SendKeybdString("1\xE2\x82\xAC"
                                     "2"));  // 1€2 on a US layout
        EXPECT_EQ(sink.events(), (std::vector<KeyInput>{down('1'), up('1'), down('2'), up('2')}));
    }
}

TEST_F(KeyboardEmulationTest, LostEventsMakeTheResultFalse) {
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "single events");
        sink.clear();
        keyboard.UseSendInput = batched;
        // When the sink accepts fewer events than a call sends, the call reports false; SIZE_MAX
        // lets it take everything again.
        sink.acceptOnly(3);
        EXPECT_FALSE(keyboard.SendKeybdString("ab"));
        sink.acceptOnly(1);
        EXPECT_FALSE(keyboard.SendVirtualKey(VK_TAB));
        sink.acceptOnly(SIZE_MAX);
        EXPECT_TRUE(keyboard.SendKeybdString("ab"));
    }
}

TEST_F(KeyboardEmulationTest, WithoutSinkNothingIsDelivered) {
    keyboard.setSink(nullptr);
    EXPECT_FALSE(keyboard.SendKeybdString("1"));
    EXPECT_FALSE(keyboard.SendVirtualKey(VK_RETURN));
    // Empty text still reports true, since there is nothing to deliver.
    EXPECT_TRUE(keyboard.SendKeybdString(""));
}

struct Utf8Case {
    const char* name;
    std::string text;
    std::vector<char32_t> typed;  // characters that reached the sink's key scan
};

// The text arrives as UTF-8; every character is looked up once, malformed
// bytes become U+FFFD (never typed) without swallowing what follows.
TEST(KeyboardEmulationText, DecodesUtf8CharacterByCharacter) {
    // Each bad byte becomes its own U+FFFD: the overlong pair gives two and the surrogate's three
    // bytes give three. After a bad continuation the byte is read again as a character, so "("
    // survives.
    const Utf8Case cases[] = {
        {"ascii", "a1,", {U'a', U'1', U','}},
        {"two bytes", "\xC3\xA4", {U'\u00E4'}},
        {"three bytes", "\xE2\x82\xAC", {U'\u20AC'}},
        {"four bytes", "\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"lone continuation",
         "\x80"
         "a",
         {0xFFFD, U'a'}},
        {"cut sequence", "\xC3", {0xFFFD}},
        {"overlong",
         "\xC0\xAF"
         "b",
         {0xFFFD, 0xFFFD, U'b'}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"bad lead F8",
         "\xF8"
         "c",
         {0xFFFD, U'c'}},
        {"bad continuation", "\xE2\x28\xA1", {0xFFFD, U'(', 0xFFFD}},
    };
    // keyScan records each character and returns no key, so nothing is typed and only the lookups
    // are compared; send claims every event taken.
    class ScanRecorder final : public KeySink {
      public:
        std::optional<KeyStroke> keyScan(char32_t ch) override {
            seen.push_back(ch);
            return std::nullopt;
        }
        std::size_t send(std::span<const KeyInput> events) override { return events.size(); }
        std::vector<char32_t> seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRecorder recorder;
        // The result of SendKeybdString is ignored here, since every lookup fails by design.
        KeyboardEmulation keyboard([](ms) {});
        keyboard.setSink(&recorder);
        keyboard.SendKeybdString(c.text);
        EXPECT_EQ(recorder.seen, c.typed);
    }
}

}  // namespace
}  // namespace quorix
