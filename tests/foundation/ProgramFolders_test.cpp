/*
 * Tests how InitProgramFolders fills the shared Folders() record from a FolderEnvironment:
 * program, data, personal and public folders and the ini name, a DIR.INI that may move the data
 * folder, and the fatal result when that folder cannot be made. Tests that read the record call
 * InitProgramFolders first, so each sets it up anew. The folder search for language files,
 * PathResolver's mapping of Windows-style names onto case-sensitive folders, and moveFileNoReplace
 * are covered as well.
 */
#include "foundation/ProgramFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/MoveFile.h"
#include "foundation/PathResolver.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

class Folders_ : public ::testing::Test {
  protected:
    TempDir root;
    // Creates the program folder and puts home, XDG config and public folders under the temporary
    // root, so no test touches real user folders.
    FolderEnvironment env(const std::string& programFolder) {
        fs::create_directories(programFolder);
        FolderEnvironment e;
        e.exeFileName = programFolder + "/QuorixProf";
        e.home = root.file("home");
        e.xdgConfigHome = root.file("home/.config");
        e.publicDocuments = root.file("public");
        return e;
    }
};

// The .bin suffix is stripped for the base name and the ini name; without DIR.INI the data folder
// is the program folder, and the personal folder is Documents under home but is not created.
TEST_F(Folders_, ProgramFolderAndDerivedNames) {
    auto e = env(root.file("opt/quorix"));
    e.exeFileName += ".bin";
    ASSERT_TRUE(InitProgramFolders(e).ok);
    EXPECT_EQ(Folders().ProgramPath, root.file("opt/quorix/"));
    EXPECT_EQ(Folders().ExeBaseName, "QuorixProf");
    EXPECT_EQ(Folders().DataDir, Folders().ProgramPath);
    EXPECT_EQ(Folders().IniName, root.file("opt/quorix/QuorixProf.INI"));
    EXPECT_EQ(Folders().PersonalDir, root.file("home/Documents/QuorixProf/"));
    EXPECT_EQ(Folders().PublicDir, root.file("public/QuorixProf/"));
    EXPECT_FALSE(fs::exists(Folders().PersonalDir));
}

