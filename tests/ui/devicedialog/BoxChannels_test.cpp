#include "ui/devicedialog/sections/BoxChannels.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

using S = BoxChannelState;

std::array<int, kBoxCount> channels(int box, int channel) {
    std::array<int, kBoxCount> c{};
    c[static_cast<std::size_t>(box)] = channel;
    return c;
}

std::vector<S> states(const BoxChannels& b) {
    std::vector<S> s;
    for (int c = 1; c <= kBoxChannelCount; ++c) s.push_back(b.State(c));
    return s;
}

TEST(BoxChannelsTest, OtherGaugesOnTheSameBoxTakeTheirChannels) {
    // Channel 3 of box 1 by a box gauge; channel 5 of box 1 by a gauge that
    // sends elsewhere now; channel 6 of box 0 by one on box 0; channel 9 out
    // of range.
    BoxChannels b(channels(1, 2), {{true, 1, channels(1, 3)},
                                   {false, 1, channels(1, 5)},
                                   {true, 0, channels(1, 6)},
                                   {true, 1, channels(1, 9)}});
    b.ShowBox(1, true, btZBox2);
    ASSERT_TRUE(b.FieldsShown());
    EXPECT_EQ(states(b),
              (std::vector<S>{S::Free, S::Chosen, S::Taken, S::Free, S::Free, S::Free, S::Free, S::Free}));
}

TEST(BoxChannelsTest, AClickChoosesOneChannelAndATakenOneIsRefused) {
    BoxChannels b(channels(0, 2), {{true, 0, channels(0, 4)}});
    b.ShowBox(0, true, btZBox2);
    EXPECT_EQ(b.Chosen(), 2);
    // Choosing 5 after 2 frees 2.
    EXPECT_TRUE(b.Click(5));
    EXPECT_EQ(b.Chosen(), 5);
    EXPECT_EQ(b.State(2), S::Free);
    // A channel another gauge uses cannot be chosen.
    EXPECT_FALSE(b.Click(4));
    EXPECT_EQ(b.State(4), S::Taken);
    EXPECT_EQ(b.Chosen(), 5);
    // The chosen one clicked again: none.
    EXPECT_TRUE(b.Click(5));
    EXPECT_EQ(b.Chosen(), 0);
    EXPECT_EQ(b.Channels()[0], 0);
}

TEST(BoxChannelsTest, EachBoxKeepsItsChannelWhileAnotherIsShown) {
    std::array<int, kBoxCount> own{};
    own[0] = 1;
    own[2] = 7;
    BoxChannels b(own, {});
    b.ShowBox(0, true, btZBox2);
    b.Click(3);
    b.ShowBox(2, true, btZBox2);
    EXPECT_EQ(b.Chosen(), 7);
    b.ShowBox(0, true, btZBox2);
    EXPECT_EQ(b.Chosen(), 3);
    const auto stored = b.Channels();
    EXPECT_EQ(stored[0], 3);
    EXPECT_EQ(stored[2], 7);
}

TEST(BoxChannelsTest, ARememberedChannelTakenMeanwhileIsNotChosen) {
    BoxChannels b(channels(0, 4), {{true, 0, channels(0, 4)}});
    b.ShowBox(0, true, btZBox2);
    EXPECT_EQ(b.State(4), S::Taken);
    EXPECT_EQ(b.Chosen(), 0);
}

TEST(BoxChannelsTest, WithoutFieldsTheStoredChannelsStay) {
    // Target not the box: no fields, and OK keeps what the gauge had.
    BoxChannels b(channels(3, 6), {});
    b.ShowBox(3, false, btZBox2);
    EXPECT_FALSE(b.FieldsShown());
    EXPECT_FALSE(b.Click(2));
    EXPECT_EQ(b.Channels()[3], 6);
    // A box of the other kind has no channels to choose.
    b.ShowBox(3, true, static_cast<TBoxType>(1));
    EXPECT_FALSE(b.FieldsShown());
    EXPECT_EQ(b.Channels()[3], 6);
}

struct EntryCase {
    const char* name;
    BoxEntry entry;
    const char* text;
};

class BoxEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(BoxEntryTest, TheListSaysHowTheBoxIsSetUp) {
    EXPECT_EQ(BoxEntryText(2, GetParam().entry, "Nicht zugewiesen"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxEntryTest,
    ::testing::Values(EntryCase{"Inactive", {false, false, 5, btZBox2}, "3: Nicht zugewiesen"},
                      EntryCase{"Created", {true, true, 5, btZBox2}, "3: COM 5 / Vex60 Zorv-Box"},
                      EntryCase{"NoPort", {true, false, 5, btZBox2}, "3: Vex60 Zorv-Box / Nicht zugewiesen"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
