/*
 * Tests AntLibrary, which names, copies and loads the shared library that drives ANT sticks, one
 * loaded instance per stick. stickFile names a stick's file in a folder, load opens a file and
 * binds each function in the QUORIX_ANT_FUNCTIONS list, and loadForStick makes a stick's file from
 * stick 0's when it is missing and then loads it. Tests that need a real library copy or load the
 * one built under QUORIX_ANT_LIBRARY_DIR and write only into their own temporary folder.
 */
#include "platform/ant/AntLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

using TempFolder = test::TempDir;

TEST(AntLibrary, NamesOneFilePerStick) {
    // Stick 0 gets the plain name; stick n gets n inserted before .so.
    EXPECT_EQ(AntLibrary::stickFile("/opt/q", 0), fs::path("/opt/q/libquorix_ant.so"));
    EXPECT_EQ(AntLibrary::stickFile("/opt/q", 3), fs::path("/opt/q/libquorix_ant3.so"));
}

TEST(AntLibrary, BindsEveryFunctionOfTheBuiltLibrary) {
    std::string error;
    const auto library = AntLibrary::load(AntLibrary::stickFile(QUORIX_ANT_LIBRARY_DIR, 0), error);
    ASSERT_TRUE(library) << error;
// Applies the check to every name in the X-macro list, so a function added to the list is covered
// without editing this test.
#define QUORIX_ANT_CHECK(name) EXPECT_NE(library->functions().name, nullptr) << #name;
    QUORIX_ANT_FUNCTIONS(QUORIX_ANT_CHECK)
#undef QUORIX_ANT_CHECK
}

TEST(AntLibrary, MissingFileOrFunctionLeavesAntUnavailable) {
    TempFolder empty;
    struct Case {
        const char* name;
        fs::path file;
        const char* errorPart;
    };
    const Case cases[] = {
        {"missing file", AntLibrary::stickFile(empty.path(), 0), "libquorix_ant.so"},
        {"missing function", QUORIX_ANT_INCOMPLETE_LIBRARY, "lacks ANT_Close"},
    };
    for (const auto& c : cases) {
        std::string error;
        // load returns an empty pointer and writes an error naming the cause: the missing file, or
        // the function the library lacks.
        EXPECT_FALSE(AntLibrary::load(c.file, error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
    // Counting sticks without a library answers 0 instead of failing.
    EXPECT_EQ(AntLibrary::deviceCount(empty.path()), 0u);
    std::string error;
    // Without a stick 0 file to copy, loadForStick fails and creates no file for the stick.
    EXPECT_FALSE(AntLibrary::loadForStick(empty.path(), 2, error));
    EXPECT_FALSE(fs::exists(AntLibrary::stickFile(empty.path(), 2)));
    EXPECT_FALSE(AntLibrary::loadForStick(empty.path(), AntLibrary::kMaxSticks, error));
}

TEST(AntLibrary, CopiesTheLibraryForAStickThatHasNoFileAndLoadsAnInstanceOfItsOwn) {
    TempFolder folder;
    fs::copy_file(AntLibrary::stickFile(QUORIX_ANT_LIBRARY_DIR, 0), AntLibrary::stickFile(folder.path(), 0));
    std::string error;
    const auto first = AntLibrary::loadForStick(folder.path(), 0, error);
    ASSERT_TRUE(first) << error;
    const auto third = AntLibrary::loadForStick(folder.path(), 2, error);
    ASSERT_TRUE(third) << error;
    EXPECT_TRUE(fs::exists(AntLibrary::stickFile(folder.path(), 2)));
    // Different handles and different ANT_Init addresses show stick 2's file was loaded as a
    // separate instance, not as stick 0's again; the folder then holds exactly these two files.
    EXPECT_NE(first->handle(), third->handle());
    EXPECT_NE(reinterpret_cast<void*>(first->functions().ANT_Init),
              reinterpret_cast<void*>(third->functions().ANT_Init));
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(AntLibrary, NeverOverwritesAnExistingStickFile) {
    TempFolder folder;
    fs::copy_file(AntLibrary::stickFile(QUORIX_ANT_LIBRARY_DIR, 0), AntLibrary::stickFile(folder.path(), 0));
    std::ofstream(AntLibrary::stickFile(folder.path(), 1)) << "not a library";
    std::string error;
    // An existing stick 1 file is loaded as it stands, fails to load, and must keep its text
    // afterwards.
    EXPECT_FALSE(AntLibrary::loadForStick(folder.path(), 1, error));
    std::ifstream in(AntLibrary::stickFile(folder.path(), 1));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a library");
}

}  // namespace
}  // namespace quorix
