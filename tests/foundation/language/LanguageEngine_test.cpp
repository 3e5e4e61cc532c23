/*
 * Tests tLanguageEngine against language files written into a temporary program folder. The
 * fixture writes UTF-8 .LLNG files and passes a tLanguagePlaces whose callbacks find those files
 * and name the two INIs and the change file. A test makes an engine, calls Init, then sets
 * LngName. Texts are translated either inside an OpenLngFile/CloseLngFile series with Translate,
 * or one at a time with TranslateEntry, which records each text it hands out so it can be mapped
 * back later. SaveChangeFile or the engine's end writes those records.
 */
#include "foundation/language/LanguageEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CodePage.h"
#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// UTF-8 byte order mark, put in front of every fixture language file.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A program folder with language files, the two program INIs and the
// change file in a data folder, all below one temporary folder.
class LanguageEngineTest : public ::testing::Test {
  protected:
    LanguageEngineTest() {
        std::filesystem::create_directories(dir.file("prog"));
        std::filesystem::create_directories(dir.file("data"));
        // The Deutsch file maps each key to its own text, so German text shown on screen maps back
        // to its key.
        writeLng("Deutsch",
                 "[Form]\r\n~Gerät=Gerät\r\n~Kanal=Kanal\r\n~  Einzug=Einzug\r\n~&Datei=&Datei\r\n"
                 "[_]\r\n~Excel=Excel\r\n");
        // The English file holds the rule cases: a comment line that must define nothing, blanks
        // around key and value, blanks after "~" in a key, and "?" as a value that counts as
        // missing.
        writeLng("English",
                 "[Form]\r\n"
                 "; a comment line ~Gerät=Comment\r\n"
                 "~Gerät=Device\r\n"
                 "  ~Kanal  =  Channel  \r\n"
                 "~  Einzug=Indent\r\n"
                 "~&Datei=&File\r\n"
                 "~Offen=?\r\n"
                 "[_]\r\n~Excel=Spreadsheet\r\n");
        // Its block is written [FORM] and it has no [_] block; lookups under "Form" still find it,
        // so block names match regardless of case.
        writeLng("Français",
                 "[FORM]\r\n~Gerät=Appareil\r\n~Kanal=Canal\r\n~  Einzug=Retrait\r\n~&Datei=&Fichier\r\n");
    }

    void writeLng(const std::string& name, std::string_view utf8) {
        writeBytes(dir.file("prog/" + name + ".LLNG"), std::string(kBom) + std::string(utf8));
    }

    tLanguagePlaces places() {
        tLanguagePlaces p;
        p.programDir = dir.file("prog/");
        const std::string prog = dir.file("prog/");
        // Returns the full path when the file exists and an empty path otherwise, which is how a
        // missing language file shows.
        p.findLngFile = [prog](const std::string& name) {
            const std::string path = prog + name;
            return std::filesystem::exists(path) ? path : std::string();
        };
        p.userIniName = [this] { return dir.file("data/QuorixProf.INI"); };
        p.olderIniName = [this] { return dir.file("prog/QuorixProf.INI"); };
        // Reads the member at call time, so a test can point changeFile elsewhere before making
        // the engine.
        p.changeFileName = [this] { return changeFile; };
        return p;
    }

    tLanguageEngine makeEngine(const std::string& language) {
        tLanguageEngine engine(places());
        // Init comes first because it reads the INI language (Deutsch when there is none) and
        // would replace a name set earlier.
        engine.Init();
        engine.LngName = language;
        return engine;
    }

    TempDir dir;
    // Declared after dir, since its initializer uses dir.file.
    std::string changeFile = dir.file("data/QuorixProf.TMP");
};

struct TranslateCase {
    const char* entry;
    bool hotKey;
    const char* expected;
};

