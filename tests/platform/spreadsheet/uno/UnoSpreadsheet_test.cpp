#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/spreadsheet/SpreadsheetError.h"
#include "tests/platform/spreadsheet/uno/HangUpOncePipe.h"

namespace quorix {
namespace {

const std::filesystem::path kTemplate =
    std::filesystem::path(QUORIX_SOURCE_DIR) / "tests/fixtures/spreadsheet/template.fods";

// One headless office for the whole binary, with a profile and a pipe of its
// own so that runs in parallel and the user's office are left alone.
class Office : public testing::Environment {
  public:
    static inline std::filesystem::path dir;
    static inline UnoOfficeOptions options;
    static inline std::unique_ptr<UnoSpreadsheetHost> host;
    static inline SpreadsheetReach firstReach = SpreadsheetReach::Attached;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix-uno-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        options.pipeName = "quorix_test_" + std::to_string(getpid());
        options.userInstallation = dir / "profile";
        options.headless = true;
        options.hidden = true;
        // A cold start beside other offices on a loaded machine.
        options.startTimeout = std::chrono::seconds(120);
        options.startLimit = std::chrono::seconds(120);
        host = std::make_unique<UnoSpreadsheetHost>(options);
        firstReach = host->connect().reach;
    }

    void TearDown() override {
        // The office is recognised as the one this host started, so it is ended.
        if (host) {
            EXPECT_TRUE(host->terminateOffice(std::chrono::seconds(30)));
        }
        host.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const auto* const office = testing::AddGlobalTestEnvironment(new Office);

class UnoSpreadsheet : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Office::host);
        app = Office::host->connect().app;
    }
    void TearDown() override {
        // Every case leaves the office as it found it.
        while (app && app->workbookCount() > 0) app->workbook(1)->close();
    }
    std::filesystem::path file(const std::string& name) const { return Office::dir / name; }

    std::unique_ptr<Spreadsheet> app;
};

TEST_F(UnoSpreadsheet, StartsOnceThenAttaches) {
    EXPECT_EQ(Office::firstReach, SpreadsheetReach::Started);
    EXPECT_EQ(Office::host->connect().reach, SpreadsheetReach::Attached);
    UnoSpreadsheetHost other(Office::options);
    auto second = other.connect();
    EXPECT_EQ(second.reach, SpreadsheetReach::Attached);
    EXPECT_FALSE(second.app->decimalSeparator().empty());
    // Not started by that host, so it must not end the office.
    EXPECT_FALSE(other.terminateOffice(std::chrono::seconds(1)));
    EXPECT_NO_THROW(app->workbookCount());
}

TEST_F(UnoSpreadsheet, ARunningOfficeTakesOverANewPipe) {
    auto book = app->openFromTemplate(kTemplate);
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_second";
    UnoSpreadsheetHost other(options);
    auto second = other.connect();
    EXPECT_EQ(second.reach, SpreadsheetReach::Started);
    // The same office answers on both pipes.
    EXPECT_EQ(second.app->workbookCount(), app->workbookCount());
    EXPECT_EQ(second.app->workbook(1)->name(), app->workbook(1)->name());
    EXPECT_FALSE(other.terminateOffice(std::chrono::seconds(1)));
    EXPECT_NO_THROW(app->workbookCount());
}

// An office can drop a bridge while it sets it up (seen on a loaded machine
// from an office that went on answering). Nobody answering is no bridge at
// all; a dropped one is asked again, and no soffice is run for it.
TEST_F(UnoSpreadsheet, ABridgeDroppedWhileSetUpIsAskedAgain) {
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_dropping";
    test::HangUpOncePipe pipe(options.pipeName, Office::options.pipeName);
    UnoSpreadsheetHost other(options);
    auto second = other.connect();
    EXPECT_EQ(second.reach, SpreadsheetReach::Attached);
    // The first caller was hung up on; the office itself may drop another.
    EXPECT_GE(pipe.callers(), 2);
    EXPECT_EQ(second.app->workbookCount(), app->workbookCount());
    EXPECT_FALSE(other.terminateOffice(std::chrono::seconds(1)));
}

