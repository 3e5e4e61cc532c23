#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;

// Every regular file below `root` with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().string()] = readBytes(e.path().string());
    return files;
}

// The data module of the run that only sets up the ports: it reads what is
// there and writes nothing, whatever its steps would otherwise save.
class ReadOnlyDataModuleTest : public DataModuleTest {
  protected:
    tDataModuleEnv readOnlyEnv() {
        tDataModuleEnv e = env();
        e.readOnly = true;
        e.openableCom12 = [] { return std::vector<int>{1, 2}; };
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        return e;
    }
    // Everything a run does that would write: the device set built from the
    // station, its workers started and stopped, the set cleared, the saves
    // called, the data module ended.
    void runEverything() {
        TD d(readOnlyEnv());
        d.GetDevices(true, true, false, false, false, false, false);
        d.StartAllDevices(false, false);
        d.StopAllDevices(false);
        EXPECT_FALSE(d.SaveQzcToIni(false));
        EXPECT_FALSE(d.SaveQzcToIni(true));
        EXPECT_FALSE(d.SaveToIni());
        d.ClearDevices();
    }
};

TEST_F(ReadOnlyDataModuleTest, AnEmptyDataFolderStaysEmpty) {
    // Templates of the installation would be copied in by a normal start.
    writeFile(programDir() + "DAT/Default.xlt", "template");
    runEverything();
    EXPECT_TRUE(filesBelow(dataDir()).empty());
    EXPECT_FALSE(fs::exists(dataDir() + "DAT"));
}

TEST_F(ReadOnlyDataModuleTest, ExistingFilesAreReadAndLeftAsTheyWere) {
    // A program INI without the keys the loading adds (a normal start writes
    // them back) and a station file naming COM1's gauge.
    writeIni(iniName(), "[DEFAULT]\r\nMessplatz=3\r\n");
    writeIni(dataDir() + "DAT/DEFAULT.QZC", "[COM_1]\r\nDeviceName=Bore gauge\r\n");
    const auto before = filesBelow(dir.path());
    {
        TD d(readOnlyEnv());
        EXPECT_EQ(d.Messplatz(), 3);
        d.GetDevices(true, true, false, false, false, false, false);
        ASSERT_GE(d.LstDevices.Count(), 1);
        EXPECT_EQ(d.LstDevices.At(0).DeviceName, "Bore gauge");
        EXPECT_FALSE(d.SaveQzcToIni(false));
        EXPECT_FALSE(d.SaveToIni());
        d.ClearDevices();
    }
    EXPECT_EQ(filesBelow(dir.path()), before);
}

TEST_F(ReadOnlyDataModuleTest, AnOlderProgramIniIsReadWhereItIs) {
    writeIni(programDir() + "QuorixProf.INI", "[DEFAULT]\r\nMessplatz=7\r\n");
    const auto before = filesBelow(dir.path());
    {
        TD d(readOnlyEnv());
        EXPECT_EQ(d.Messplatz(), 7);
    }
    EXPECT_EQ(filesBelow(dir.path()), before);
    EXPECT_FALSE(fs::exists(iniName()));
}

}  // namespace
}  // namespace quorix::test