// user-dirs.dirs moves the documents folder, with $HOME expanded to the environment's home; asking
// for the personal folder creates it.
TEST_F(Folders_, DocumentsFolderFromTheXdgUserFolders) {
    auto e = env(root.file("opt/quorix"));
    fs::create_directories(e.xdgConfigHome);
    writeBytes(e.xdgConfigHome + "/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    ASSERT_TRUE(InitProgramFolders(e).ok);
    EXPECT_EQ(GetPersonalDocumentsDir(), root.file("home/Dokumente"));
    EXPECT_EQ(GetPersonalDir(), root.file("home/Dokumente/QuorixProf/"));
    EXPECT_TRUE(fs::is_directory(root.file("home/Dokumente/QuorixProf")));
}

// UsePublicDir switches GetUserDir and GetUserIniName between the public and personal folders;
// GetUserDir creates the folder it returns.
TEST_F(Folders_, UserDirFollowsThePublicChoiceAndCreatesIt) {
    ASSERT_TRUE(InitProgramFolders(env(root.file("opt/q"))).ok);
    Folders().UsePublicDir = true;
    EXPECT_EQ(GetUserDir(), root.file("public/QuorixProf/"));
    EXPECT_TRUE(fs::is_directory(root.file("public/QuorixProf")));
    EXPECT_EQ(GetUserIniName(), root.file("public/QuorixProf/QuorixProf.INI"));
    Folders().UsePublicDir = false;
    EXPECT_EQ(GetUserIniName(), root.file("home/Documents/QuorixProf/QuorixProf.INI"));
}

struct DirIniCase {
    const char* what;
    const char* programFolder;
    const char* dirIniName;
    std::string dirIni;
    const char* expectedDataDir;  // relative to the temp root
};

// DIR.INI counts only when the program folder's name holds lower-case .exe. Its DataDir, relative
// to the program folder with backslashes as separators, becomes the data folder, is created and
// gets a trailing slash. File, section and key names match in any case, and an empty value keeps
// the program folder.
TEST_F(Folders_, DirIniRedirectsOnlyProgramFoldersHoldingExe) {
    const DirIniCase cases[] = {
        {"no .exe in path", "plain", "DIR.INI", "[DEFAULT]\r\nDataDir=../data\r\n", "plain/"},
        {"relative target gets a slash and is created", "a.exe", "DIR.INI",
         "[DEFAULT]\r\nDataDir=..\\Data\r\n", "Data/"},
        {"lower-case file name", "b.exe", "dir.ini", "[default]\r\ndatadir=sub\\x\\\r\n", "b.exe/sub/x/"},
        {"empty value keeps the program folder", "c.exe", "DIR.INI", "[DEFAULT]\r\nDataDir=\r\n", "c.exe/"},
        {"upper-case .EXE does not count", "d.EXE", "DIR.INI", "[DEFAULT]\r\nDataDir=elsewhere\r\n",
         "d.EXE/"},
    };
    for (const auto& c : cases) {
        const auto e = env(root.file(c.programFolder));
        writeBytes(root.file(c.programFolder) + "/" + c.dirIniName, c.dirIni);
        const auto result = InitProgramFolders(e);
        ASSERT_TRUE(result.ok) << c.what << ": " << result.message;
        EXPECT_EQ(Folders().DataDir, fs::weakly_canonical(root.file(c.expectedDataDir)).string() + "/")
            << c.what;
        EXPECT_TRUE(fs::is_directory(Folders().DataDir)) << c.what;
        // Reading DIR.INI never rewrites it.
        EXPECT_EQ(readBytes(root.file(c.programFolder) + "/" + c.dirIniName), c.dirIni) << c.what;
    }
}

// A drive letter, or a path through an existing file, cannot become a folder: the result fails
// with a nonzero exit code and a \r-separated message naming the value, a relative value shown
// with its trailing slash.
TEST_F(Folders_, DataFolderThatCannotExistIsFatal) {
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {{"Q:\\Daten", "Q:\\Daten"}, {"blocker/sub", "blocker/sub/"}};
    for (const auto& c : cases) {
        const auto e = env(root.file("p.exe"));
        writeBytes(root.file("p.exe/blocker"), "a file, not a folder");
        writeBytes(root.file("p.exe/DIR.INI"), std::string("[DEFAULT]\nDataDir=") + c.value + "\n");
        const auto result = InitProgramFolders(e);
        EXPECT_FALSE(result.ok) << c.value;
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.message.find("Directory not exists: "), std::string::npos) << result.message;
        EXPECT_NE(result.message.find("\rWrong Konfiguration in DIR.INI\rProgram termination"),
                  std::string::npos);
        EXPECT_NE(result.message.find(c.shown), std::string::npos) << result.message;
    }
}

// Entries of the semicolon list are tried in order with empty ones skipped, and names match in any
// case, so german.LNG is found as two/LNG/German.lng.
TEST_F(Folders_, FindFileInDirListTakesTheFirstFolderHoldingTheFile) {
    fs::create_directories(root.file("one"));
    fs::create_directories(root.file("two/LNG"));
    writeBytes(root.file("two/LNG/German.lng"), "x");
    const std::string list = ";;" + root.file("one") + ";" + root.file("two/lng/");
    EXPECT_EQ(FindFileInDirList("german.LNG", list), root.file("two/LNG/German.lng"));
    EXPECT_EQ(FindFileInDirList("missing.lng", list), "");
    EXPECT_EQ(FindFileInDirList("german.lng", ";;;"), "");
}

