/*
 * Tests the small tables and conversions shared by the device engine. These are FromOrdinal
 * turning stored numbers back into enum members, ActionName, the request-key table, the lamp
 * colour tables and the radio channel table. Cases sit on the last valid value of each table and
 * the first invalid one.
 */
#include "engine/catalogue/DeviceVocabulary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/catalogue/AntRadioTables.h"
#include "engine/device/DeviceActions.h"
#include "engine/device/LedState.h"
#include "engine/device/RequestKeys.h"

namespace quorix {
namespace {

// Wraps FromOrdinal for each enum in one function type, so cases for different enums fit in one
// table and compare as plain integers.
template <typename E>
std::optional<int> ReadAs(long long stored) {
    const auto member = FromOrdinal<E>(stored);
    if (!member) return std::nullopt;
    return static_cast<int>(*member);
}

struct OrdinalCase {
    const char* what;
    std::optional<int> (*read)(long long);
    long long stored;
    std::optional<int> member;
};

// Numbers as station files and window messages carry them.
TEST(DeviceVocabulary, StoredOrdinalsReadBackAsTheirMembers) {
    // tDeviceAction has a hole at 30 between daTest at 29 and daMax at 31. 8 is valid for
    // tAnforderMode but not for tAntwortMode, and a value as large as 2 to the 40th is rejected as
    // well.
    const OrdinalCase cases[] = {
        {"binding 3", ReadAs<tAnforderFkt>, 3, affTimerOrButton},
        {"binding 4", ReadAs<tAnforderFkt>, 4, std::nullopt},
        {"target 4", ReadAs<tMwZielAppl>, 4, zaBox},
        {"target 5", ReadAs<tMwZielAppl>, 5, std::nullopt},
        {"action 29", ReadAs<tDeviceAction>, 29, daTest},
        {"action 30, the gap", ReadAs<tDeviceAction>, 30, std::nullopt},
        {"action 31", ReadAs<tDeviceAction>, 31, daMax},
        {"action 35", ReadAs<tDeviceAction>, 35, daSkip},
        {"action 36", ReadAs<tDeviceAction>, 36, std::nullopt},
        {"link kind 8", ReadAs<tInterfaceType_>, 8, itBThCom},
        {"link kind 9", ReadAs<tInterfaceType_>, 9, std::nullopt},
        {"link kind -1", ReadAs<tInterfaceType_>, -1, std::nullopt},
        {"lamp 6", ReadAs<tLedState>, 6, lsYELLOW_Flash},
        {"lamp 7", ReadAs<tLedState>, 7, std::nullopt},
        {"params type 11", ReadAs<tDeviceParamsType>, 11, adt730HKR},
        {"params type 12", ReadAs<tDeviceParamsType>, 12, std::nullopt},
        {"unit 2", ReadAs<tValUnit>, 2, vuDeg},
        {"request mode 8", ReadAs<tAnforderMode>, 8, afBlueDat},
        {"answer mode 8", ReadAs<tAntwortMode>, 8, std::nullopt},
        {"box type 1", ReadAs<TBoxType>, 1, std::nullopt},
        {"huge number", ReadAs<tCanId>, 1LL << 40, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.stored), c.member) << c.what;
}

// ActionName gives "?" for the hole at 30 and for every value past daSkip. Named members keep
// their own text, including one that contains a blank.
TEST(ActionNames, NamesAroundTheGap) {
    const struct {
        int ordinal;
        const char* name;
    } cases[] = {
        {daNone, "None"},
        {daAnforder1, "Anforder1"},
        {daNullenAnalog, "Nullen Analoganzeige"},
        {daGetChangedDeviceParams, "GetChangedDeviceParams"},
        {daTest, "Test"},
        {30, "?"},
        {daMax, "Max"},
        {daMin, "Min"},
        {daDif, "Dif"},
        {daNor, "Nor"},
        {daSkip, "Skip"},
        {36, "?"},
        {255, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionName(static_cast<tDeviceAction>(c.ordinal)), c.name) << c.ordinal;
}

// Any byte that reaches the log through a message must name something inside
// the table (the sanitizer build turns an overrun into a failure).
TEST(ActionNames, EveryByteValueGivesANonEmptyName) {
    // All 256 byte values are tried, covering the hole and everything past the end of the table.
    for (int value = 0; value <= 255; ++value)
        EXPECT_FALSE(ActionName(static_cast<tDeviceAction>(value)).empty()) << value;
}

// Indexes 1 to 16 each map to a caption and a virtual key, and RequestKeyIndexOfVirtualKey maps
// each key back. The captions starting with '~' are the ones IsSourceText reports.
TEST(RequestKeys, CaptionsAndVirtualKeys) {
    const struct {
        int index;
        const char* caption;
        int virtualKey;
        bool translated;
    } cases[] = {
        {1, "F1", 112, false},        {12, "F12", 123, false}, {13, "~Page Up", 33, true},
        {14, "~Page Down", 34, true}, {15, "<-", 37, false},   {16, "->", 39, false},
    };
    for (const auto& c : cases) {
        const auto* key = TastenDef(c.index);
        ASSERT_NE(key, nullptr) << c.index;
        EXPECT_EQ(key->s, c.caption);
        EXPECT_EQ(key->ScanCode, c.virtualKey);
        EXPECT_EQ(key->Id, 0);
        EXPECT_EQ(key->IsSourceText(), c.translated) << c.index;
        EXPECT_EQ(RequestKeyIndexOfVirtualKey(key->ScanCode), c.index);
    }
}

TEST(RequestKeys, IndexesOutsideTheTableGiveNoKey) {
    // TastenDef accepts only 1 to 16, and 0 from the reverse lookup means no request key.
    for (const long long index : {0LL, 17LL, -1LL, 500LL}) EXPECT_EQ(TastenDef(index), nullptr) << index;
    EXPECT_EQ(RequestKeyIndexOfVirtualKey(0), 0);
    EXPECT_EQ(RequestKeyIndexOfVirtualKey(65), 0);  // 'A' is no request key
}

// LedColorToRgb swaps the outer bytes of a stored colour, turning 0x123456 into 0x563412. Flashing
// yellow shares plain yellow's colour and differs only in LedStateFlash.
TEST(LedState, StoredColoursAndTheirDrawingOrder) {
    const struct {
        tLedState state;
        std::uint32_t stored;
        std::uint32_t rgb;
        bool flashes;
    } cases[] = {
        {lsGREY, 0x808080, 0x808080, false},        {lsYELLOW, 0x00FFFF, 0xFFFF00, false},
        {lsLIME, 0x00FF00, 0x00FF00, false},        {lsRED, 0x0000FF, 0xFF0000, false},
        {lsWHITE, 0xFFFFFF, 0xFFFFFF, false},       {lsAQUA, 0xFFFF00, 0x00FFFF, false},
        {lsYELLOW_Flash, 0x00FFFF, 0xFFFF00, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedStateColor[c.state], c.stored) << int(c.state);
        EXPECT_EQ(LedColorToRgb(LedStateColor[c.state]), c.rgb) << int(c.state);
        EXPECT_EQ(LedStateFlash[c.state], c.flashes) << int(c.state);
    }
    EXPECT_EQ(LedColorToRgb(0x123456), 0x563412u);
}

TEST(AntRadioTables, ChannelsByFrequencyIndex) {
    const struct {
        long long index;
        std::optional<std::uint8_t> channel;
    } cases[] = {{0, 3}, {1, 39}, {2, 75}, {3, std::nullopt}, {-1, std::nullopt}};
    // Only frequency indexes 0 to 2 give a channel, and any other index gives nullopt.
    for (const auto& c : cases) EXPECT_EQ(AntRfChannel(c.index), c.channel) << c.index;
    EXPECT_DOUBLE_EQ(AntMsgRate(false), 4.0);
    EXPECT_DOUBLE_EQ(AntMsgRate(true), 2.0);
}

}  // namespace
}  // namespace quorix
