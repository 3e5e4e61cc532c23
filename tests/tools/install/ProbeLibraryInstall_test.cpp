#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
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

// The file and folder a path names, with its "." and ".." resolved.
std::string resolved(const std::string& path) {
    return std::filesystem::weakly_canonical(path).string();
}

// The functions the public header declares.
std::set<std::string> declaredFunctions(const std::string& header) {
    std::set<std::string> names;
    static const std::regex declaration(R"(QZV_API\s+\w+\s+(qzv\w+)\s*\()");
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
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

    // The loader finds the library by its soname, and it offers exactly the
    // functions of its header: nothing of the C++ inside leaks out.
    const auto dynamic = RunProgram({"/usr/bin/readelf", "-d", libdir + "/libZelbrin.so.2.0.0"}, work.path());
    ASSERT_TRUE(dynamic.exited) << dynamic.err;
    EXPECT_NE(dynamic.out.find("Library soname: [libZelbrin.so.2]"), std::string::npos) << dynamic.out;
    const auto symbols =
        RunProgram({"/usr/bin/nm", "-D", "--defined-only", libdir + "/libZelbrin.so.2.0.0"}, work.path());
    ASSERT_TRUE(symbols.exited) << symbols.err;
    ASSERT_EQ(symbols.status, 0) << symbols.err;
    std::set<std::string> exported;
    std::istringstream lines(symbols.out);
    for (std::string line; std::getline(lines, line);)
        if (auto w = words(line); !w.empty()) exported.insert(w.back());
    const auto declared = declaredFunctions(readBytes(source + "/probelib/Zelbrin.h"));
    EXPECT_EQ(declared.size(), 17u);
    EXPECT_EQ(exported, declared);

    // Every installed file is in the manifest, so that an uninstall removes
    // it. Other tests install the same build tree at the same time, each
    // rewriting the manifest with its own prefix, so only the path inside
    // the prefix is compared.
    const std::string pcInPrefix = "/" QUORIX_INSTALL_LIBDIR "/pkgconfig/zelbrin.pc";
    bool listed = false;
    std::istringstream manifest(readBytes(QUORIX_BINARY_DIR "/install_manifest.txt"));
    for (std::string line; std::getline(manifest, line);) listed = listed || line.ends_with(pcInPrefix);
    EXPECT_TRUE(listed) << "zelbrin.pc is not in install_manifest.txt";

    const std::map<std::string, std::string> pkgEnv{{"PKG_CONFIG_PATH", libdir + "/pkgconfig"},
                                                    {"PKG_CONFIG_LIBDIR", "/nonexistent"}};
    const auto flags =
        RunProgram({"/usr/bin/pkg-config", "--cflags", "--libs", "zelbrin"}, work.path(), pkgEnv);
    ASSERT_TRUE(flags.exited);
    ASSERT_EQ(flags.status, 0) << flags.err;
    std::set<std::string> includes, libraries;
    for (const std::string& flag : words(flags.out)) {
        if (flag.starts_with("-I")) includes.insert(resolved(flag.substr(2)));
        if (flag.starts_with("-L")) libraries.insert(resolved(flag.substr(2)));
    }
    EXPECT_EQ(includes, std::set<std::string>{resolved(prefix.path() + "/include")}) << flags.out;
    EXPECT_EQ(libraries, std::set<std::string>{resolved(libdir)}) << flags.out;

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

// A packager may give the library folder as an absolute path; the
// pkg-config file then names that folder as it stands.
TEST(ProbeLibraryInstall, AnAbsoluteLibraryFolderIsNamedAsItStands) {
    if (const auto missing = test::MissingProgram("/usr/bin/pkg-config", "pkg-config"); !missing.empty())
        GTEST_SKIP() << missing;
    test::TempDir work;
    const std::string tree = work.file("tree");
    const auto configure =
        RunProgram({QUORIX_CMAKE, "-S", QUORIX_SOURCE_DIR, "-B", tree, "-G", "Ninja", "-DQUORIX_CORE_ONLY=ON",
                    "-DCMAKE_INSTALL_PREFIX=/opt/zelbrin", "-DCMAKE_INSTALL_LIBDIR=/usr/lib64"},
                   work.path(), {}, std::chrono::seconds(300));
    ASSERT_TRUE(configure.exited);
    ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
    ASSERT_TRUE(std::filesystem::exists(tree + "/probelib/zelbrin.pc")) << "the configure made no zelbrin.pc";
    const std::map<std::string, std::string> pkgEnv{{"PKG_CONFIG_PATH", tree + "/probelib"},
                                                    {"PKG_CONFIG_LIBDIR", "/nonexistent"}};
    struct Case {
        const char* variable;
        const char* expected;
    } cases[] = {{"libdir", "/usr/lib64"}, {"includedir", "/opt/zelbrin/include"}};
    for (const auto& c : cases) {
        const auto value = RunProgram(
            {"/usr/bin/pkg-config", std::string("--variable=") + c.variable, "zelbrin"}, work.path(), pkgEnv);
        ASSERT_TRUE(value.exited);
        ASSERT_EQ(value.status, 0) << value.err;
        EXPECT_EQ(value.out, std::string(c.expected) + "\n") << c.variable;
    }
}

}  // namespace
}  // namespace quorix