// The personal folder's lng subfolder is used while nothing else holds the file; once the program
// folder holds it, that one wins.
TEST_F(Folders_, FindLngFileSearchesProgramDataAndPersonalFolders) {
    ASSERT_TRUE(InitProgramFolders(env(root.file("opt/q"))).ok);
    fs::create_directories(root.file("home/Documents/QuorixProf/lng"));
    writeBytes(root.file("home/Documents/QuorixProf/lng/English.LNG"), "x");
    EXPECT_EQ(FindLngFile("English.LNG", "LNG\\"), root.file("home/Documents/QuorixProf/lng/English.LNG"));
    EXPECT_NE(Folders().LngSearchList.find(root.file("opt/q/") + ";" + root.file("opt/q/LNG\\")),
              std::string::npos);
    writeBytes(root.file("opt/q/English.LNG"), "x");
    EXPECT_EQ(FindLngFile("English.LNG", "LNG\\"), root.file("opt/q/English.LNG"));
}

// resolve maps a relative Windows or POSIX name onto existing folders and files of any case, folds
// . and .., and keeps the given spelling for missing parts; drive letters and UNC names give no
// result, while .. may climb above the base.
TEST(PathResolver, WindowsNamesMatchFoldersOfAnyCase) {
    TempDir root;
    fs::create_directories(root.file("dat/Sub"));
    writeBytes(root.file("dat/Sub/Default.xlt"), "x");
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"DAT\\Default.xlt", root.file("dat/Default.xlt")},  // missing file keeps its spelling
        {"DAT\\SUB\\default.XLT", root.file("dat/Sub/Default.xlt")},
        {"dat/sub/./x\\..\\Default.xlt", root.file("dat/Sub/Default.xlt")},
        {"NEW\\Folder\\", root.file("NEW/Folder")},
        {"", root.path() + "/"},
    };
    for (const auto& c : cases) {
        const auto resolved = PathResolver::resolve(root.path(), c.path);
        ASSERT_TRUE(resolved) << c.path;
        EXPECT_EQ(*resolved, c.expected) << c.path;
    }
    EXPECT_FALSE(PathResolver::resolve(root.path(), "C:\\Windows"));
    EXPECT_FALSE(PathResolver::resolve(root.path(), "\\\\server\\share\\x"));
    EXPECT_EQ(PathResolver::resolve(root.path(), "..\\x"),
              fs::path(root.path()).parent_path().string() + "/x");
}

// resolveInside refuses a name that leaves the base after folding .., is absolute, starts with a
// backslash or carries a drive letter.
TEST(PathResolver, NamesFromFilesStayInsideTheBase) {
    TempDir root;
    EXPECT_EQ(PathResolver::resolveInside(root.path(), "a\\..\\b"), root.file("b"));
    EXPECT_FALSE(PathResolver::resolveInside(root.path(), "..\\b"));
    EXPECT_FALSE(PathResolver::resolveInside(root.path(), "a\\..\\..\\b"));
    EXPECT_FALSE(PathResolver::resolveInside(root.path(), "/etc/passwd"));
    EXPECT_FALSE(PathResolver::resolveInside(root.path(), "\\etc"));
    EXPECT_FALSE(PathResolver::resolveInside(root.path(), "C:x"));
}

// Latin-1 letters fold too, Ä with ä, but × and ÷ are no pair, and names of different length never
// match.
TEST(PathResolver, CaseFoldingCoversLatinLetters) {
    EXPECT_TRUE(PathResolver::sameNameIgnoringCase("\u00C4RGER.txt", "\u00e4rger.TXT"));
    EXPECT_FALSE(PathResolver::sameNameIgnoringCase("\u00D7", "\u00F7"));
    EXPECT_FALSE(PathResolver::sameNameIgnoringCase("ab", "abc"));
}

// The move fails and leaves both files when the target exists, succeeds when it does not, and
// fails on a missing source.
TEST(MoveFile, NeverReplacesAnExistingTarget) {
    TempDir dir;
    writeBytes(dir.file("a"), "A");
    writeBytes(dir.file("b"), "B");
    EXPECT_FALSE(moveFileNoReplace(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readBytes(dir.file("b")), "B");
    EXPECT_TRUE(moveFileNoReplace(dir.file("a"), dir.file("c")));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(readBytes(dir.file("c")), "A");
    EXPECT_FALSE(moveFileNoReplace(dir.file("missing"), dir.file("d")));
}

}  // namespace
}  // namespace quorix
