#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"
#include "tests/tools/RunProgram.h"

namespace quorix {
namespace {

using test::readBytes;
using test::RunProgram;

// Where a symbolic link points; empty when it is none.
std::string linkTarget(const std::string& path) {
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The probe library as other measuring software finds it after `cmake
// --install`: the shared library with its soname links in the prefix's
// library folder, the header, the pkg-config file that names both, and the
// probes' udev rule beside the program's other rules. A C program is built
// against the prefix through pkg-config alone and lists the probes (none on
// a machine without one).
TEST(ProbeLibraryInstall, OtherSoftwareBuildsAgainstTheInstalledLibraryThroughPkgConfig) {
    for (const auto& [tool, package] :
         {std::pair{"/usr/bin/pkg-config", "pkg-config"}, {"/usr/bin/cc", "gcc"}})
        if (const auto missing = test::MissingProgram(tool, package); !missing.empty())
            GTEST_SKIP() << missing;
    test::TempDir prefix, work;
    const auto install = RunProgram({QUORIX_CMAKE, "--install", QUORIX_BINARY_DIR, "--prefix", prefix.path()},
                                    prefix.path(), {{"DESTDIR", ""}}, std::chrono::seconds(120));
    ASSERT_TRUE(install.exited);
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const std::string libdir = prefix.path() + "/" QUORIX_INSTALL_LIBDIR;
    struct stat library {};
    EXPECT_EQ(::lstat((libdir + "/libZelbrin.so.2.0.0").c_str(), &library), 0);
    EXPECT_TRUE(S_ISREG(library.st_mode));
    EXPECT_EQ(linkTarget(libdir + "/libZelbrin.so.2"), "libZelbrin.so.2.0.0");
    EXPECT_EQ(linkTarget(libdir + "/libZelbrin.so"), "libZelbrin.so.2");
    const std::string source = QUORIX_SOURCE_DIR;
    EXPECT_EQ(readBytes(prefix.path() + "/include/Zelbrin.h"), readBytes(source + "/probelib/Zelbrin.h"));
    EXPECT_EQ(readBytes(prefix.path() + "/lib/quorix/70-zelbrin-probes.rules"),
              readBytes(source + "/udev/70-zelbrin-probes.rules"));

    const std::map<std::string, std::string> pkgEnv{{"PKG_CONFIG_PATH", libdir + "/pkgconfig"},
                                                    {"PKG_CONFIG_LIBDIR", "/nonexistent"}};
    const auto flags =
        RunProgram({"/usr/bin/pkg-config", "--cflags", "--libs", "zelbrin"}, work.path(), pkgEnv);
    ASSERT_TRUE(flags.exited);
    ASSERT_EQ(flags.status, 0) << flags.err;
    EXPECT_NE(flags.out.find("-I" + prefix.path() + "/include"), std::string::npos) << flags.out;
    EXPECT_NE(flags.out.find("-L" + libdir), std::string::npos) << flags.out;

    // The lister of the source tree includes <Zelbrin.h> as any user does.
    std::vector<std::string> cc{
        "/usr/bin/cc", "-std=c99",       "-Wall", "-Werror", source + "/probelib/tools/zelbrin_list.c",
        "-o",          work.file("list")};
    for (const std::string& flag : words(flags.out)) cc.push_back(flag);
    const auto build = RunProgram(cc, work.path(), {}, std::chrono::seconds(120));
    ASSERT_TRUE(build.exited);
    ASSERT_EQ(build.status, 0) << build.err;

    const auto list = RunProgram({work.file("list")}, work.path(), {{"LD_LIBRARY_PATH", libdir}});
    ASSERT_TRUE(list.exited) << list.err;
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(std::regex_search(list.out, std::regex("^[0-9]+ probe\\(s\\)\n"))) << list.out;
}

}  // namespace
}  // namespace quorix
