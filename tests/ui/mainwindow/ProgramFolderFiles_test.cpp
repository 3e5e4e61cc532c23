// What the windows open from the program folder: a help page for every help
// context the code asks for, in German and English, and the two signal
// sounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "engine/settings/HelpOpener.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, so later
// checks fail instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The help contexts the program's sources name: ShowHelp(<number>) and the
// constants kHelp... = <number>.
std::set<std::uint32_t> contextsInTheCode() {
    // The capture group takes the decimal number inside ShowHelp(...), allowing whitespace inside
    // the parentheses.
    const std::regex call(R"(ShowHelp\(\s*(\d+)\s*\))");
    const std::regex constant(R"(kHelp\w*\s*=\s*(\d+))");
    std::set<std::uint32_t> found;
    // Only .cpp and .h files under the ui and engine source folders are searched, recursively.
    // Help numbers written anywhere else are not found.
    for (const char* room : {"ui", "engine"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORIX_SOURCE_DIR) / room)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string text = readFile(entry.path());
            for (const std::regex* re : {&call, &constant})
                for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator();
                     ++it)
                    found.insert(static_cast<std::uint32_t>(std::stoul((*it)[1].str())));
        }
    }
    return found;
}

TEST(ProgramFolderFilesTest, EveryHelpContextOfTheCodeHasAPageInBothLanguages) {
    const std::set<std::uint32_t> contexts = contextsInTheCode();
    // Requiring this known context guards against a scan that silently finds nothing and lets the
    // loop below pass with no checks.
    ASSERT_TRUE(contexts.count(65792)) << "the main window's help button";
    // Beside the built program, as the help opener looks for them.
    const std::string programDir = std::string(QUORIX_PROGRAM_DIR) + "/";
    for (const std::uint32_t context : contexts) {
        SCOPED_TRACE(context);
        const std::string page = std::to_string(context) + ".html";
        // The language name chooses the folder: Deutsch maps to Quorix_DE and English to
        // Quorix_EN, both under Help beside the program.
        EXPECT_EQ(HelpPagePath(programDir, "Deutsch", context), programDir + "Help/Quorix_DE/" + page);
        EXPECT_EQ(HelpPagePath(programDir, "English", context), programDir + "Help/Quorix_EN/" + page);
        for (const char* folder : {"Quorix_DE", "Quorix_EN"}) {
            // The pages are read from the source tree's help folder. An absent page reads as empty
            // and fails the heading check.
            const std::string html = readFile(fs::path(QUORIX_SOURCE_DIR) / "help" / folder / page);
            EXPECT_NE(html.find("<h1>"), std::string::npos) << folder;
        }
    }
}

TEST(ProgramFolderFilesTest, TheHelpPagesLinkOnlyToPagesThatExist) {
    const std::regex link(R"re(href="([^"]+)")re");
    for (const char* folder : {"Quorix_DE", "Quorix_EN"}) {
        const fs::path dir = fs::path(QUORIX_SOURCE_DIR) / "help" / folder;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string html = readFile(entry.path());
            for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(fs::exists(dir / (*it)[1].str())) << entry.path() << " -> " << (*it)[1].str();
        }
    }
}

// RIFF WAVE, PCM, and short: a signal, not a tune.
TEST(ProgramFolderFilesTest, TheSignalSoundsAreShortWaveFiles) {
    for (const char* name : {"Mw.Wav", "End.Wav"}) {
        SCOPED_TRACE(name);
        const std::string wave = readFile(fs::path(QUORIX_PROGRAM_DIR) / name);
        // 44 bytes is the size of the fixed header these offsets assume, so a valid file must be
        // longer than that.
        ASSERT_GT(wave.size(), 44u);
        EXPECT_EQ(wave.substr(0, 4), "RIFF");
        EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
        const auto u16 = [&](std::size_t at) {
            // The bytes are combined little-endian, low byte first, as the header fields are
            // stored.
            return static_cast<unsigned>(static_cast<unsigned char>(wave[at]) |
                                         static_cast<unsigned char>(wave[at + 1]) << 8);
        };
        const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        EXPECT_EQ(u16(20), 1u) << "PCM";
        // The data size field at offset 40 must equal everything after the header, so no other
        // chunk may follow the data.
        EXPECT_EQ(u32(40), wave.size() - 44);
        // Offset 28 holds bytes per second, so data size divided by it gives the length: for
        // example, 22,050 data bytes at 44,100 bytes per second is 0.5 s, inside the allowed 0.05
        // to 1 s.
        const double seconds = static_cast<double>(u32(40)) / u32(28);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 1.0);
    }
}

}  // namespace
}  // namespace quorix
