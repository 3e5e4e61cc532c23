/*
 * Tests the table that maps COM numbers to device paths. It covers lookups both ways with pathOf
 * and comOf, bulk updates from key/value entries with applyEntries, set, reset, following links,
 * and a writer racing readers. Each test builds its own map, so no state is shared between tests.
 */
#include "platform/serial/ComPortMap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace quorix {
namespace {

// A PC's /dev/ttyS0 exists whether or not a gauge is wired to it: without
// an entry no number stands for a device.
TEST(ComPortMap, NoNumberIsMappedWithoutAnEntry) {
    ComPortMap map;
    EXPECT_EQ(map.pathOf(1), std::nullopt);
    EXPECT_EQ(map.pathOf(2), std::nullopt);
    EXPECT_EQ(map.comOf("/dev/ttyS0"), std::nullopt);
    EXPECT_TRUE(map.entries().empty());
}

TEST(ComPortMap, EntriesFromTheComSection) {
    // One entry fed to applyEntries: com is the number looked up afterwards, and rejected says
    // whether the entry comes back in the returned list.
    struct Case {
        std::string key;
        std::string value;
        int com;
        std::optional<std::string> path;  // the mapping afterwards
        bool rejected;
    };
    const Case cases[] = {
        {"COM3", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", 3,
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", false},
        {"com4", "  /dev/ttyUSB1  ", 4, "/dev/ttyUSB1", false},
        {"COM1", "/dev/ttyACM0", 1, "/dev/ttyACM0", false},  // overrides the entry before
        {"COM2", "", 2, std::nullopt, false},                // an empty value unmaps
        {"COM256", "/dev/rfcomm0", 256, "/dev/rfcomm0", false},
        {"COM257", "/dev/ttyUSB2", 257, std::nullopt, true},
        {"COM0", "/dev/ttyUSB2", 0, std::nullopt, true},
        {"COM05", "/dev/ttyUSB2", 5, std::nullopt, true},
        {"COMx", "/dev/ttyUSB2", 0, std::nullopt, true},
        {"COM", "/dev/ttyUSB2", 0, std::nullopt, true},
        {"LPT1", "/dev/ttyUSB2", 0, std::nullopt, true},
        {"COM6", "ttyUSB2", 6, std::nullopt, true},  // not an absolute path
        {"COM7", "../ttyUSB2", 7, std::nullopt, true},
    };
    // Accepted keys are COM in any letter case followed by 1 to 256 with no leading zero. Accepted
    // values are, once trimmed, an absolute path or empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        ComPortMap map;
        // COM1 and COM2 are preset so that a case can be seen overriding one, unmapping the other,
        // or leaving both alone.
        map.set(1, "/dev/ttyS0");
        map.set(2, "/dev/ttyS1");
        // applyEntries returns the entries it refused, and a refused entry leaves the rest of the
        // map as it was.
        const auto rejected = map.applyEntries({{c.key, c.value}});
        EXPECT_EQ(rejected.size(), c.rejected ? 1u : 0u);
        EXPECT_EQ(map.pathOf(c.com), c.path);
        if (c.rejected) {
            // Nothing else changed.
            EXPECT_EQ(map.pathOf(1), "/dev/ttyS0");
            EXPECT_EQ(map.pathOf(2), "/dev/ttyS1");
            EXPECT_EQ(map.entries().size(), 2u);
        }
    }
}

TEST(ComPortMap, ResetEmptiesTheMap) {
    ComPortMap map;
    map.applyEntries({{"COM1", "/dev/ttyS0"}, {"COM9", "/dev/ttyUSB0"}});
    EXPECT_EQ(map.pathOf(9), "/dev/ttyUSB0");
    map.reset();
    EXPECT_TRUE(map.entries().empty());
}

TEST(ComPortMap, ADevicePathFindsItsNumberThroughALink) {
    const auto dir = std::filesystem::temp_directory_path() / ("quorix-map-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto device = dir / "ttyUSB0";
    // An empty regular file stands for the device, so the link has a real target to resolve to.
    std::ofstream(device) << "";
    const auto byId = dir / "usb-gauge-if00";
    std::filesystem::create_symlink(device, byId);

    ComPortMap map;
    ASSERT_TRUE(map.set(12, byId.string()));
    EXPECT_EQ(map.comOf(byId.string()), 12);
    // Asking by the link's target still finds 12, so comOf follows links before comparing paths.
    EXPECT_EQ(map.comOf(device.string()), 12);
    EXPECT_EQ(map.comOf((dir / "other").string()), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(ComPortMap, ReadersAndAWriterMayMeet) {
    ComPortMap map;
    std::thread writer([&] {
        // The writer cycles COM5 through three paths, so the readers race with replacements of the
        // same entry.
        for (int i = 0; i < 500; ++i) map.applyEntries({{"COM5", "/dev/ttyUSB" + std::to_string(i % 3)}});
    });
    for (int i = 0; i < 500; ++i) {
        const auto p = map.pathOf(5);
        if (p) {
            // rfind with position 0 is a prefix check: every value a reader sees is one whole
            // path.
            EXPECT_EQ(p->rfind("/dev/ttyUSB", 0), 0u);
        }
    }
    writer.join();
    EXPECT_TRUE(map.pathOf(5).has_value());
}

}  // namespace
}  // namespace quorix