TEST_F(LanguageEngineTest, TranslatesByTheRulesOfTheLanguageFile) {
    const TranslateCase cases[] = {
        {"~Gerät", false, "Device"},
        {"~Gerät  ", false, "Device"},            // the source text is trimmed
        {"  ~Gerät", false, "  ~Gerät"},          // only a leading "~" makes a source text
        {"~GERÄT", false, "Device"},              // keys are found regardless of case
        {"~Kanal", false, "Channel"},             // keys and values trimmed at the "="
        {"~Kanal #5", false, "Channel 5"},        // suffix untranslated, the blank before "#" kept
        {"~Kanal#12 mm", false, "Channel12 mm"},  // no blank before "#": none added
        {"~Kanal   #5", false, "Channel 5"},      // the key of a "#" text is its trimmed head
        {"~  Einzug", false, "  Indent"},         // blanks after "~" go in front
        {"~&Datei", true, "&File"},               // accelerator kept
        {"~&Datei", false, "File"},               // first "&" removed
        {"~Fehlt", false, "~Fehlt"},              // missing: the source text shows
        {"~Fehlt #3 ", false, "~Fehlt #3"},       // ... trimmed, with its suffix
        {"~  Fehlt", false, "~  Fehlt"},          // ... with its blanks, not blanks and "?"
        {"~Offen", false, "~Offen"},              // "?" counts as missing
        {"Messgerät 42", false, "Messgerät 42"},  // not a source text: unchanged
        {"  Messgerät ", false, "  Messgerät "},
        {"", false, ""},
    };
    tLanguageEngine engine = makeEngine("English");
    // Translate works only inside an open series, as the last check after CloseLngFile shows.
    ASSERT_TRUE(engine.OpenLngFile(0));
    for (const TranslateCase& c : cases)
        EXPECT_EQ(engine.Translate("Form", c.entry, c.hotKey), c.expected) << c.entry;
    EXPECT_EQ(engine.Translate("", "~Excel", false), "Spreadsheet") << "an empty block is \"_\"";
    EXPECT_EQ(engine.Translate("Other", "~Gerät", false), "~Gerät") << "blocks are separate";
    engine.CloseLngFile();
    EXPECT_EQ(engine.Translate("Form", "~Gerät", false), "~Gerät") << "nothing translates outside a series";
}

TEST_F(LanguageEngineTest, TextsHandedOutTranslateAgainIntoTheNextLanguageAndBack) {
    tLanguageEngine engine = makeEngine("English");
    // The engine remembers what it handed out, so a shown text such as "Channel 5" is found again
    // as "~Kanal #5" and goes into the next language. Texts it never translated, such as "~Fehlt"
    // and "COM 3", pass through unchanged.
    const std::vector<std::string> sources{"~Gerät", "~Kanal #5", "~  Einzug", "~&Datei", "~Fehlt", "COM 3"};
    std::vector<std::string> shown;
    for (const auto& s : sources) shown.push_back(engine.TranslateEntry(1, "Form", s, true));
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Device", "Channel 5", "  Indent", "&File", "~Fehlt", "COM 3"}));

    engine.LngName = "Français";
    for (auto& s : shown) s = engine.TranslateEntry(1, "Form", s, true);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Appareil", "Canal 5", "  Retrait", "&Fichier", "~Fehlt", "COM 3"}));

    engine.LngName = "Deutsch";
    for (auto& s : shown) s = engine.TranslateEntry(1, "Form", s, true);
    EXPECT_EQ(shown, (std::vector<std::string>{"Gerät", "Kanal 5", "  Einzug", "&Datei", "~Fehlt", "COM 3"}));

    // EncodeEntry gives back the source text and rebuilds the "#" suffix: "Kanal 5" becomes
    // "~Kanal #5"; unknown text comes back as it is.
    EXPECT_EQ(engine.EncodeEntry(1, "Form", "Kanal 5"), "~Kanal #5");
    EXPECT_EQ(engine.EncodeEntry(1, "Form", "unknown"), "unknown");
}

