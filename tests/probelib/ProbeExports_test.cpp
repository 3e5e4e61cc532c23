/*
 * Exercises the library's exported C functions against the simulated USB bus. The fixture points
 * XDG_CONFIG_HOME at a per-process temporary folder, so writeSetting puts zelbrin.ini where the
 * library looks. It also plugs in one free-running probe with serial 4711. On teardown it frees
 * the library, unplugs every probe and restores the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "probelib/SimulationSetting.h"
#include "probelib/Zelbrin.h"
#include "tests/probelib/ProbeFixture.h"
#include "tests/probelib/SimUsbBinding.h"

// Implemented in C; each returns null when every step passed, otherwise a text naming the failed
// step, which the tests print.
extern "C" const char* qzvTestExportSequence(const char* serial, const char* newConfig);
extern "C" const char* qzvTestLongTexts(const char* serial, const char* config, const char* correction);

namespace quorix {
namespace {

namespace fs = std::filesystem;

// The exported functions on the simulated bus, with the user's settings in a
// temporary configuration folder.
class ProbeExportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running in parallel from sharing one folder.
        configHome = fs::temp_directory_path() / ("zelbrin-test-" + std::to_string(::getpid()));
        fs::create_directories(configHome / "zelbrin");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The old value is saved so that TearDown can restore it, or unset the variable if it was
        // absent.
        if (old) oldConfigHome = old;
        ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        // Cleared first so that no probe left over from another test is listed.
        testUsbBus().unplugAll();
        probe = std::make_shared<SimProbe>("4711");
        probe->storeConfigText(withZero(probeConfigText("4711")));
        probe->setFreeRunning(true);
        testUsbBus().plug(probe, 1, {2});
    }
    void TearDown() override {
        // Its return code is ignored because some tests never initialise the library.
        qzvFreeLibrary();
        testUsbBus().unplugAll();
        if (oldConfigHome)
            ::setenv("XDG_CONFIG_HOME", oldConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(configHome);
    }
    void writeSetting(const std::string& text) {
        std::ofstream(configHome / "zelbrin" / "zelbrin.ini") << text;
    }

    fs::path configHome;
    std::optional<std::string> oldConfigHome;
    std::shared_ptr<SimProbe> probe;
};

TEST_F(ProbeExportsTest, CallingOrderFromC) {
    const std::string config = probeConfigText("4711", "0,1,0,0");
    const char* failure = qzvTestExportSequence("4711", config.c_str());
    EXPECT_EQ(failure, nullptr) << failure;
}

// The header says how large the text buffers must be; a C caller that sizes
// them so gets long texts whole (the largest correction text; a
// configuration text whose last 24-byte read still ends inside the flash,
// as the simulated probe reads nothing past its end).
TEST_F(ProbeExportsTest, TextBuffersOfTheHeadersSizesHoldLongTexts) {
    const auto sized = [](std::string text, std::size_t withZero) {
        // Pads the text with '#' so that, with the newline, it holds withZero - 1 characters and
        // fills exactly withZero bytes with its terminating zero; for the configuration that is
        // 339 × 24 = 8136 bytes.
        return text + std::string(withZero - 1 - text.size() - 1, '#') + "\n";
    };
    const std::string config = sized(probeConfigText("4711"), 339 * 24);
    const std::string correction = sized("[Range_1]\nPolynomial=0,1,0,0\n", QZV_MAX_CORRECTION_TEXT);
    const char* failure = qzvTestLongTexts("4711", config.c_str(), correction.c_str());
    EXPECT_EQ(failure, nullptr) << failure;
}

TEST_F(ProbeExportsTest, SimulationModeFromTheSettingsFile) {
    // Written before any library call in this test.
    writeSetting("[ZELBRIN]\nSimulationMode=2\n");
    std::int32_t count = 0;
    ASSERT_EQ(qzvInitializeLibrary(&count), QZV_OK);
    ASSERT_EQ(count, 1);
    std::uint8_t record[QZV_RECORD_SIZE] = {};
    ASSERT_EQ(qzvGetDevice(0, record), QZV_OK);
    ASSERT_EQ(qzvOpen(record, QZV_FLAG_SIMULATION_1), QZV_OK);
    // The simulated probe records the start mode it was sent; this value is expected from settings
    // mode 2 together with the simulation flag passed to qzvOpen.
    EXPECT_EQ(probe->lastStartMode(), 0x82);
    EXPECT_EQ(qzvClose(record), QZV_OK);
}

TEST_F(ProbeExportsTest, ExportsBeforeInitialisation) {
    std::uint8_t record[QZV_RECORD_SIZE] = {};
    double values[2];
    qzvHandle h = 1;
    // Without initialisation, freeing fails, null output pointers are refused and getDevice on
    // index 0 still answers OK. Open fails, close reports the record as not open, and a made-up
    // handle is not a probe.
    EXPECT_EQ(qzvFreeLibrary(), QZV_ERR_FAILED);
    EXPECT_EQ(qzvInitializeLibrary(nullptr), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(qzvGetVersion(nullptr), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(qzvGetDevice(0, record), QZV_OK);
    EXPECT_EQ(qzvOpen(record, 0), QZV_ERR_FAILED);
    EXPECT_EQ(qzvClose(record), QZV_ERR_NOT_OPEN);
    EXPECT_EQ(qzvPollData(1, &h, values), QZV_ERR_NOT_A_PROBE);
    EXPECT_EQ(qzvUnregisterDataCallback(), QZV_OK);
    EXPECT_EQ(qzvUnregisterErrorCallback(), QZV_OK);
    std::int32_t version[12] = {};
    ASSERT_EQ(qzvGetVersion(version), QZV_OK);
    // Only the first eight of the twelve entries are compared; the rest stay zero-initialised and
    // unchecked.
    EXPECT_EQ((std::vector<std::int32_t>(version, version + 8)),
              (std::vector<std::int32_t>{2, 0, 0, 0, 1, 0, 26, 11724}));
}

TEST(ProbeSimulationSetting, ReadsOnlyTheThreeModes) {
    const fs::path file =
        fs::temp_directory_path() / ("zelbrin-setting-" + std::to_string(::getpid()) + ".ini");
    // Only modes 1 to 3 are accepted. Section and key match regardless of case, and blanks and a
    // trailing comment are allowed. Trailing junk such as 2x, out-of-range or negative values,
    // another section, or an empty file give 0.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"[ZELBRIN]\nSimulationMode=1\n", 1},
                 {"[zelbrin]\nsimulationmode = 3 ; test bench\n", 3},
                 {"[ZELBRIN]\nSimulationMode=4\n", 0},
                 {"[ZELBRIN]\nSimulationMode=2x\n", 0},
                 {"[ZELBRIN]\nSimulationMode=-1\n", 0},
                 {"[OTHER]\nSimulationMode=2\n", 0},
                 {"", 0}};
    for (const auto& c : cases) {
        std::ofstream(file) << c.text;
        EXPECT_EQ(readProbeSimulationMode(file.string()), c.expected) << c.text;
    }
    fs::remove(file);
    // Once the file is removed, the missing file reads as 0, and so does an empty path.
    EXPECT_EQ(readProbeSimulationMode(file.string()), 0);
    EXPECT_EQ(readProbeSimulationMode(""), 0);
}

TEST(ProbeSimulationSetting, FileLivesInTheUserConfigurationFolder) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // An absolute XDG_CONFIG_HOME is used as is, with zelbrin/zelbrin.ini appended.
    EXPECT_EQ(probeSettingsFile(), "/cfg/zelbrin/zelbrin.ini");
    // A relative folder is not a valid XDG setting: the home folder's default counts.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    // The fallback is checked only when HOME is set and not empty.
    if (home && *home) {
        EXPECT_EQ(probeSettingsFile(), std::string(home) + "/.config/zelbrin/zelbrin.ini");
    }
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quorix
