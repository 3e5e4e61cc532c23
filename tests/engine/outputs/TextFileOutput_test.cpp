#include "engine/outputs/TextFileOutput.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/settings/ProgramSettings.h"
#include "engine/settings/TranslatedTexts.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/engine/outputs/OutputTestSupport.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TextFile : public ::testing::Test {
  protected:
    TextFile() {
        char pattern[] = "/tmp/quorix-textfile-XXXXXX";
        root_ = ::mkdtemp(pattern);
        data = root_ / "data";
        fs::create_directories(data / "DAT");
        settings.TxtZielFileDir = (data / "DAT").string();
        format.dateSeparator = '.';
        format.timeSeparator = ':';
        set.context.clock.setLocal({2026, 12, 14, 9, 5, 7, 0});
    }
    ~TextFile() override { fs::remove_all(root_); }

    tTextFileOutput Make() {
        return tTextFileOutput(
            set,
            tTextFileOutputEnv{settings, set.context.clock, poster, data.string() + "/", &format, {}, texts});
    }
    tDevice& Gauge(std::string file = "dat\\Device1.txt") {
        tDevice& g = set.AddGauge();
        g.MwZielAppl = zaText;
        g.MwTxtZielFile = std::move(file);
        return g;
    }

    fs::path root_;
    fs::path data;
    TestDeviceSet set;
    tProgramSettings settings;
    FormatSettings format;
    RecordingPoster poster;
    // The row's texts; nullptr: the source language.
    const tTranslatedTexts* texts = nullptr;
};

TEST_F(TextFile, LinesAreAppendedInTheAnsiCodePage) {
    tDevice& g = Gauge();
    g.DeviceName = "Taster \xC2\xB5";  // µ
    settings.ZusatzBeschreibung = settings.ZusatzDatum = settings.ZusatzZeit = true;
    settings.ZusatzSortIdx = {0, 3, 5, 5, 1, 2};  // value, date, time, description
    auto out = Make();
    g.ActMesswertStr = "12.345";
    ASSERT_TRUE(out.SaveMwInTextFile(0));
    g.ActMesswertStr = "-0.5";
    ASSERT_TRUE(out.SaveMwInTextFile(0));
    EXPECT_EQ(ReadBytes(data / "DAT" / "Device1.txt"),
              "12.345\t14.12.2026\t09:05:07\tTaster \xB5\r\n"
              "-0.5\t14.12.2026\t09:05:07\tTaster \xB5\r\n");
    EXPECT_TRUE(poster.messages().empty());
}

struct LineCase {
    const char* name;
    std::string value;
    std::string deviceName;
    bool description, serial, part;
    std::string line;
};

class Lines : public TextFile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, FieldsStayInTheirColumns) {
    const LineCase& c = GetParam();
    tDevice& g = Gauge();
    g.ActMesswertStr = c.value;
    g.DeviceName = c.deviceName;
    g.IdSerienNr = 4711;
    g.IdTeileNr = 42;
    settings.ZusatzBeschreibung = c.description;
    settings.ZusatzSerNr = c.serial;
    settings.ZusatzTeileNr = c.part;
    settings.ZusatzSortIdx = {1, 0, 2, 3, 4, 5};  // description before the value
    auto out = Make();
    EXPECT_EQ(out.MwTextLine(g), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Items, Lines,
    ::testing::Values(LineCase{"ValueOnly", "1.5", "x", false, false, false, "1.5"},
                      LineCase{"EmptyNameKeepsItsField", "1.5", "", true, true, false, "\t1.5\t00004711"},
                      LineCase{"NumbersPadded", "1.5", "G", true, true, true, "G\t1.5\t00004711\t0000042"},
                      LineCase{"NameCannotSplitTheLine", "1.5", "a\tb\r\nc", true, false, false,
                               "a b  c\t1.5"},
                      LineCase{"SkippedValueIsAnEmptyLine", "", "G", true, true, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFile, MissingFileIsCreatedWithTheFirstValue) {
    tDevice& g = Gauge("dat\\New.txt");
    g.ActMesswertStr = "";
    auto out = Make();
    ASSERT_TRUE(out.SaveMwInTextFile(0));
    EXPECT_EQ(ReadBytes(data / "DAT" / "New.txt"), "\r\n");
    EXPECT_TRUE(out.SaveMwInTextFile(7));  // no such device: nothing
}

TEST_F(TextFile, LineThatCannotBeWrittenIsReportedAndLaterSuccessClearsIt) {
    tDevice& g = Gauge("dat\\missing\\Device1.txt");
    g.ActMesswertStr = "1";
    auto out = Make();
    EXPECT_FALSE(out.SaveMwInTextFile(0));
    auto errors = poster.messagesOf(WM_ERRORMSG);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].wParam, kErrTextFile);
    EXPECT_EQ(errors[0].lParam, 0);
    EXPECT_EQ(g.GetErrorTxt().rfind("Text-Datei?: ", 0), 0u) << g.GetErrorTxt();

    fs::create_directories(data / "DAT" / "missing");
    EXPECT_TRUE(out.SaveMwInTextFile(0));
    errors = poster.messagesOf(WM_ERRORMSG);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].wParam, 0);
    EXPECT_TRUE(out.SaveMwInTextFile(0));
    EXPECT_EQ(poster.messagesOf(WM_ERRORMSG).size(), 2u);  // no error shown: nothing to clear
}