TEST_F(LanguageEngineTest, TheChangeFileRecordsTheRunAsUtf8) {
    // A stale change file is deleted when the engine is set up, before any record exists.
    writeBytes(changeFile, "left over from the last run");
    tLanguageEngine engine = makeEngine("English");
    EXPECT_FALSE(std::filesystem::exists(changeFile)) << "a new run starts without records";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Kanal #5", false), "Channel 5");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");
    EXPECT_FALSE(std::filesystem::exists(changeFile)) << "single texts do not write the file";
    engine.SaveChangeFile();
    // Layout: the BOM, the [Form] line, then shown=source lines in order of first hand-out and a
    // closing blank line, all with CRLF.
    EXPECT_EQ(readBytes(changeFile),
              std::string(kBom) + "[Form]\r\nChannel 5=~Kanal #5\r\nDevice=~Gerät\r\n\r\n");
}

TEST_F(LanguageEngineTest, TheChangeFileIsWrittenOnlyWhenItsRecordsChangedAndAtTheEnd) {
    {
        // The inner scope ends the engine, and its end writes records added since the last save.
        tLanguageEngine engine = makeEngine("English");
        engine.TranslateEntry(0, "Form", "~Gerät", false);
        engine.SaveChangeFile();
        ASSERT_TRUE(std::filesystem::exists(changeFile));
        std::filesystem::remove(changeFile);

        // The same text again records nothing new: no write.
        engine.TranslateEntry(0, "Form", "~Gerät", false);
        // A Translate inside a series of a text already recorded adds no record either.
        ASSERT_TRUE(engine.OpenLngFile(0));
        engine.Translate("Form", "~Gerät", true);
        engine.CloseLngFile();
        engine.SaveChangeFile();
        EXPECT_FALSE(std::filesystem::exists(changeFile)) << "written although nothing changed";

        // Only this new text counts as a change; it is not written until the engine ends.
        engine.TranslateEntry(0, "Form", "~Kanal", false);
        EXPECT_FALSE(std::filesystem::exists(changeFile));
    }
    // The engine's end (the program's close) writes what changed since.
    EXPECT_EQ(readBytes(changeFile), std::string(kBom) + "[Form]\r\nDevice=~Gerät\r\nChannel=~Kanal\r\n\r\n");
}

// Each language file is read once and kept, so later changes on disk are not seen until Init. A
// language whose file was missing is not kept and is looked for again on each use.
TEST_F(LanguageEngineTest, ALanguageFileIsReadOncePerLanguageUntilInit) {
    tLanguageEngine engine = makeEngine("English");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");
    engine.LngName = "Français";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Appareil");

    // Changed on disk: the texts already read serve on, for either language.
    writeLng("English", "[Form]\r\n~Gerät=Changed\r\n");
    // Both files change on disk, but the texts already read for each language are what the lookups
    // return.
    writeLng("Français", "[Form]\r\n~Gerät=Modifié\r\n");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Appareil");
    engine.LngName = "English";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");

    // A file that was missing is looked for again.
    engine.LngName = "Klingonisch";
    // No file yet: the source text shows.
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "~Gerät");
    writeLng("Klingonisch", "[Form]\r\n~Gerät=jan\r\n");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "jan");

    // Init drops the texts already read, so the changed English file is read again.
    engine.Init();
    engine.LngName = "English";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Changed") << "Init reads the files anew";
}

TEST_F(LanguageEngineTest, WithoutWritingTheRecordsStillServeALanguageChange) {
    tLanguageEngine engine = makeEngine("English");
    // With writing off the records are still kept in memory, which is why "Device" maps to
    // Français below.
    engine.WriteChangeFile = false;
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");
    engine.SaveChangeFile();
    EXPECT_FALSE(std::filesystem::exists(changeFile));
    engine.LngName = "Français";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "Device", false), "Appareil");
}

