#include "links/serial/ComPortMapFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

using test::TempDir;

TEST(ComPortMapFile, AMissingFileLeavesTheDefaults) {
    TempDir dir;
    ComPortMap map;
    map.set(9, "/dev/ttyUSB9");
    EXPECT_TRUE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.entries(), (std::map<int, std::string>{{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}}));
    // Reading never creates the file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ComPortMapFile, AHandWrittenFileIsReadAndBadEntriesAreSkipped) {
    TempDir dir;
    // Written by hand in UTF-8 with LF, under a lower-case name.
    test::writeBytes(dir.file("ports.ini"),
                     "[COM]\n"
                     "COM1=/dev/serial/by-id/usb-FTDI_FT232R_A600-if00-port0\n"
                     "com12 = /dev/rfcomm0\n"
                     "COM2=\n"
                     "COM300=/dev/ttyUSB3\n"
                     "COM4=ttyUSB4\n"
                     "[Other]\n"
                     "COM5=/dev/ttyUSB5\n");
    ComPortMap map;
    EXPECT_TRUE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.entries(),
              (std::map<int, std::string>{{1, "/dev/serial/by-id/usb-FTDI_FT232R_A600-if00-port0"},
                                          {12, "/dev/rfcomm0"}}));
}

TEST(ComPortMapFile, EntriesWrittenAreReadBackAndCanBeRemoved) {
    TempDir dir;
    ASSERT_TRUE(WriteComPortEntry(dir.path(), 5, "/dev/pts/17"));
    ASSERT_TRUE(WriteComPortEntry(dir.path(), 256, "/dev/ttyACM0"));
    EXPECT_FALSE(WriteComPortEntry(dir.path(), 257, "/dev/ttyACM1"));
    EXPECT_FALSE(WriteComPortEntry(dir.path(), 0, "/dev/ttyACM1"));
    EXPECT_FALSE(WriteComPortEntry(dir.path(), 6, "relative/path"));
    EXPECT_EQ(PortsIniPath(dir.path()), dir.file("PORTS.INI"));

    ComPortMap map;
    ASSERT_TRUE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.pathOf(5), "/dev/pts/17");
    EXPECT_EQ(map.pathOf(256), "/dev/ttyACM0");
    {
        // The program's own INI format: UTF-16LE with byte-order mark.
        const auto bytes = test::readBytes(dir.file("PORTS.INI"));
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    }

    ASSERT_TRUE(WriteComPortEntry(dir.path(), 5, ""));
    ASSERT_TRUE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.pathOf(5), std::nullopt);
    EXPECT_EQ(map.pathOf(256), "/dev/ttyACM0");
}

TEST(ComPortMapFile, AnUnreadableFileLeavesTheDefaults) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("PORTS.INI"));  // not a file
    ComPortMap map;
    map.set(7, "/dev/ttyUSB7");
    EXPECT_FALSE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.pathOf(7), std::nullopt);
    EXPECT_EQ(map.pathOf(1), "/dev/ttyS0");
}

}  // namespace
}  // namespace quorix