// The office answering the pipe shows its windows on another display: it
// belongs to another session of the user, whose operator would see the
// values, and is never used. Without a profile of its own the host says so;
// with one it runs soffice for an office of its own, with that profile, on a
// pipe of its own (here a stand-in that notes its command line and never
// answers).
TEST_F(UnoSpreadsheet, TheOfficeOfAnotherSessionIsNeverUsed) {
    const std::filesystem::path script = Office::dir / "own-office";
    const std::filesystem::path runs = Office::dir / "own-office.runs";
    {
        std::ofstream f(script);
        f << "#!/bin/sh\necho \"$*\" >> '" << runs.string() << "'\nsleep 5\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    for (const bool ownProfile : {false, true}) {
        SCOPED_TRACE(ownProfile ? "with a profile of its own" : "without a profile of its own");
        UnoOfficeOptions options = Office::options;
        options.display = {":987", ""};
        options.soffice = script;
        options.startTimeout = std::chrono::milliseconds(500);
        options.startLimit = std::chrono::milliseconds(500);
        if (ownProfile) options.ownProfile = Office::dir / "own profile";
        UnoSpreadsheetHost host(options);
        try {
            host.connect();
            ADD_FAILURE() << "the office of another session was used";
        } catch (const SpreadsheetStartError& e) {
            EXPECT_EQ(e.reason(),
                      ownProfile ? SpreadsheetReason::NoAnswerAtStart : SpreadsheetReason::OtherSession)
                << e.what();
            if (!ownProfile) {
                EXPECT_EQ(e.details(), std::vector<std::string>{":987"});
            }
        }
        std::ifstream in(runs);
        const std::string ran{std::istreambuf_iterator<char>(in), {}};
        if (!ownProfile) {
            EXPECT_TRUE(ran.empty()) << ran;
        } else {
            EXPECT_NE(ran.find("--accept=pipe,name=" + Office::options.pipeName + "-own;"), std::string::npos)
                << ran;
            EXPECT_NE(ran.find("-env:UserInstallation=file://" + Office::dir.string() + "/own%20profile"),
                      std::string::npos)
                << ran;
        }
    }
    // The office of the test's own session is left as it was.
    EXPECT_NO_THROW(app->workbookCount());
}

TEST_F(UnoSpreadsheet, ATemplateOpensAsANewWorkbook) {
    auto first = app->openFromTemplate(kTemplate);
    auto second = app->openFromTemplate(kTemplate);
    EXPECT_EQ(app->workbookCount(), 2);
    EXPECT_TRUE(first->path().empty());
    EXPECT_NE(first->name(), second->name());
    ASSERT_EQ(first->sheetCount(), 2);
    auto values = first->sheet(1);
    EXPECT_EQ(values->name(), "Values");
    EXPECT_EQ(std::get<std::string>(values->value({1, 1})), "Part");
    EXPECT_DOUBLE_EQ(std::get<double>(values->value({1, 2})), 4.5);
    values->setValue({2, 1}, "1");
    EXPECT_TRUE(isEmpty(second->sheet(1)->value({2, 1})));

    // A real template file made by the office works the same way.
    first->saveAs(file("Default.xlt"));
    first->close();
    auto fromXlt = app->openFromTemplate(file("Default.xlt"));
    EXPECT_TRUE(fromXlt->path().empty());
    EXPECT_DOUBLE_EQ(std::get<double>(fromXlt->findSheet("values")->value({2, 1})), 1);
}

struct WriteCase {
    const char* input;
    CellValue expected;
};

TEST_F(UnoSpreadsheet, WritesNumbersAndTexts) {
    auto sheet = app->openFromTemplate(kTemplate)->sheet(1);
    const WriteCase cases[] = {
        {"12.345", 12.345},     {"-0.5", -0.5},           {"1e-3", 0.001},  {"12:00", 0.5},
        {"=1+1", "=1+1"},       {"-A1", "-A1"},           {"12,5", "12,5"}, {"no data", "no data"},
        {"", std::monostate{}}, {"Ärger °C", "Ärger °C"},
    };
    int row = 1;
    for (const auto& c : cases) {
        ++row;
        sheet->setValue({row, 3}, c.input);
        const CellValue got = sheet->value({row, 3});
        ASSERT_EQ(got.index(), c.expected.index()) << c.input;
        if (const auto* d = std::get_if<double>(&c.expected)) {
            EXPECT_DOUBLE_EQ(std::get<double>(got), *d) << c.input;
        } else {
            EXPECT_EQ(got, c.expected) << c.input;
        }
    }
    sheet->setText({20, 3}, "007");
    EXPECT_EQ(std::get<std::string>(sheet->value({20, 3})), "007");
    sheet->setValue({21, 3}, "12.345");
    EXPECT_EQ(sheet->text({21, 3}), "12.345");
    // Clearing is how a value is taken back.
    sheet->setText({21, 3}, "");
    EXPECT_TRUE(isEmpty(sheet->value({21, 3})));
}