TEST_F(LanguageEngineTest, DeutschEntryUsesTheGermanFileWhateverTheLanguage) {
    tLanguageEngine engine = makeEngine("English");
    // DeutschEntry reads from the Deutsch file whatever LngName is, and without hotKey the "&" is
    // dropped.
    EXPECT_EQ(engine.DeutschEntry(0, "Form", "~&Datei", false), "Datei");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");

    // Inside a series the series goes on in its own language afterwards.
    ASSERT_TRUE(engine.OpenLngFile(0));
    // A DeutschEntry or EncodeEntry inside an English series does not switch the series' language.
    EXPECT_EQ(engine.DeutschEntry(0, "Form", "~Kanal", false), "Kanal");
    EXPECT_EQ(engine.EncodeEntry(0, "Form", "Device"), "~Gerät");
    EXPECT_EQ(engine.Translate("Form", "~Kanal", false), "Channel");
    engine.CloseLngFile();
}

TEST_F(LanguageEngineTest, FileWithoutByteOrderMarkIsReadInTheAnsiCodePage) {
    // With no byte order mark the bytes are taken in the ANSI code page; the expected "Gerät ½"
    // shows them converted to UTF-8.
    writeBytes(dir.file("prog/Ansi.LLNG"), "[Form]\r\n~Ger\xE4t=Ger\xE4t \xBD\r\n");
    // A UTF-16LE file starts with FF FE; its body is made with utf8ToUtf16le.
    writeBytes(dir.file("prog/Wide.LLNG"), "\xFF\xFE" + utf8ToUtf16le("[Form]\r\n~G=ä\r\n"));
    tLanguageEngine engine = makeEngine("Ansi");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Gerät ½");
    engine.LngName = "Wide";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~G", false), "ä");
}

TEST_F(LanguageEngineTest, MissingOrUnreadableFilesLeaveTheTextsUntranslated) {
    tLanguageEngine engine = makeEngine("Klingonisch");
    EXPECT_FALSE(engine.OpenLngFile(0));
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "~Gerät");
    EXPECT_EQ(engine.EncodeEntry(0, "Form", "Device"), "Device");

    // A language file that cannot be read (a folder in its place).
    std::filesystem::create_directories(dir.file("prog/Kaputt.LLNG"));
    // A folder named like the language file exists, but opening it as a file fails.
    engine.LngName = "Kaputt";
    EXPECT_FALSE(engine.OpenLngFile(0));
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "~Gerät");
}

TEST_F(LanguageEngineTest, AChangeFileThatCannotBeWrittenCostsOnlyItsCopy) {
    // Set before the engine is made. Translation and a language change still work when the file
    // cannot be written; only the file itself is lost.
    changeFile = dir.file("no-such-folder/QuorixProf.TMP");
    tLanguageEngine engine = makeEngine("English");
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "~Gerät", false), "Device");
    engine.LngName = "Français";
    EXPECT_EQ(engine.TranslateEntry(0, "Form", "Device", false), "Appareil");
    engine.SaveChangeFile();
    EXPECT_FALSE(std::filesystem::exists(changeFile));
}

class IniLanguage : public LanguageEngineTest {
  protected:
    void writeIni(const std::string& path, const std::string& language) {
        tPgIniFile ini(path);
        ini.WriteString("DEFAULT", "LANGUAGE", language);
        // FlushBuffer writes the INI to disk; the ASSERT ends the test when that fails.
        ASSERT_TRUE(ini.FlushBuffer());
    }
    std::string readIni(const std::string& path) {
        tPgIniFile ini(path);
        return ini.ReadString("DEFAULT", "LANGUAGE", "<none>");
    }
};

TEST_F(IniLanguage, EmptyOrMissingGivesDeutsch) {
    // Without any INI, Init gives Deutsch with UserPath false and creates no file.
    tLanguageEngine engine(places());
    engine.Init();
    EXPECT_EQ(engine.LngName, "Deutsch");
    EXPECT_FALSE(engine.UserPath);
    EXPECT_FALSE(std::filesystem::exists(dir.file("prog/QuorixProf.INI"))) << "reading creates nothing";

    // An empty LANGUAGE in the data-folder INI also gives Deutsch, but UserPath turns true because
    // that INI was found.
    writeIni(dir.file("data/QuorixProf.INI"), "");
    engine.LngName = "English";
    engine.ReadIniLanguage();
    EXPECT_EQ(engine.LngName, "Deutsch");
    EXPECT_TRUE(engine.UserPath);
}

