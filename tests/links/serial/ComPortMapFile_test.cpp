#include "links/serial/ComPortMapFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"

namespace quorix {
namespace {

using test::TempDir;

TEST(ComPortMapFile, AMissingFileMapsNothing) {
    TempDir dir;
    ComPortMap map;
    map.set(9, "/dev/ttyUSB9");
    EXPECT_TRUE(LoadComPortMap(map, dir.path()));
    EXPECT_TRUE(map.entries().empty());
    // Reading never creates the file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Workers resolve COM numbers while the map is read again (the COM settings'
// OK, the device dialog): a number that stays mapped must never be missing
// for a moment, or a pulled gauge reopened at that moment fails. PORTS.INI is
// a pipe here, so the reload waits inside its read while the test looks.
TEST(ComPortMapFile, AReloadNeverShowsTheMapEmpty) {
    TempDir dir;
    const std::string path = dir.file("PORTS.INI");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ComPortMap map;
    ASSERT_TRUE(map.set(3, "/dev/ttyUSB0"));
    ASSERT_TRUE(map.set(4, "/dev/ttyUSB1"));
    bool loaded = false;
    std::thread reload([&] { loaded = LoadComPortMap(map, dir.path()); });
    // Opening the writing end returns once the reload has opened the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(map.pathOf(3), "/dev/ttyUSB0") << "the map was empty while the file was read";
    EXPECT_EQ(map.pathOf(4), "/dev/ttyUSB1");
    constexpr std::string_view kText = "[COM]\nCOM3=/dev/ttyUSB0\nCOM5=/dev/ttyUSB2\n";
    EXPECT_EQ(::write(fd, kText.data(), kText.size()), static_cast<ssize_t>(kText.size()));
    ::close(fd);
    reload.join();
    EXPECT_TRUE(loaded);
    // Then the file's map, whole: what it leaves out is gone.
    EXPECT_EQ(map.entries(), (std::map<int, std::string>{{3, "/dev/ttyUSB0"}, {5, "/dev/ttyUSB2"}}));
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

// Workers resolve numbers while the file is read again: one that cannot be
// read now leaves every number as it was read before, not none.
TEST(ComPortMapFile, AnUnreadableFileKeepsTheNumbersReadBefore) {
    TempDir dir;
    ASSERT_TRUE(WriteComPortEntry(dir.path(), 7, "/dev/ttyUSB7"));
    ComPortMap map;
    ASSERT_TRUE(LoadComPortMap(map, dir.path()));
    std::filesystem::remove(dir.file("PORTS.INI"));
    std::filesystem::create_directory(dir.file("PORTS.INI"));  // not a file
    EXPECT_FALSE(LoadComPortMap(map, dir.path()));
    EXPECT_EQ(map.entries(), (std::map<int, std::string>{{7, "/dev/ttyUSB7"}}));
}

// Only a file known to be absent maps no number: one that could not be looked
// for may be there still, and workers keep resolving numbers through the map.
// The data folder is a link to the folder that holds PORTS.INI; each case
// then spoils the lookup in a way root meets too.
TEST(ComPortMapFile, AFileThatCannotBeLookedUpKeepsTheNumbersReadBefore) {
    struct Case {
        const char* name;
        std::function<void(const std::string& data, const std::string& real)> spoil;
    };
    const Case cases[] = {
        {"PORTS.INI a link that loops",
         [](const std::string&, const std::string& real) {
             std::filesystem::remove(real + "/PORTS.INI");
             std::filesystem::create_symlink("PORTS.INI", real + "/PORTS.INI");
         }},
        {"the data folder a link that loops",
         [](const std::string& data, const std::string&) {
             std::filesystem::remove(data);
             std::filesystem::create_symlink("data", data);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string real = dir.file("real");
        const std::string data = dir.file("data");
        std::filesystem::create_directory(real);
        std::filesystem::create_symlink("real", data);
        ASSERT_TRUE(WriteComPortEntry(data, 7, "/dev/ttyUSB7"));
        ComPortMap map;
        ASSERT_TRUE(LoadComPortMap(map, data));
        ASSERT_EQ(map.pathOf(7), "/dev/ttyUSB7");
        c.spoil(data, real);
        EXPECT_FALSE(LoadComPortMap(map, data));
        EXPECT_EQ(map.entries(), (std::map<int, std::string>{{7, "/dev/ttyUSB7"}}));
    }
}

// A data folder that can be passed but not listed hides a PORTS.INI spelt
// otherwise: the numbers read before stay, and no second file is written
// beside it. File modes stop only a user without root rights.
TEST(ComPortMapFile, AFolderThatCannotBeListedKeepsTheNumbersAndGetsNoSecondFile) {
    TempDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    test::writeBytes(data + "/ports.ini", "[COM]\nCOM7=/dev/ttyUSB7\n");
    test::GiveToUserWithoutRoot(data);
    test::GiveToUserWithoutRoot(data + "/ports.ini");
    ::chmod(dir.path().c_str(), 0755);
    std::string missing;
    const auto seen = test::RunWithoutRoot(
        [&] {
            ComPortMap map;
            std::string said = LoadComPortMap(map, data) ? "read" : "not read";
            ::chmod(data.c_str(), 0311);
            said += LoadComPortMap(map, data) ? ", read again" : ", not read again";
            said += ", COM7 " + map.pathOf(7).value_or("unmapped");
            ComPortMapRefusal why;
            said += WriteComPortEntry(data, 8, "/dev/ttyUSB8", &why) ? ", written" : ", not written";
            ::chmod(data.c_str(), 0755);
            for (const auto& entry : std::filesystem::directory_iterator(data))
                said += ", " + entry.path().filename().string();
            return said;
        },
        missing);
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(seen) << "the case did not end";
    EXPECT_EQ(*seen, "read, not read again, COM7 /dev/ttyUSB7, not written, ports.ini");
}

// A device chosen for a Bluetooth serial gauge keeps the number it has, or
// gets the lowest free one from COM3 on, written where a rebuild reads it.
TEST(ComPortMapFile, ADeviceGetsItsNumberOrTheLowestFreeOne) {
    TempDir dir;
    const auto saved = ComPortMap::global().entries();
    ASSERT_TRUE(WriteComPortEntry(dir.path(), 3, "/dev/ttyUSB0"));
    ASSERT_TRUE(WriteComPortEntry(dir.path(), 5, "/dev/rfcomm1"));
    ReloadComPortMap(dir.path());

    EXPECT_EQ(ComNumberForDevice(dir.path(), "/dev/rfcomm1"), 5);
    EXPECT_EQ(ComNumberForDevice(dir.path(), "/dev/rfcomm0"), 4);
    EXPECT_EQ(ComNumberForDevice(dir.path(), "/dev/rfcomm0"), 4);  // once only
    EXPECT_EQ(ComNumberForDevice(dir.path(), "/dev/rfcomm2"), 6);
    ComPortMap reread;
    ASSERT_TRUE(LoadComPortMap(reread, dir.path()));
    EXPECT_EQ(reread.entries(),
              (std::map<int, std::string>{
                  {3, "/dev/ttyUSB0"}, {4, "/dev/rfcomm0"}, {5, "/dev/rfcomm1"}, {6, "/dev/rfcomm2"}}));

    ComPortMap::global().reset();
    for (const auto& [com, path] : saved) ComPortMap::global().set(com, path);
}

}  // namespace
}  // namespace quorix