TEST_F(UnoSpreadsheet, NumberFormatsAreAppliedAndReadBack) {
    auto sheet = app->openFromTemplate(kTemplate)->sheet(1);
    const std::string angle = "[h]\"°\"mm\"'\"ss\"''\"";
    sheet->setValue({2, 2}, "12:30:15");
    sheet->setNumberFormat({2, 2}, angle);
    // Calc keeps the code with its letters in upper case.
    EXPECT_EQ(sheet->numberFormat({2, 2}), "[H]\"°\"MM\"'\"SS\"''\"");
    EXPECT_EQ(sheet->text({2, 2}), "12°30'15''");
    sheet->setValue({3, 2}, "1.5");
    sheet->setNumberFormat({3, 2}, "0.000");
    EXPECT_EQ(sheet->text({3, 2}), "1.500");
    // The same code again reuses the format.
    sheet->setNumberFormat({4, 2}, "0.000");
    EXPECT_EQ(sheet->numberFormat({4, 2}), "0.000");
    EXPECT_THROW(sheet->setNumberFormat({5, 2}, "[[[\"unclosed"), SpreadsheetError);
}

TEST_F(UnoSpreadsheet, CommentsAreReadBackAndNotSilentlyReplaced) {
    auto sheet = app->openFromTemplate(kTemplate)->sheet(1);
    const CellPos id{1, 256};
    EXPECT_EQ(sheet->comment(id), std::nullopt);
    sheet->addComment(id, "Quorix1765700000123");
    EXPECT_EQ(sheet->comment(id), "Quorix1765700000123");
    EXPECT_THROW(sheet->addComment(id, "Quorix2"), SpreadsheetError);
    EXPECT_EQ(sheet->comment(id), "Quorix1765700000123");
    sheet->deleteComment(id);
    EXPECT_EQ(sheet->comment(id), std::nullopt);
    sheet->deleteComment(id);
    sheet->addComment(id, "Quorix2");
    EXPECT_EQ(sheet->comment(id), "Quorix2");
}

TEST_F(UnoSpreadsheet, SavedWorkbooksOpenAgainWithTheirContent) {
    for (const char* name : {"Lot 7.xls", "Lot 8.ods", "Lot 9.xlsx"}) {
        SCOPED_TRACE(name);
        auto book = app->openFromTemplate(kTemplate);
        EXPECT_THROW(book->save(), SpreadsheetError);
        auto values = book->sheet(1);
        values->setValue({5, 2}, "-12.345");
        values->setText({5, 3}, "Caliper");
        values->addComment({1, 256}, "Quorix42");
        values->addComment({2, 2}, "Note");
        book->addSheet()->rename("Cycle 2");
        book->saveAs(file(name));
        EXPECT_EQ(book->name(), name);
        EXPECT_EQ(book->path(), file(name));
        book->sheet(3)->setValue({1, 1}, "3");
        book->save();
        book->close();
        EXPECT_THROW(book->name(), SpreadsheetError);

        auto again = app->open(file(name));
        EXPECT_EQ(again->name(), name);
        EXPECT_DOUBLE_EQ(std::get<double>(again->sheet(1)->value({5, 2})), -12.345);
        EXPECT_EQ(std::get<std::string>(again->sheet(1)->value({5, 3})), "Caliper");
        EXPECT_EQ(again->sheet(1)->comment({1, 256}), "Quorix42");
        EXPECT_EQ(again->sheet(1)->comment({2, 2}), "Note");
        ASSERT_NE(again->findSheet("cycle 2"), nullptr);
        EXPECT_DOUBLE_EQ(std::get<double>(again->findSheet("CYCLE 2")->value({1, 1})), 3);
        // Opening an open file gives the open workbook.
        const int count = app->workbookCount();
        auto same = app->open(file(name));
        EXPECT_EQ(app->workbookCount(), count);
        EXPECT_EQ(same->path(), file(name));
        again->close();
    }
}

