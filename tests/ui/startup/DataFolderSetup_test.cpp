/*
 * Drives SetUpDataFolder and MigrateLanguageIni against a temporary folder laid out with the
 * marker files Public, Personal and PathQuest and up to three INI files, then reads back which
 * markers and INI files remain. A table of cases covers first starts, later starts with one marker
 * set, a PathQuest marker that brings the question back, and the onlyInit switch. Each case fixes
 * the answer the question callback returns and the outcome expected on disk. Separate tests cover
 * a callback that gives no answer and the move of a language INI into the personal INI.
 */
#include "ui/startup/DataFolderSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Which INI files exist, by the tag they hold ("" = missing).
struct Inis {
    // The tag is the file's whole content, so a file moved by the setup keeps its tag and the
    // comparison shows where it went, e.g. "old" found under personal after a move away from
    // older.
    std::string older, personal, pub;
    bool operator==(const Inis&) const = default;
};
// Gives EXPECT_EQ a readable form of both sides when an Inis comparison fails.
std::ostream& operator<<(std::ostream& os, const Inis& i) {
    return os << "{older=" << i.older << " personal=" << i.personal << " public=" << i.pub << "}";
}

// Presence of the three marker files directly in the data folder; markersNow reads them back in
// this same order.
struct Markers {
    bool pub = false, personal = false, pathQuest = false;
    bool operator==(const Markers&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Markers& m) {
    return os << "{Public=" << m.pub << " Personal=" << m.personal << " PathQuest=" << m.pathQuest << "}";
}

// One table row: the layout before the call, the onlyInit switch and the callback's answer, then
// what SetUpDataFolder must report and leave on disk. Rows are written by position, so the table's
// values follow this field order.
struct FolderCase {
    const char* name;
    Markers markers;
    Inis inis;
    bool onlyInit;
    // Returned by the question callback whenever SetUpDataFolder calls it.
    bool answerPublic;
    // expected
    bool asked;
    bool usePublic;
    Markers markersAfter;
    Inis inisAfter;
};

// Makes gtest name a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFolderCases : public ::testing::TestWithParam<FolderCase> {
  protected:
    // The folder path with a trailing slash, then the older, personal and public INI locations;
    // personal and public lie in separate subfolders so both files can exist at once.
    DataFolderPaths paths() const {
        return {dir.path() + "/", dir.file("data/QuorixProf.INI"), dir.file("docs/QuorixProf/QuorixProf.INI"),
                dir.file("public/QuorixProf/QuorixProf.INI")};
    }
    // An empty tag leaves the file absent; otherwise the parent folders are made first, since the
    // subfolders of the personal and public paths are not there beforehand.
    static void put(const std::string& path, const std::string& tag) {
        if (tag.empty()) return;
        fs::create_directories(fs::path(path).parent_path());
        test::writeBytes(path, tag);
    }
    // Reads a missing file as the empty tag, the inverse of put.
    static std::string tagOf(const std::string& path) {
        return fs::exists(path) ? test::readBytes(path) : "";
    }
    Markers markersNow() const {
        return {fs::exists(dir.file("Public")), fs::exists(dir.file("Personal")),
                fs::exists(dir.file("PathQuest"))};
    }

    test::TempDir dir;
};

