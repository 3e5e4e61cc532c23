/*
 * Test fixture for the data module: a temp folder holding a program folder and a data folder, a
 * fake clock, and recording fakes for help pages and for the parts freed when the module is
 * destroyed. env() gathers these into a tDataModuleEnv and make() builds a fresh TD from it, so a
 * test can write INI files, build a module, destroy it and build another to see what was saved.
 * INI helpers write and read the UTF-16LE form with byte-order mark.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/CodePage.h"
#include "foundation/FakeClock.h"
#include "tests/foundation/TempDir.h"

namespace quorix::test {

class RecordingHelpOpener final : public tHelpOpener {
  public:
    // Keeps each requested path and reports success, so code that opens help goes on as if the
    // page had shown.
    bool OpenPage(const std::string& path) override {
        pages.push_back(path);
        return true;
    }
    std::vector<std::string> pages;
};

// Records the calls of the data module's destruction in their order.
class RecordingParts final : public tDataModuleParts {
  public:
    void FreeReceivers() override {
        calls.push_back("FreeReceivers");
        // The call is recorded before the throw, so a test can check that destruction went on to
        // the later steps.
        if (throwInFreeReceivers) throw std::runtime_error("receiver");
    }
    void DestroyBoxes(bool doShowInfo) override {
        calls.push_back(doShowInfo ? "DestroyBoxes(1)" : "DestroyBoxes(0)");
    }
    std::vector<std::string> calls;
    bool throwInFreeReceivers = false;
};

// A program folder and a data folder in a temp folder, a fake clock in
// October 2025 and fakes for help and the parts built elsewhere.
class DataModuleTest : public ::testing::Test {
  protected:
    DataModuleTest() {
        std::filesystem::create_directories(programDir());
        std::filesystem::create_directories(dataDir());
    }

    std::string programDir() const { return dir.path() + "/prog/"; }
    std::string dataDir() const { return dir.path() + "/data/"; }
    std::string iniName() const { return dataDir() + "QuorixProf.INI"; }

    tDataModuleEnv env() {
        tDataModuleEnv e;
        e.clock = &clock;
        e.programDir = programDir();
        e.dataDir = dataDir();
        e.exeBaseName = "QuorixProf";
        e.iniName = iniName();
        // The older INI name points into the program folder, apart from the current one in the
        // data folder.
        e.olderIniName = programDir() + "QuorixProf.INI";
        e.version = {2, 7, 3, 0};
        // Minimum strength, as the CodeWord unit tests use, so hashes the module makes stay cheap
        // to build and check.
        e.codeWordStrength = tCodeWordStrength::Minimum();
        e.helpOpener = &help;
        e.parts = &parts;
        e.keyboard = &keyboard;
        return e;
    }

    // Each call builds a new module on the same folders and fakes, so a second call sees what the
    // first left in files.
    std::unique_ptr<TD> make() { return std::make_unique<TD>(env()); }

    void writeFile(const std::string& path, std::string_view text) {
        // Missing parent folders are created first, so tests can name files deep in DAT folders
        // directly.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeBytes(path, text);
    }
    // A UTF-16LE INI file with byte-order mark, as the program writes them.
    void writeIni(const std::string& path, std::string_view text) {
        writeFile(path, "\xFF\xFE" + utf8ToUtf16le(text));
    }
    std::string iniText(const std::string& path) {
        const std::string bytes = readBytes(path);
        // A missing file or one shorter than the byte-order mark gives an empty text; otherwise
        // the two mark bytes are skipped before decoding.
        if (bytes.size() < 2) return {};
        return utf16leToUtf8(
            std::span(reinterpret_cast<const unsigned char*>(bytes.data()) + 2, bytes.size() - 2));
    }

    TempDir dir;
    FakeClock clock{1'000'000, LocalTime{2025, 10, 14, 9, 30, 0, 0}};
    RecordingHelpOpener help;
    RecordingParts parts;
    // The keyboard's wait callback does nothing, so waits it is asked for take no time in tests.
    KeyboardEmulation keyboard{[](std::chrono::milliseconds) {}};
};

}  // namespace quorix::test
