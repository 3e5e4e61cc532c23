/*
 * Tests loading the BlueDat interface library. load refuses an empty path, a bare file name, a
 * missing file and a file that is not a shared library, filling the error text each time.
 * defaultFile places the library in the given program folder. A loaded library either binds each
 * function of the list macro or records the names it could not bind in missing.
 */
#include "platform/bluedat/BlueDatLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "BlueDatFixture.h"

namespace quorix::test {
namespace {

// The error text must say what went wrong: "no folder" for paths without a directory, otherwise
// the name of the file that failed to load.
TEST(BlueDatLibraryLoad, RefusesWhatIsNotALibraryFile) {
    struct Case {
        const char* name;
        std::string file;
        const char* errorPart;
    };
    const Case cases[] = {
        {"empty", "", "no folder"},
        // A bare name would be searched for along LD_LIBRARY_PATH.
        {"bare name", "libblueDATInterface.so", "no folder"},
        {"missing file", "/nonexistent/folder/libblueDATInterface.so", "libblueDATInterface.so"},
        {"not a library", QUORIX_SOURCE_DIR "/CMakeLists.txt", "CMakeLists.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(BlueDatLibrary::load(c.file, error), nullptr);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(BlueDatLibraryLoad, DefaultFileLivesInTheProgramFolder) {
    EXPECT_EQ(BlueDatLibrary::defaultFile("/opt/quorix"), "/opt/quorix/libblueDATInterface.so");
}

TEST(BlueDatLibraryLoad, BindsEveryFunctionOfACompleteLibrary) {
    std::string error;
    const auto library = BlueDatLibrary::load(kSimFile, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_TRUE(library->missing().empty());
    const BlueDatFunctions& f = library->functions();
// The macro expands once per name in QUORIX_BLUEDAT_FUNCTIONS and checks that pointer; it streams
// the name so a failure says which function is unbound.
#define QUORIX_EXPECT_BOUND(name) EXPECT_NE(f.name, nullptr) << #name;
    QUORIX_BLUEDAT_FUNCTIONS(QUORIX_EXPECT_BOUND)
#undef QUORIX_EXPECT_BOUND
}

// The partial library lacks 13 functions, listed in missing with RegisterCallBackFunctions first.
// The functions it does have still bind and can be called.
TEST(BlueDatLibraryLoad, AMissingFunctionLeavesOnlyThatOneUnbound) {
    std::string error;
    const auto library = BlueDatLibrary::load(kPartialFile, error);
    ASSERT_NE(library, nullptr) << error;
    const BlueDatFunctions& f = library->functions();
    EXPECT_NE(f.SetSearchMode, nullptr);
    EXPECT_NE(f.RequestMeasurementValue, nullptr);
    EXPECT_EQ(f.RegisterCallBackFunctions, nullptr);
    EXPECT_EQ(f.AddTransmitter, nullptr);
    EXPECT_EQ(library->missing().size(), 13u);
    EXPECT_EQ(library->missing().front(), "RegisterCallBackFunctions");
    EXPECT_EQ(f.SetSearchMode(1), BLUEDAT_OK);
}

}  // namespace
}  // namespace quorix::test