TEST_F(UnoSpreadsheet, FailuresAreReportedAsSpreadsheetErrors) {
    EXPECT_THROW(app->open(file("missing.xls")), SpreadsheetError);
    EXPECT_THROW(app->openFromTemplate(file("missing.xlt")), SpreadsheetError);
    EXPECT_EQ(app->workbookCount(), 0);
    auto book = app->openFromTemplate(kTemplate);
    auto sheet = book->sheet(1);
    for (CellPos pos : {CellPos{0, 1}, CellPos{1, 0}, CellPos{1, 100000}, CellPos{2000000, 1}}) {
        EXPECT_THROW(sheet->setValue(pos, "1"), SpreadsheetError) << pos.row << "," << pos.column;
        EXPECT_THROW(sheet->comment(pos), SpreadsheetError);
    }
    EXPECT_THROW(book->sheet(0), SpreadsheetError);
    EXPECT_THROW(book->sheet(3), SpreadsheetError);
    EXPECT_EQ(book->findSheet("Cycle 9"), nullptr);
    EXPECT_THROW(book->sheet(2)->rename("VALUES"), SpreadsheetError);
    EXPECT_THROW(book->saveAs(file("out.txt")), SpreadsheetError);
    EXPECT_THROW(app->workbook(5), SpreadsheetError);
    book->close();
    EXPECT_THROW(sheet->value({1, 1}), SpreadsheetError);
    EXPECT_THROW(book->sheetCount(), SpreadsheetError);
}

TEST_F(UnoSpreadsheet, TheActiveCellFollowsActivation) {
    auto first = app->openFromTemplate(kTemplate);
    auto second = app->openFromTemplate(kTemplate);
    first->activate();
    first->sheet(2)->activateCell({4, 3});
    auto active = app->activeCell();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->pos, (CellPos{4, 3}));
    EXPECT_EQ(active->sheet->name(), "Notes");
    active->sheet->setValue(active->pos, "2.5");
    EXPECT_DOUBLE_EQ(std::get<double>(first->sheet(2)->value({4, 3})), 2.5);
    second->activate();
    second->sheet(1)->activate();
    second->sheet(1)->activateCell({7, 1});
    active = app->activeCell();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->pos, (CellPos{7, 1}));
    EXPECT_EQ(active->sheet->name(), "Values");
    EXPECT_NO_THROW(app->setVisible(true));
}

TEST(UnoSpreadsheetStart, AMissingProgramIsAClearError) {
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_nothing";
    options.soffice = "/nonexistent/soffice";
    UnoSpreadsheetHost host(options);
    EXPECT_THROW(host.connect(), SpreadsheetStartError);
}

// A stand-in for soffice: a script that notes each run in a file, then
// ends with `exitCode` after `seconds` (never opening the pipe).
std::filesystem::path FakeOffice(const std::string& name, int seconds, int exitCode) {
    const std::filesystem::path script = Office::dir / name;
    const std::filesystem::path runs = Office::dir / (name + ".runs");
    std::FILE* f = std::fopen(script.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho run >> '%s'\nsleep %d\nexit %d\n", runs.c_str(), seconds, exitCode);
    std::fclose(f);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

int Runs(const std::string& name) {
    std::ifstream in(Office::dir / (name + ".runs"));
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(UnoSpreadsheetStart, AnOfficeThatEndsDuringItsStartIsAStartError) {
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_failing";
    options.soffice = FakeOffice("failing", 0, 1);
    UnoSpreadsheetHost host(options);
    EXPECT_THROW(host.connect(), SpreadsheetStartError);
    EXPECT_EQ(Runs("failing"), 1);
}

// The wait for a start is bounded, and an office still starting after it is
// waited for again rather than run once more.
TEST(UnoSpreadsheetStart, AnUnansweredStartEndsAtTheBoundAndIsNotRepeated) {
    UnoOfficeOptions options = Office::options;
    options.pipeName += "_silent";
    options.soffice = FakeOffice("silent", 5, 0);
    options.startTimeout = std::chrono::milliseconds(300);
    options.startLimit = std::chrono::milliseconds(300);
    UnoSpreadsheetHost host(options);
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(host.connect(), SpreadsheetStartError);
        // Below the script's 5 s: the bound ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    EXPECT_EQ(Runs("silent"), 1);
}

// A soffice that handed the request over leaves a short wait; one still
// coming up is waited for longer, but not for ever.
TEST(UnoSpreadsheetStart, TheDefaultWaitIsShortAfterAHandOverAndBoundedWhileStarting) {
    EXPECT_LE(UnoOfficeOptions{}.startTimeout, std::chrono::seconds(10));
    EXPECT_LE(UnoOfficeOptions{}.startLimit, std::chrono::seconds(60));
}

}  // namespace
}  // namespace quorix
