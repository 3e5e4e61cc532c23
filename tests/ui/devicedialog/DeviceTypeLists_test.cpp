// The type box's lists: which types of a description a device is offered.
#include "ui/devicedialog/sections/DeviceTypeLists.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

using Names = std::vector<std::string>;

// The device list window's type list: entry 0 is "...".
const Names kTypes = {"...", "Ostrel-40", "Calvex 3", "Varnex 7", "Calvex 5", "Dorin"};
// A description's pictures: every type, the outside brands in between.
const std::vector<int> kAll = {0, 1, 2, 3, 4, 5};

struct FilterCase {
    const char* name;
    DeviceTypeFilter filter;
    Names expected;
};

class TypeFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(TypeFilter, OffersTheTypesTheRulesAllow) {
    EXPECT_EQ(DeviceTypesOfDescription(kTypes, kAll, GetParam().filter), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypeLists, TypeFilter,
    testing::Values(
        // No type read: every type but "...", the two outside brands last.
        FilterCase{"NothingRead",
                   {"Calvex 3", "", false, false},
                   {"Calvex 3", "Calvex 5", "Dorin", "Ostrel-40", "Varnex 7"}},
        // A gauge that reported its type is offered that type only...
        FilterCase{"TypeRead", {"Calvex 5", "Calvex 5", false, false}, {"Calvex 5"}},
        FilterCase{"TypeReadOutsideBrand", {"Varnex 7", "Varnex 7", false, false}, {"Varnex 7"}},
        // ...except on ANT or in service mode.
        FilterCase{"TypeReadAnt",
                   {"Calvex 5", "Calvex 5", true, false},
                   {"Calvex 3", "Calvex 5", "Dorin", "Ostrel-40", "Varnex 7"}},
        FilterCase{"TypeReadService",
                   {"Calvex 5", "Calvex 5", false, true},
                   {"Calvex 3", "Calvex 5", "Dorin", "Ostrel-40", "Varnex 7"}},
        // "..." only for a device without a type.
        FilterCase{"NoTypeYet",
                   {"...", "", false, false},
                   {"...", "Calvex 3", "Calvex 5", "Dorin", "Ostrel-40", "Varnex 7"}},
        FilterCase{"Undef",
                   {"UNDEF", "", false, false},
                   {"...", "Calvex 3", "Calvex 5", "Dorin", "Ostrel-40", "Varnex 7"}},
        FilterCase{"ReadAsNoType", {"...", "...", false, false}, {"..."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceTypeLists, ADescriptionOffersOnlyItsOwnPicturesAndIgnoresBadIndexes) {
    const DeviceTypeFilter f{"Dorin", "", false, false};
    EXPECT_EQ(DeviceTypesOfDescription(kTypes, {5, 3, 99, -1, 2}, f),
              (Names{"Dorin", "Calvex 3", "Varnex 7"}));
    EXPECT_TRUE(DeviceTypesOfDescription(kTypes, {}, f).empty());
}

TEST(DeviceTypeLists, BluetoothTypesFollowTheSameTwoPasses) {
    const Names bth = {"Ostrel-9", "Lumo", "..."};
    EXPECT_EQ(DeviceTypesBThCom(bth, {"Lumo", "", false, false}), (Names{"Lumo", "Ostrel-9"}));
    EXPECT_EQ(DeviceTypesBThCom(bth, {"Lumo", "Lumo", false, false}), (Names{"Lumo"}));
    // Service mode does not widen the Bluetooth list.
    EXPECT_EQ(DeviceTypesBThCom(bth, {"Lumo", "Lumo", false, true}), (Names{"Lumo"}));
}

// Choosing another description: the previous type stays when the new list
// has it, else the first type is chosen.
TEST(DeviceTypeLists, AChosenTypeFallsBackToTheFirstTypeOfTheNewDescription) {
    struct Case {
        Names items;
        std::string type;
        int expected;
    };
    for (const Case& c : {Case{{"A", "B", "C"}, "B", 1}, Case{{"A", "B", "C"}, "Z", 0}, Case{{"B"}, "B", 0},
                          Case{{}, "B", -1}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DeviceTypeIndex(c.items, c.type), c.expected);
    }
}

TEST(DeviceTypeLists, AntTypeNumberIsZeroForATypeThatIsNoAntType) {
    const std::vector<std::pair<std::string, int>> ant = {{"Calvex 3", 4}, {"Dorin", 10}, {"Dorin", 11}};
    EXPECT_EQ(AntTypeId(ant, "Dorin"), 10);
    EXPECT_EQ(AntTypeId(ant, "Calvex 3"), 4);
    EXPECT_EQ(AntTypeId(ant, "Calvex 5"), 0);
}

}  // namespace
}  // namespace quorix