TEST_P(DataFolderCases, MarkersAndMoves) {
    const FolderCase& c = GetParam();
    const DataFolderPaths p = paths();
    // Markers are empty files; only their presence counts.
    if (c.markers.pub) test::writeBytes(dir.file("Public"), "");
    if (c.markers.personal) test::writeBytes(dir.file("Personal"), "");
    if (c.markers.pathQuest) test::writeBytes(dir.file("PathQuest"), "");
    put(p.olderIniName, c.inis.older);
    put(p.personalIniName, c.inis.personal);
    put(p.publicIniName, c.inis.pub);

    bool askedWithPublic = false;
    // The callback records the argument it was given; that must equal whether the Public marker
    // was set before the call.
    const DataFolderChoice got = SetUpDataFolder(p, c.onlyInit, [&](bool currentlyPublic) {
        askedWithPublic = currentlyPublic;
        return c.answerPublic;
    });
    EXPECT_EQ(got.asked, c.asked);
    EXPECT_EQ(got.usePublicDir, c.usePublic);
    // Without a question the recorded argument is never written, so it is compared only when the
    // result reports asked.
    if (got.asked) {
        EXPECT_EQ(askedWithPublic, c.markers.pub);
    }
    // In each row that asks, the chosen marker alone remains and PathQuest is gone; the onlyInit
    // row leaves no marker at all.
    EXPECT_EQ(markersNow(), c.markersAfter);
    // An INI moves only into an empty place: rows that already hold the destination INI expect
    // both files unchanged.
    EXPECT_EQ((Inis{tagOf(p.olderIniName), tagOf(p.personalIniName), tagOf(p.publicIniName)}), c.inisAfter);
}