TEST_F(TextFile, LineCutShortByTheFileSystemLeavesNoPart) {
    const fs::path file = data / "DAT" / "Device1.txt";
    { std::ofstream(file, std::ios::binary) << "old\r\n"; }
    tDevice& g = Gauge();
    g.ActMesswertStr = "123456789.123456789";
    auto out = Make();
    // The file may grow by a few bytes only: the write stops in the middle
    // of the line.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = out.SaveMwInTextFile(0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file), "old\r\n");
    EXPECT_EQ(poster.messagesOf(WM_ERRORMSG).size(), 1u);
}

struct PathCase {
    const char* name;
    std::string path;        // "@" stands for the data folder
    std::string resolvedTo;  // below the data folder; empty: refused
};

class TargetPath : public TextFile, public ::testing::WithParamInterface<PathCase> {};

TEST_P(TargetPath, StaysWhereTextFilesMayGo) {
    const PathCase& c = GetParam();
    std::string path = c.path;
    if (const auto at = path.find('@'); at != std::string::npos) path.replace(at, 1, data.string());
    auto out = Make();
    tTextFileFailure why;
    const auto resolved = out.ResolveTarget(path, why);
    if (c.resolvedTo.empty()) {
        EXPECT_FALSE(resolved) << *resolved;
        EXPECT_NE(why.kind, tTextFileFailure::Kind::File);
    } else {
        ASSERT_TRUE(resolved) << why.EnglishText();
        EXPECT_EQ(*resolved, (data / c.resolvedTo).string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TargetPath,
    ::testing::Values(PathCase{"RelativeFindsTheFolderIgnoringCase", "dat\\Device1.txt", "DAT/Device1.txt"},
                      PathCase{"AbsoluteInsideTheDataFolder", "@/DAT/x.txt", "DAT/x.txt"},
                      PathCase{"OriginalPlatformPathGoesToTheTextFolder", "C:\\Users\\q\\Quorix\\dat\\D2.txt",
                               "DAT/D2.txt"},
                      PathCase{"NetworkShareGoesToTheTextFolder", "\\\\server\\share\\D3.txt", "DAT/D3.txt"},
                      PathCase{"RelativeEscape", "..\\..\\etc\\passwd", ""},
                      PathCase{"AbsoluteEscape", "@/DAT/../../outside.txt", ""},
                      PathCase{"AbsoluteElsewhere", "/etc/passwd", ""}, PathCase{"Empty", "", ""},
                      PathCase{"TheFolderItself", "dat\\..", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The row's error in the operator's language through the shipped files: the
// prefix and the reason alike, the system's error text as it is; the log
// keeps the English words.
TEST_F(TextFile, TheReasonIsSaidInTheOperatorsLanguage) {
    struct Case {
        const char* name;
        std::string file;  // "@" stands for the data folder
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"NoFileChosen", "", "Text file?: no text file chosen", "Text-Datei?: keine Textdatei gewählt"},
        {"NotAFile", "C:\\dat\\..", "Text file?: not a file: C:\\dat\\..",
         "Text-Datei?: keine Datei: C:\\dat\\.."},
        {"Outside", "/etc/q.txt", "Text file?: outside the data folder and the chosen folders: /etc/q.txt",
         "Text-Datei?: außerhalb des Datenordners und der gewählten Ordner: /etc/q.txt"},
        {"CannotOpen", "@/DAT/missing/q.txt", "Text file?: cannot open @/DAT/missing/q.txt: No such file",
         "Text-Datei?: @/DAT/missing/q.txt kann nicht geöffnet werden: No such file"},
    };
    const auto placed = [&](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, data.string());
        return text;
    };
    // The diagnostic window's lines are the log as the operator sees it.
    FrmDiag().Diagnose = true;
    for (const char* language : {"English", "Deutsch"}) {
        ShippedLanguage shipped{language};
        tTranslatedTexts translated;
        translated.Translate(shipped.translator);
        texts = &translated;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.name);
            tDevice& g = Gauge(placed(c.file));
            g.ActMesswertStr = "1";
            auto out = Make();
            FrmDiag().takeWindowLines();
            EXPECT_FALSE(out.SaveMwInTextFile(set.Count() - 1));
            const std::string expected = placed(std::string(language) == "English" ? c.english : c.german);
            EXPECT_EQ(g.GetErrorTxt().rfind(expected, 0), 0u) << g.GetErrorTxt();
            const std::vector<std::string> logged = FrmDiag().takeWindowLines();
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].find("Text-Datei"), std::string::npos) << logged[0];
            EXPECT_NE(logged[0].find("Text file not written: "), std::string::npos) << logged[0];
        }
    }
    texts = nullptr;
    FrmDiag().Diagnose = false;
    FrmDiag().takeWindowLines();
}

