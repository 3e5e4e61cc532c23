/*
 * Tests how the data module loads, clamps, falls back on and saves its tProgramSettings in the INI
 * file named by iniName(). Each case writes an INI with writeIni, builds a module with make() or
 * from a changed env(), and reads Settings or the accessors back. SaveToIni writes a temporary
 * file before replacing the INI, and keeps keys it does not own. Building a module also writes the
 * file, moves an older INI in from the program folder, and feeds the keyboard emulation. It also
 * starts the monthly serial number and swaps missing folders for the DAT folder, while the file
 * keeps the operator's paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/datamodule/TD.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NewIniFile.h"
#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

using test::DataModuleTest;

using SettingsTest = DataModuleTest;

TEST_F(SettingsTest, MissingIniGivesDefaultsAndIsWritten) {
    // No INI exists yet, so every field takes its default.
    auto d = make();
    const tProgramSettings& s = d->Settings;
    EXPECT_TRUE(s.ShowCom[0]);
    EXPECT_TRUE(s.ShowCom[1]);
    EXPECT_TRUE(s.ExcelFormatNegativAngels);
    EXPECT_EQ(s.ResetWait, 5u);
    EXPECT_EQ(s.Messplatz, 1);
    EXPECT_EQ(d->Messplatz(), 1);
    EXPECT_FALSE(s.RfAutoStart);
    EXPECT_FALSE(s.MainBigIsOpen);
    EXPECT_FALSE(s.RfAutoDisconnect);
    // Virtual box i defaults to port i+3, so box 0 uses 3 and box 1 uses 4.
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto u = static_cast<std::size_t>(i);
        EXPECT_EQ(s.VirtualCom[u], i + 3);
        EXPECT_FALSE(s.VirtualComActive[u]);
        EXPECT_EQ(s.VirtualComBoxType[u], btZBox2);
        EXPECT_EQ(s.VirtualComSwitch[u], "");
    }
    EXPECT_TRUE(s.SignalTonMw);
    EXPECT_TRUE(s.SignalTonEnd);
    EXPECT_EQ(s.SignalTonMwWav, programDir() + "Mw.Wav");
    EXPECT_EQ(s.SignalTonEndWav, programDir() + "End.Wav");
    EXPECT_EQ(s.XlsZielVorlageDir, dataDir() + "DAT");
    EXPECT_EQ(s.XlsZielFileDir, dataDir() + "DAT");
    EXPECT_EQ(s.TxtZielFileDir, dataDir() + "DAT");
    EXPECT_FALSE(s.MwXlsColInNum);
    EXPECT_EQ(s.QzcFileName, dataDir() + "DAT/DEFAULT.QZC");
    EXPECT_TRUE(s.IsSuperUser);
    // The default code word "5096" opens the lock when no INI gives another.
    EXPECT_TRUE(d->CodeWordOpensLock("5096"));
    EXPECT_TRUE(s.AutoRefresh);
    EXPECT_TRUE(s.SerNrAutoIncrement);
    EXPECT_TRUE(s.SerNrQRSelected);
    EXPECT_EQ(s.KeyCodeWait, 0);
    EXPECT_TRUE(s.UseSendKey);
    EXPECT_FALSE(s.ANT_GlobSlct);
    EXPECT_EQ(s.ANT_GlobFreqChannelIdx, 0);
    EXPECT_FALSE(s.ZusatzBeschreibung || s.ZusatzSerNr || s.ZusatzTeileNr || s.ZusatzDatum || s.ZusatzZeit);
    EXPECT_EQ(s.ZusatzSortIdx, (tSortIdx{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.ExcelExtIdx, 1);
    EXPECT_EQ(s.IncomeInspectPath, dataDir() + "DAT/");
    EXPECT_EQ(s.IncomeInspectExt, "XLT");
    EXPECT_EQ(s.IncomeInspectSheet, 1);

    // Building the module already wrote the INI and created the DAT folder that the default paths
    // name.
    ASSERT_TRUE(std::filesystem::is_regular_file(iniName()));
    const std::string text = iniText(iniName());
    for (const char* line :
         {"ExcelFormatNegativAngels=1", "ResetWait=5", "ExcelTemplateExt=XLT", "ExcelSheet=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The code word is stored only as an argon2id hash string, never as the plain word.
    EXPECT_NE(text.find("CodeWord=$argon2id$"), std::string::npos);
    EXPECT_EQ(text.find("CodeWord=5096"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dataDir() + "DAT"));
}

// Every setting changed from its default survives a save and a new start.
TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    // The folders are created first, because a saved folder that does not exist falls back to DAT
    // on the next load.
    std::filesystem::create_directories(dataDir() + "xls");
    std::filesystem::create_directories(dataDir() + "out");
    std::filesystem::create_directories(dataDir() + "stations");
    {
        auto d = make();
        tProgramSettings& s = d->Settings;
        s.ShowCom = {false, true};
        // SetMessplatz is used instead of the field, so the accessor and Settings both hold 17.
        d->SetMessplatz(17);
        s.RfAutoStart = s.MainBigIsOpen = s.RfAutoDisconnect = true;
        for (std::size_t i = 0; i < kVirtualBoxCount; ++i) {
            s.VirtualCom[i] = static_cast<int>(20 + i);
            s.VirtualComActive[i] = i % 2 == 1;
            s.VirtualComSwitch[i] = "Schalter \xE4" + std::to_string(i);  // one byte of the ANSI page
        }
        s.SignalTonMw = s.SignalTonEnd = false;
        s.SignalTonMwWav = "/snd/a.wav";
        s.SignalTonEndWav = "/snd/b.wav";
        s.XlsZielVorlageDir = dataDir() + "xls";
        s.XlsZielFileDir = dataDir() + "out";
        s.TxtZielFileDir = dataDir() + "out";
        s.MwXlsColInNum = true;
        s.QzcFileName = dataDir() + "stations/Line 2.qzc";
        s.IsSuperUser = false;
        // SetCodeWord stores only the hash. A later check shows that "geheim" never appears in the
        // file.
        ASSERT_TRUE(d->SetCodeWord("geheim 7"));
        s.AutoRefresh = false;
        s.SerNrAutoIncrement = s.SerNrQRSelected = false;
        s.SavedSerNoAuto = 52100042;
        s.KeyCodeWait = 35;
        s.UseSendKey = false;
        s.ANT_GlobSlct = true;
        s.ANT_GlobFreqChannelIdx = 2;
        s.ZusatzBeschreibung = s.ZusatzSerNr = s.ZusatzTeileNr = s.ZusatzDatum = s.ZusatzZeit = true;
        s.ZusatzSortIdx = {5, 4, 3, 2, 1, 0};
        s.ExcelExtIdx = 3;
        // The inner scope ends here and destroys this module before the next make(), since only
        // one instance may exist at a time.
        ASSERT_TRUE(d->SaveToIni());
    }
    auto d = make();
    const tProgramSettings& s = d->Settings;
    EXPECT_EQ(s.ShowCom, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(d->Messplatz(), 17);
    EXPECT_TRUE(s.RfAutoStart && s.MainBigIsOpen && s.RfAutoDisconnect);
    for (std::size_t i = 0; i < kVirtualBoxCount; ++i) {
        EXPECT_EQ(s.VirtualCom[i], static_cast<int>(20 + i));
        EXPECT_EQ(s.VirtualComActive[i], i % 2 == 1);
        EXPECT_EQ(s.VirtualComSwitch[i], "Schalter \xE4" + std::to_string(i));
    }
    EXPECT_FALSE(s.SignalTonMw || s.SignalTonEnd);
    EXPECT_EQ(s.SignalTonMwWav, "/snd/a.wav");
    EXPECT_EQ(s.SignalTonEndWav, "/snd/b.wav");
    EXPECT_EQ(s.XlsZielVorlageDir, dataDir() + "xls");
    EXPECT_EQ(s.XlsZielFileDir, dataDir() + "out");
    EXPECT_EQ(s.TxtZielFileDir, dataDir() + "out");
    EXPECT_TRUE(s.MwXlsColInNum);
    EXPECT_EQ(s.QzcFileName, dataDir() + "stations/Line 2.qzc");
    EXPECT_FALSE(s.IsSuperUser);
    EXPECT_TRUE(d->CodeWordOpensLock("geheim 7"));
    EXPECT_FALSE(d->CodeWordOpensLock("5096"));
    EXPECT_FALSE(s.AutoRefresh);
    EXPECT_FALSE(s.SerNrAutoIncrement || s.SerNrQRSelected);
    EXPECT_EQ(s.SavedSerNoAuto, 52100042u);
    EXPECT_EQ(s.KeyCodeWait, 35);
    EXPECT_FALSE(s.UseSendKey);
    EXPECT_TRUE(s.ANT_GlobSlct);
    EXPECT_EQ(s.ANT_GlobFreqChannelIdx, 2);
    EXPECT_TRUE(s.ZusatzBeschreibung && s.ZusatzSerNr && s.ZusatzTeileNr && s.ZusatzDatum && s.ZusatzZeit);
    EXPECT_EQ(s.ZusatzSortIdx, (tSortIdx{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(s.ExcelExtIdx, 3);
    EXPECT_EQ(iniText(iniName()).find("geheim"), std::string::npos);
    // The keyboard emulation takes KeyCodeWait 35 as its key delay, and UseSendKey false turns off
    // UseSendInput.
    EXPECT_EQ(keyboard.KeyDelay.load(), 35);
    EXPECT_FALSE(keyboard.UseSendInput.load());
}

// Values as stored files hold them: "0x" and "$" integers, "0"/"1"
// booleans, out-of-range numbers clamped where they index tables or bound
// a radio device number.
TEST_F(SettingsTest, StoredValuesAreReadAndClamped) {
    struct Case {
        const char* line;
        std::function<long long(const TD&)> field;
        long long expected;
    };
    // "0x0A" and "$1F" are read as hex, giving 10 and 31. Messplatz is kept in 1..64, and a
    // non-number gives 1. KeybdCodeWait_ms is kept in 0..100 and ANT_GlobFreqChannelIdx in 0..2.
    // Box type 9 falls back to btZBox2. ShowCom keys count from 1, so ShowCom1 sets index 0, while
    // VirtualCom4 sets index 4.
    const std::vector<Case> cases = {
        {"Messplatz=0x0A", [](const TD& d) { return d.Messplatz(); }, 10},
        {"Messplatz=0", [](const TD& d) { return d.Messplatz(); }, 1},
        {"Messplatz=65", [](const TD& d) { return d.Messplatz(); }, 64},
        {"Messplatz=70000", [](const TD& d) { return d.Messplatz(); }, 64},
        {"Messplatz=-3", [](const TD& d) { return d.Messplatz(); }, 1},
        {"Messplatz=zwei", [](const TD& d) { return d.Messplatz(); }, 1},
        {"ResetWait=0x10", [](const TD& d) { return d.Settings.ResetWait; }, 16},
        {"VirtualCom4=$1F", [](const TD& d) { return d.Settings.VirtualCom[4]; }, 31},
        {"VirtualComBoxType2=9", [](const TD& d) { return d.Settings.VirtualComBoxType[2]; }, btZBox2},
        {"ShowCom1=0", [](const TD& d) { return d.Settings.ShowCom[0]; }, 0},
        {"RfAutoStart=1", [](const TD& d) { return d.Settings.RfAutoStart; }, 1},
        {"KeybdCodeWait_ms=250", [](const TD& d) { return d.Settings.KeyCodeWait; }, 100},
        {"KeybdCodeWait_ms=-5", [](const TD& d) { return d.Settings.KeyCodeWait; }, 0},
        {"KeybdCodeWait_ms=0x20", [](const TD& d) { return d.Settings.KeyCodeWait; }, 32},
        {"ANT_GlobFreqChannelIdx=7", [](const TD& d) { return d.Settings.ANT_GlobFreqChannelIdx; }, 2},
        {"ANT_GlobFreqChannelIdx=-1", [](const TD& d) { return d.Settings.ANT_GlobFreqChannelIdx; }, 0},
        {"ExcelExtIdx=0x2", [](const TD& d) { return d.Settings.ExcelExtIdx; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case writes one key under [DEFAULT], so every other field keeps its default and
        // cannot mask the result.
        writeIni(iniName(), std::string("[DEFAULT]\r\n") + c.line + "\r\n");
        auto d = make();
        EXPECT_EQ(c.field(*d), c.expected);
    }
}

TEST_F(SettingsTest, SerialNumberRestartsInANewMonth) {
    struct Case {
        LocalTime now;
        const char* stored;
        int year, month;
        std::uint32_t serial;
    };
    // The serial is year*1000000 + month*10000 + 1. For example, 2025 swapped is 52, and
    // 52*1000000 + 10*10000 + 1 = 52100001. For 2030 the swapped year is 03, that is 3, giving
    // 3010001. A stored year and month that differ from the clock start a new count.
    const std::vector<Case> cases = {
        // A month not seen yet: year digits swapped, month, then 1.
        {{2025, 10, 1}, "", 52, 10, 52100001},
        {{2031, 3, 1},
         "SavedSerNoAutoYear=52\r\nSavedSerNoAutoMonth=10\r\nSavedSerNoAuto=52100077\r\n",
         13,
         3,
         13030001},
        // The same month: the stored number goes on.
        {{2025, 10, 30},
         "SavedSerNoAutoYear=52\r\nSavedSerNoAutoMonth=10\r\nSavedSerNoAuto=52100077\r\n",
         52,
         10,
         52100077},
        {{2030, 1, 1}, "", 3, 1, 3010001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // The clock is set before construction, because the constructor reads the current month.
        clock.setLocal(c.now);
        // The serial keys live in the [QuorixProf] section, not in [DEFAULT].
        writeIni(iniName(), std::string("[QuorixProf]\r\n") + c.stored);
        auto d = make();
        EXPECT_EQ(d->Settings.ActYear, c.year);
        EXPECT_EQ(d->Settings.ActMonth, c.month);
        EXPECT_EQ(d->Settings.SavedSerNoAutoYear, c.year);
        EXPECT_EQ(d->Settings.SavedSerNoAutoMonth, c.month);
        EXPECT_EQ(d->Settings.SavedSerNoAuto, c.serial);
    }
}

TEST_F(SettingsTest, FoldersThatNoLongerExistFallBack) {
    std::filesystem::create_directories(dataDir() + "kept");
    writeIni(iniName(),
             "[DEFAULT]\r\n"
             "QzcFileName=" +
                 dataDir() +
                 "gone/Line.qzc\r\n"
                 "XlsZielVorlageDir=" +
                 dataDir() +
                 "gone\r\n"
                 "XlsZielFileDir=C:\\Users\\x\\DAT\r\n"
                 "TxtZielFileDir=" +
                 dataDir() +
                 "kept\r\n"
                 "[IncomeInspect]\r\nExcelTemplatePath=" +
                 dataDir() + "kept\r\n");
    auto d = make();
    EXPECT_EQ(d->Settings.QzcFileName, dataDir() + "DAT/DEFAULT.QZC");
    // A missing template folder falls back to the data folder itself, while the output and station
    // paths fall back to DAT.
    EXPECT_EQ(d->Settings.XlsZielVorlageDir, dataDir());
    EXPECT_EQ(d->Settings.XlsZielFileDir, dataDir() + "DAT");
    EXPECT_EQ(d->Settings.TxtZielFileDir, dataDir() + "kept");
    // The template path is given a trailing slash. The load already rewrote the file with it,
    // without any SaveToIni call.
    EXPECT_EQ(d->Settings.IncomeInspectPath, dataDir() + "kept/");
    EXPECT_NE(iniText(iniName()).find("ExcelTemplatePath=" + dataDir() + "kept/\r\n"), std::string::npos);
    // Paths of a Windows installation, or empty ones, name no folder here and
    // never will: they fall back without a word, and the save writes the
    // fallback.
    writeIni(iniName(),
             "[DEFAULT]\r\nQzcFileName=C:\\Daten\\DAT\\A.QZC\r\nXlsZielFileDir=C:\\Users\\x\\DAT\r\n"
             "TxtZielFileDir=\r\n");
    // The old module is destroyed before the new one is built, because a second live instance
    // throws.
    d.reset();
    ScriptedMessageBoxes boxes;
    tDataModuleEnv e = env();
    e.messageBoxes = &boxes;
    d = std::make_unique<TD>(e);
    EXPECT_EQ(d->Settings.QzcFileName, dataDir() + "DAT/DEFAULT.QZC");
    EXPECT_EQ(d->Settings.XlsZielFileDir, dataDir() + "DAT");
    EXPECT_EQ(d->Settings.TxtZielFileDir, dataDir() + "DAT");
    // Paths that are Windows-style or empty fall back without any notice to the operator.
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
    ASSERT_TRUE(d->SaveToIni());
    const std::string saved = iniText(iniName());
    for (const std::string& line :
         {"QzcFileName=" + dataDir() + "DAT/DEFAULT.QZC\r\n", "XlsZielFileDir=" + dataDir() + "DAT\r\n",
          "TxtZielFileDir=" + dataDir() + "DAT\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
}

// The operator's text-file and spreadsheet folders and the station file on
// a share not mounted at the start: the run uses the DAT folder and its
// DEFAULT.QZC and says so in one notice at the load, naming all three;
// builds and saves say nothing more. The file keeps the operator's paths,
// also after a save. A folder chosen anew in the run is saved as chosen;
// the next start with the share mounted uses it again and says nothing.
TEST_F(SettingsTest, FoldersMissingAtTheStartAreSaidOnceAndKeptInTheFile) {
    // The share folder is never created in the first run, so all three paths are missing at the
    // load.
    const std::string share = dir.path() + "/share";
    const std::string station = share + "/qzc/Line.qzc";
    writeIni(iniName(), "[DEFAULT]\r\nTxtZielFileDir=" + share + "/txt\r\nXlsZielFileDir=" + share +
                            "/xls\r\nQzcFileName=" + station + "\r\n");
    ScriptedMessageBoxes boxes;
    tDataModuleEnv e = env();
    e.messageBoxes = &boxes;
    // This looks for a whole key=value line, so a longer path that merely starts with the folder
    // does not count.
    const auto stored = [&](const char* key, const std::string& folder) {
        return iniText(iniName()).find(std::string(key) + "=" + folder + "\r\n") != std::string::npos;
    };
    auto d = std::make_unique<TD>(e);
    EXPECT_EQ(d->Settings.TxtZielFileDir, dataDir() + "DAT");
    EXPECT_EQ(d->Settings.XlsZielFileDir, dataDir() + "DAT");
    EXPECT_EQ(d->Settings.QzcFileName, dataDir() + "DAT/DEFAULT.QZC");
    EXPECT_TRUE(stored("TxtZielFileDir", share + "/txt")) << iniText(iniName());
    EXPECT_TRUE(stored("XlsZielFileDir", share + "/xls")) << iniText(iniName());
    EXPECT_TRUE(stored("QzcFileName", station)) << iniText(iniName());
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    const std::string text = boxes.shown[0];
    // The notice names the three stored paths and both fallbacks. The "DAT\n" entry checks that
    // the DAT folder is named on a line of its own.
    for (const std::string& path :
         {share + "/txt", share + "/xls", station, dataDir() + "DAT\n", dataDir() + "DAT/DEFAULT.QZC"})
        EXPECT_NE(text.find(path), std::string::npos) << path << " in " << text;
    // Device builds, a clear and a rebuild, all with every flag false, must not repeat the notice
    // given at the load.
    d->GetDevices(false, false, false, false, false, false, false);
    d->ClearDevices();
    d->GetDevices(false, false, false, false, false, false, false);

    ASSERT_TRUE(d->SaveToIni());
    EXPECT_TRUE(stored("TxtZielFileDir", share + "/txt")) << iniText(iniName());
    EXPECT_TRUE(stored("XlsZielFileDir", share + "/xls")) << iniText(iniName());
    EXPECT_TRUE(stored("QzcFileName", station)) << iniText(iniName());
    std::filesystem::create_directories(dataDir() + "chosen");
    // A folder chosen during the run replaces the fallback and is saved as chosen, while the other
    // two keys keep the stored share paths.
    d->Settings.XlsZielFileDir = dataDir() + "chosen";
    ASSERT_TRUE(d->SaveToIni());
    EXPECT_TRUE(stored("TxtZielFileDir", share + "/txt")) << iniText(iniName());
    EXPECT_TRUE(stored("XlsZielFileDir", dataDir() + "chosen")) << iniText(iniName());
    EXPECT_EQ(boxes.shown.size(), 1u) << "said once: " << testing::PrintToString(boxes.shown);
    d->ClearDevices();

    d.reset();
    // Only the text and station folders are made. The spreadsheet folder was already changed to
    // one that exists.
    std::filesystem::create_directories(share + "/txt");
    std::filesystem::create_directories(share + "/qzc");
    boxes.shown.clear();
    d = std::make_unique<TD>(e);
    EXPECT_EQ(d->Settings.TxtZielFileDir, share + "/txt");
    EXPECT_EQ(d->Settings.XlsZielFileDir, dataDir() + "chosen");
    EXPECT_EQ(d->Settings.QzcFileName, station);
    d->GetDevices(false, false, false, false, false, false, false);
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
    d->ClearDevices();
}

TEST_F(SettingsTest, OlderIniIsMovedInOnlyWhenTheDataFolderHasNone) {
    writeIni(programDir() + "QuorixProf.INI", "[DEFAULT]\r\nMessplatz=7\r\n");
    {
        auto d = make();
        EXPECT_EQ(d->Messplatz(), 7);
    }
    // The older INI is moved, not copied: the program-folder file is gone after the first start.
    EXPECT_FALSE(std::filesystem::exists(programDir() + "QuorixProf.INI"));

    writeIni(programDir() + "QuorixProf.INI", "[DEFAULT]\r\nMessplatz=9\r\n");
    auto d = make();
    // The data folder now has its own INI, so the older file's 9 is ignored and the file is left
    // in place.
    EXPECT_EQ(d->Messplatz(), 7);
    EXPECT_TRUE(std::filesystem::exists(programDir() + "QuorixProf.INI"));
}

TEST_F(SettingsTest, SaveKeepsOtherKeysOfTheFile) {
    // The LANGUAGE key and the window-size section are not settings fields. A save still has to
    // keep them.
    writeIni(iniName(), "[DEFAULT]\r\nLANGUAGE=English\r\n[Size FrmMain 1920x1080]\r\nLeft=10\r\n");
    auto d = make();
    d->SetMessplatz(3);
    ASSERT_TRUE(d->SaveToIni());
    const std::string text = iniText(iniName());
    EXPECT_NE(text.find("LANGUAGE=English\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Size FrmMain 1920x1080]\r\nLeft=10\r\n"), std::string::npos);
    EXPECT_NE(text.find("Messplatz=3\r\n"), std::string::npos);
}

TEST_F(SettingsTest, FailedSaveLeavesThePreviousFileWhole) {
    auto d = make();
    d->SetMessplatz(5);
    ASSERT_TRUE(d->SaveToIni());
    const std::string before = test::readBytes(iniName());
    // The save writes a temporary file beside the INI first; a folder in its
    // place makes that write fail.
    std::filesystem::create_directory(iniName() + ".tmp~");
    d->SetMessplatz(6);
    // The save fails and the INI keeps its previous bytes exactly.
    EXPECT_FALSE(d->SaveToIni());
    EXPECT_EQ(test::readBytes(iniName()), before);
    std::filesystem::remove(iniName() + ".tmp~");
    // Once the temporary path is free again, the same save succeeds and writes 6.
    EXPECT_TRUE(d->SaveToIni());
    EXPECT_NE(iniText(iniName()).find("Messplatz=6\r\n"), std::string::npos);
}

TEST_F(SettingsTest, UnreadableIniGivesDefaultsAndIsNotReplaced) {
    // A folder where the file should be cannot be read as an INI file.
    std::filesystem::create_directory(iniName());
    auto d = make();
    EXPECT_EQ(d->Messplatz(), 1);
    EXPECT_TRUE(d->CodeWordOpensLock("5096"));
    // The save refuses to write, and the folder standing in the INI's place is left untouched.
    EXPECT_FALSE(d->SaveToIni());
    EXPECT_TRUE(std::filesystem::is_directory(iniName()));
}

TEST_F(SettingsTest, KeyboardEmulationGetsTheClampedPause) {
    // UseSendKey is read from its own [UseSendKey] section, and the 250 ms pause is clamped to
    // 100.
    writeIni(iniName(), "[DEFAULT]\r\nKeybdCodeWait_ms=250\r\n[UseSendKey]\r\nUseSendKey=0\r\n");
    // UseSendInput is preset to true, so the check after make() shows the load sets it from the
    // file.
    keyboard.UseSendInput = true;
    auto d = make();
    EXPECT_EQ(keyboard.KeyDelay.load(), 100);
    EXPECT_FALSE(keyboard.UseSendInput.load());
}

}  // namespace
}  // namespace quorix