TEST_F(IniLanguage, AnUnreadableIniGivesDeutschAndEndsNothing) {
    // A folder stands in place of the INI: reading gives Deutsch, and writing leaves the folder in
    // place.
    std::filesystem::create_directories(dir.file("data/QuorixProf.INI"));  // there, but no file
    tLanguageEngine engine(places());
    engine.LngName = "English";
    engine.ReadIniLanguage();
    EXPECT_EQ(engine.LngName, "Deutsch");
    engine.WriteIniLanguage();
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("data/QuorixProf.INI")));
}

TEST_F(IniLanguage, IsReadFromAndWrittenToTheSameIni) {
    // No data folder (yet): the older INI of the program folder.
    std::filesystem::remove_all(dir.file("data"));
    // The language is written back to the INI it was read from: the program-folder INI while there
    // is no data folder, then the data-folder INI once it exists. The older INI keeps "Français".
    writeIni(dir.file("prog/QuorixProf.INI"), "English");
    tLanguageEngine engine(places());
    engine.ReadIniLanguage();
    EXPECT_EQ(engine.LngName, "English");
    EXPECT_FALSE(engine.UserPath);
    engine.LngName = "Français";
    engine.WriteIniLanguage();
    EXPECT_EQ(readIni(dir.file("prog/QuorixProf.INI")), "Français");
    std::filesystem::create_directories(dir.file("data"));

    writeIni(dir.file("data/QuorixProf.INI"), "Deutsch");
    engine.ReadIniLanguage();
    EXPECT_EQ(engine.LngName, "Deutsch");
    EXPECT_TRUE(engine.UserPath);
    engine.LngName = "English";
    engine.WriteIniLanguage();
    EXPECT_EQ(readIni(dir.file("data/QuorixProf.INI")), "English");
    EXPECT_EQ(readIni(dir.file("prog/QuorixProf.INI")), "Français");
}

TEST_F(LanguageEngineTest, LanguageListHoldsTheLanguageFilesOfTheProgramFolder) {
    // The extension is matched regardless of case, so Español.llng counts and readme.txt does not;
    // the names come back sorted and without their extension.
    writeBytes(dir.file("prog/Español.llng"), "");
    writeBytes(dir.file("prog/readme.txt"), "");
    tLanguageEngine engine(places());
    EXPECT_EQ(engine.LanguageNames(),
              (std::vector<std::string>{"Deutsch", "English", "Español", "Français"}));
}

}  // namespace
}  // namespace quorix

namespace quorix {
namespace {

// Texts of labels with several lines keep their line breaks through a file:
// "\n" in the file, a line break in memory, and back when written.
TEST(LanguageFileLines, LineBreaksStandAsBackslashN) {
    tLanguageFile file;
    // In the file a backslash followed by n stands for a line break; a double backslash is left as
    // it is.
    file.LoadFromBytes("\xEF\xBB\xBF[F]\r\n~Zeile 1\\nZeile 2=Line 1\\nLine 2\r\n~Pfad C:\\\\x=C:\\\\x\r\n");
    EXPECT_EQ(file.Find("F", "~Zeile 1\nZeile 2"), "Line 1\nLine 2");
    EXPECT_EQ(file.Find("F", "~Pfad C:\\\\x"), "C:\\\\x");  // other backslashes stay as they are
    // Set turns both the CRLF in the key and the LF in the text into backslash-n when writing.
    file.Set("F", "~A\r\nB", "a\nb");
    EXPECT_NE(file.ToBytes().find("~A\\nB=a\\nb\r\n"), std::string::npos);
    tLanguageFile again;
    // Loading what ToBytes wrote gives back the same texts.
    again.LoadFromBytes(file.ToBytes());
    EXPECT_EQ(again.Find("F", "~Zeile 1\nZeile 2"), "Line 1\nLine 2");
}

}  // namespace
}  // namespace quorix