// Folders the operator confirmed stay allowed side by side: one gauge's
// file in one folder, another's in a second; the station's own targets the
// same once it is loaded. A path nothing confirmed is still refused.
TEST_F(TextFile, EveryConfirmedFolderStaysAllowed) {
    const fs::path first = root_ / "first";
    const fs::path second = root_ / "Second";
    fs::create_directories(first);
    fs::create_directories(second);
    for (const bool byStation : {false, true}) {
        SCOPED_TRACE(byStation ? "the station's targets" : "confirmed one by one");
        const int n = set.Count();
        tDevice& a = Gauge((first / "A.txt").string());
        // Typed in another letter case than the folder on disk.
        tDevice& b = Gauge((root_ / "second" / "B.txt").string());
        tDevice& c = Gauge((root_ / "other" / "C.txt").string());
        a.ActMesswertStr = b.ActMesswertStr = c.ActMesswertStr = "1";
        auto out = Make();
        EXPECT_FALSE(out.SaveMwInTextFile(n));
        if (byStation) {
            c.MwTxtZielFile = "../other/C.txt";  // a relative path stays inside the data folder
            out.AllowStationTargets();
        } else {
            out.AllowTargetFolder(a.MwTxtZielFile);
            out.AllowTargetFolder(b.MwTxtZielFile);
        }
        EXPECT_TRUE(out.SaveMwInTextFile(n)) << a.GetErrorTxt();
        EXPECT_TRUE(out.SaveMwInTextFile(n + 1)) << b.GetErrorTxt();
        EXPECT_TRUE(out.SaveMwInTextFile(n)) << a.GetErrorTxt();
        EXPECT_FALSE(out.SaveMwInTextFile(n + 2));
        EXPECT_NE(c.GetErrorTxt().find(c.MwTxtZielFile), std::string::npos) << c.GetErrorTxt();
        EXPECT_EQ(ReadBytes(first / "A.txt"), "1\r\n1\r\n");
        EXPECT_EQ(ReadBytes(second / "B.txt"), "1\r\n");
        fs::remove(first / "A.txt");
        fs::remove(second / "B.txt");
    }
}

// A path only a folder the operator confirmed allows: the root and the
// original platform's paths allow nothing.
TEST_F(TextFile, ConfirmingNoFolderAllowsNothing) {
    tDevice& g = Gauge((root_ / "elsewhere" / "D.txt").string());
    g.ActMesswertStr = "1";
    auto out = Make();
    for (const char* path : {"/D.txt", "C:\\Messung\\D.txt", "\\\\server\\share\\D.txt", "dat\\D.txt", ""})
        out.AllowTargetFolder(path);
    EXPECT_FALSE(out.SaveMwInTextFile(0));
}

}  // namespace
}  // namespace quorix::test