// Reading a row, e.g. FirstStartPublicTakesThePersonalIni: no markers, only the older INI holding
// "old", onlyInit false, answer public; expected asked and usePublic true, the Public marker
// alone, and "old" now in the public INI with the older file gone.
INSTANTIATE_TEST_SUITE_P(
    FirstAndLaterStarts, DataFolderCases,
    ::testing::Values(
        FolderCase{"FirstStartPersonal",
                   {},
                   {"old", "", ""},
                   false,
                   false,
                   true,
                   false,
                   {false, true, false},
                   {"", "old", ""}},
        FolderCase{"FirstStartPublicTakesThePersonalIni",
                   {},
                   {"old", "", ""},
                   false,
                   true,
                   true,
                   true,
                   {true, false, false},
                   {"", "", "old"}},
        FolderCase{
            "FirstStartPublicWithoutAnyIni", {}, {}, false, true, true, true, {true, false, false}, {}},
        FolderCase{"PublicMarkedNoQuestion",
                   {true, false, false},
                   {"", "per", ""},
                   false,
                   true,
                   false,
                   true,
                   {true, false, false},
                   {"", "per", ""}},
        FolderCase{"PersonalMarkedOlderIniMovesIn",
                   {false, true, false},
                   {"old", "", ""},
                   false,
                   false,
                   false,
                   false,
                   {false, true, false},
                   {"", "old", ""}},
        FolderCase{"OlderIniNeverReplacesThePersonal",
                   {false, true, false},
                   {"old", "per", ""},
                   false,
                   false,
                   false,
                   false,
                   {false, true, false},
                   {"old", "per", ""}},
        FolderCase{"PathQuestBesidePublicAsksAgain",
                   {true, false, true},
                   {"", "", "pub"},
                   false,
                   true,
                   true,
                   true,
                   {true, false, false},
                   {"", "", "pub"}},
        FolderCase{"PublicToPersonalTakesThePublicIni",
                   {true, false, true},
                   {"", "", "pub"},
                   false,
                   false,
                   true,
                   false,
                   {false, true, false},
                   {"", "pub", ""}},
        FolderCase{"PublicToPersonalKeepsAnExistingPersonal",
                   {true, false, true},
                   {"", "per", "pub"},
                   false,
                   false,
                   true,
                   false,
                   {false, true, false},
                   {"", "per", "pub"}},
        FolderCase{"PersonalToPublicKeepsAnExistingPublic",
                   {false, true, true},
                   {"", "per", "pub"},
                   false,
                   true,
                   true,
                   true,
                   {true, false, false},
                   {"", "per", "pub"}},
        FolderCase{"SamePublicChoiceAgainMovesNothing",
                   {true, false, true},
                   {"", "per", ""},
                   false,
                   true,
                   true,
                   true,
                   {true, false, false},
                   {"", "per", ""}},
        FolderCase{"SwitchINeverAsks",
                   {},
                   {"old", "", ""},
                   true,
                   true,
                   false,
                   false,
                   {false, false, false},
                   {"", "old", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A callback returning std::nullopt leaves the question unanswered: the result still reports asked
// and keeps the public choice of the existing Public marker, and no marker is added or removed.
TEST(DataFolderSetupTest, AnUnansweredQuestionChangesNothing) {
    test::TempDir dir;
    test::writeBytes(dir.file("Public"), "");
    test::writeBytes(dir.file("PathQuest"), "");
    const DataFolderPaths p{dir.path() + "/", dir.file("old.INI"), dir.file("per/Q.INI"),
                            dir.file("pub/Q.INI")};
    const DataFolderChoice got = SetUpDataFolder(p, false, [](bool) { return std::nullopt; });
    EXPECT_TRUE(got.asked);
    EXPECT_TRUE(got.usePublicDir);
    EXPECT_TRUE(fs::exists(dir.file("Public")));
    EXPECT_TRUE(fs::exists(dir.file("PathQuest")));
    EXPECT_FALSE(fs::exists(dir.file("Personal")));
}

// Covers the move of a separate language INI in the data folder into the DEFAULT section of the
// personal INI.
class LanguageIniTest : public ::testing::Test {
  protected:
    DataFolderPaths paths() const {
        return {dir.path() + "/", dir.file("old.INI"), dir.file("docs/Q.INI"), dir.file("pub/Q.INI")};
    }
    std::string languageInPersonalIni() {
        tPgIniFile ini(paths().personalIniName);
        return ini.ReadString("DEFAULT", "LANGUAGE", "<none>");
    }
    test::TempDir dir;
};

TEST_F(LanguageIniTest, TheLanguageMovesIntoThePersonalIni) {
    {
        // The inner block ends the writer's lifetime before SetUpDataFolder reads the file.
        tPgIniFile lang(dir.file("Language.ini"));
        lang.WriteString("DEFAULT", "LANGUAGE", "English");
    }
    test::writeBytes(dir.file("Personal"), "");
    // An empty callback suffices because with the Personal marker set no question is asked, as in
    // PersonalMarkedOlderIniMovesIn.
    SetUpDataFolder(paths(), false, {});
    EXPECT_EQ(languageInPersonalIni(), "English");
    EXPECT_FALSE(fs::exists(dir.file("Language.ini")));
}

TEST_F(LanguageIniTest, WithoutAKeyTheLanguageIsGerman) {
    // An upper-case file name with no DEFAULT/LANGUAGE key is still found and removed, and Deutsch
    // is written as the language.
    test::writeBytes(dir.file("LANGUAGE.INI"), "[OTHER]\r\nX=1\r\n");
    MigrateLanguageIni(paths());
    EXPECT_EQ(languageInPersonalIni(), "Deutsch");
    EXPECT_FALSE(fs::exists(dir.file("LANGUAGE.INI")));
}

TEST_F(LanguageIniTest, KeptWhenThePersonalIniCannotBeWritten) {
    test::writeBytes(dir.file("Language.ini"), "[DEFAULT]\r\nLANGUAGE=English\r\n");
    // A file where the personal folder should be: nothing can be written there.
    test::writeBytes(dir.file("docs"), "");
    MigrateLanguageIni(paths());
    // The failed write keeps the source file, so the language setting is not lost.
    EXPECT_TRUE(fs::exists(dir.file("Language.ini")));
}

TEST_F(LanguageIniTest, SwitchILeavesTheLanguageAlone) {
    test::writeBytes(dir.file("Language.ini"), "[DEFAULT]\r\nLANGUAGE=English\r\n");
    // With onlyInit set, the language INI stays where it is and no personal INI is created.
    SetUpDataFolder(paths(), true, {});
    EXPECT_TRUE(fs::exists(dir.file("Language.ini")));
    EXPECT_FALSE(fs::exists(paths().personalIniName));
}

}  // namespace
}  // namespace quorix
