/*
 * Checks how a code word is kept and matched: a tCodeWord stores only a salted argon2id hash and
 * compares entries exactly, and the data module and installation settings layer a default and a
 * master code word on top of it. The first tests use tCodeWord alone; the fixture tests write INI
 * files, build a data module with make() and ask it through CodeWordOpensLock.
 */
#include "engine/settings/CodeWord.h"

#include <gtest/gtest.h>

#include "engine/settings/InstallSettings.h"
#include "engine/datamodule/TD.h"
#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

using test::DataModuleTest;

TEST(CodeWord, ComparesExactlyAndKeepsOnlyAHash) {
    tCodeWord cw(tCodeWordStrength::Minimum());
    // An object with no stored value refuses every entry, even the empty one, which sets it apart
    // from a stored empty code word below.
    EXPECT_FALSE(cw.Matches(""));  // nothing set yet
    ASSERT_TRUE(cw.Set("Kennwort"));
    EXPECT_TRUE(tCodeWord::IsProtectedForm(cw.Stored()));
    EXPECT_EQ(cw.Stored().find("Kennwort"), std::string::npos);
    EXPECT_TRUE(cw.Matches("Kennwort"));
    EXPECT_FALSE(cw.Matches("kennwort"));
    EXPECT_FALSE(cw.Matches("Kennwort "));
    EXPECT_FALSE(cw.Matches(""));

    // Two hashes of one word differ (salted) and both verify.
    tCodeWord other(tCodeWordStrength::Minimum());
    ASSERT_TRUE(other.Set("Kennwort"));
    EXPECT_NE(other.Stored(), cw.Stored());
    // The reread object gets the other's text through SetStored, which takes it as already hashed
    // and keeps it unchanged, so verifying works from the stored text alone.
    tCodeWord reread(tCodeWordStrength::Minimum());
    ASSERT_TRUE(reread.SetStored(other.Stored()));
    EXPECT_EQ(reread.Stored(), other.Stored());
    EXPECT_TRUE(reread.Matches("Kennwort"));
}

TEST(CodeWord, TheProgramsStrengthVerifies) {
    tCodeWord cw;  // the interactive work factors the program uses
    ASSERT_TRUE(cw.Set("5096"));
    // The hash was made at the program's default strength but this reader uses Minimum, so the
    // stored text must carry its own work factors for the match to succeed.
    tCodeWord reread(tCodeWordStrength::Minimum());
    ASSERT_TRUE(reread.SetStored(cw.Stored()));
    EXPECT_TRUE(reread.Matches("5096"));
    EXPECT_FALSE(reread.Matches("5097"));
}

TEST(CodeWord, EmptyCodeWordOpensOnlyWithEmptyEntry) {
    tCodeWord cw(tCodeWordStrength::Minimum());
    // A stored empty value is a real code word: it opens with "" and with nothing else.
    ASSERT_TRUE(cw.SetStored(""));
    EXPECT_TRUE(cw.Matches(""));
    EXPECT_FALSE(cw.Matches("5096"));
}

using CodeWordFileTest = DataModuleTest;

TEST_F(CodeWordFileTest, LegacyPlainValueUnlocksAndIsStoredHashed) {
    // The code word sits in plain text, as an INI from before hashing would hold it.
    writeIni(iniName(), "[DEFAULT]\r\nIsSuperUser=0\r\nCodeWord=Alt-Kennwort\r\n");
    {
        auto d = make();
        EXPECT_FALSE(d->Settings.IsSuperUser);
        EXPECT_TRUE(d->CodeWordOpensLock("Alt-Kennwort"));
        EXPECT_FALSE(d->CodeWordOpensLock("5096"));
    }
    const std::string text = iniText(iniName());
    EXPECT_EQ(text.find("Alt-Kennwort"), std::string::npos);
    EXPECT_NE(text.find("CodeWord=$argon2id$"), std::string::npos);
    auto d = make();
    EXPECT_TRUE(d->CodeWordOpensLock("Alt-Kennwort"));
}

// Without an own code word the default one opens; the master one opens in every case, and setting
// an own code word makes the default one stop opening.
TEST_F(CodeWordFileTest, InstallationSettingsGiveDefaultAndMasterCodeWord) {
    writeIni(programDir() + "Installation.INI",
             "[CodeWord]\r\nDefaultCodeWord=1357\r\nMasterCodeWord=8642\r\n");
    auto d = make();
    EXPECT_TRUE(d->CodeWordOpensLock("1357"));
    EXPECT_FALSE(d->CodeWordOpensLock("5096"));
    EXPECT_TRUE(d->CodeWordOpensLock("8642"));
    ASSERT_TRUE(d->SetCodeWord("neu"));
    EXPECT_TRUE(d->CodeWordOpensLock("neu"));
    EXPECT_TRUE(d->CodeWordOpensLock("8642"));
    EXPECT_FALSE(d->CodeWordOpensLock("1357"));
    // The master code word inside a text line is replaced by four stars.
    EXPECT_EQ(d->Install.MaskMasterCodeWord("S 00012345 8642\r"), "S 00012345 ****\r");
}

TEST(InstallSettings, WithoutAFileNoMasterCodeWordOpens) {
    test::TempDir dir;
    // No Installation.INI exists in the fresh temp folder, so every value comes from the built-in
    // defaults.
    const tInstallSettings s = tInstallSettings::Read(dir.path() + "/");
    EXPECT_EQ(s.DefaultCodeWord, "5096");
    EXPECT_FALSE(s.IsMasterCodeWord(""));
    EXPECT_FALSE(s.IsMasterCodeWord("5096"));
    EXPECT_EQ(s.MaskMasterCodeWord("T 000000815"), "T 000000815");
    // Reading never creates the installation's file.
    EXPECT_FALSE(std::filesystem::exists(tInstallSettings::FileName(dir.path() + "/")));
}

TEST(InstallSettings, MaskReplacesEveryOccurrence) {
    tInstallSettings s;
    s.MasterCodeWord = "77";
    // Matches are taken left to right without overlap, and each becomes four stars whatever its
    // length: "777 77" yields "77"→"****", then "7", " ", and "77"→"****".
    EXPECT_EQ(s.MaskMasterCodeWord("777 77"), "****7 ****");
    EXPECT_EQ(s.MaskMasterCodeWord(""), "");
}

}  // namespace
}  // namespace quorix
