/*
 * Tests the data module TD, built from a tDataModuleEnv that the DataModuleTest fixture supplies.
 * It covers the module's version text, the single instance reached through D(), the order of its
 * teardown, its translated texts, its help page lookup and its check for a running service. Each
 * test builds the module with make() or from a changed copy of env(), swapping in test
 * translators, message boxes or system info. Results are read back through fields and through the
 * tDeviceContext the module presents to devices. The tXdgHelpOpener tests run a shell script as
 * the viewer and wait for the file that script writes.
 */
#include "engine/datamodule/TD.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/device/Device.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "links/common/ThreadsSuspended.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix {
namespace {

using test::DataModuleTest;
using test::readBytes;

using DataModule = DataModuleTest;

TEST_F(DataModule, VersionText) {
    struct Case {
        rExeVersion version;
        const char* text;
    };
    // The text is major.minor-release followed by " / " and a fixed date suffix. A fourth field of
    // 4 inserts " Beta (4)" before the slash, while 0 and -1 add nothing.
    const Case cases[] = {
        {{2, 7, 3, 0}, "2.7-3 / 01.10.2025"},
        {{1, 0, 12, 4}, "1.0-12 Beta (4) / 01.10.2025"},
        {{10, 11, 0, -1}, "10.11-0 / 01.10.2025"},
    };
    for (const Case& c : cases) {
        // A fresh copy of env() is taken for each case, so one case's version never leaks into the
        // next.
        tDataModuleEnv e = env();
        e.version = c.version;
        TD d(e);
        EXPECT_EQ(d.ExeVersion, c.version);
        EXPECT_EQ(d.ExeVersionStr, c.text);
    }
}

TEST_F(DataModule, OneInstanceReachedThroughD) {
    // No module exists before make(), so DExists() starts false.
    EXPECT_FALSE(DExists());
    {
        auto d = make();
        EXPECT_TRUE(DExists());
        EXPECT_EQ(&D(), d.get());
        // Constructing a second module while one lives throws std::logic_error. The failed attempt
        // leaves D() pointing at the first module.
        EXPECT_THROW(TD second(env()), std::logic_error);
        EXPECT_EQ(&D(), d.get());
    }
    // Destroying the only module removes the registration, so D() throws instead of returning a
    // dangling reference.
    EXPECT_FALSE(DExists());
    EXPECT_THROW(D(), std::logic_error);
}

// A translator that fails, as a damaged language file might make it.
class FailingTranslator final : public tTranslator {
  public:
    std::string Translate(std::string_view, std::string_view) const override {
        throw std::runtime_error("language file");
    }
    std::string LanguageName() const override { return "Deutsch"; }
};

TEST_F(DataModule, FailedCreationLeavesNoInstance) {
    FailingTranslator failing;
    tDataModuleEnv e = env();
    e.translator = &failing;
    // The translator's throw escapes the constructor and leaves no registered instance. The make()
    // that follows then succeeds as on a clean start.
    EXPECT_THROW(TD d(e), std::runtime_error);
    EXPECT_FALSE(DExists());
    auto d = make();
    EXPECT_EQ(&D(), d.get());
}

TEST_F(DataModule, StartsWithTheFieldsOfAFreshStart) {
    // The flag is set before construction so that the check after make() shows the constructor
    // clears it.
    ThreadsSuspended.store(true);
    auto d = make();
    EXPECT_FALSE(ThreadsSuspended.load());
    EXPECT_TRUE(d->InitExcelFormat);
    EXPECT_EQ(d->ExcelDecSep, '.');
    EXPECT_FALSE(d->AllStopped.load());
    EXPECT_FALSE(d->ThreadSema.load());
    EXPECT_FALSE(d->RfOpenSelected);
    EXPECT_EQ(d->KeybdString, "");
    EXPECT_FALSE(d->Service());
    EXPECT_EQ(d->DataFolder(), dataDir());
    EXPECT_EQ(&d->DeviceClock(), &clock);
    EXPECT_FALSE(d->Catalogue().List(itRS232).empty());
}

// A device asks the data module for its station, service mode and the
// installation's lists through the device context.
TEST_F(DataModule, DevicesReadTheInstallationListsThroughIt) {
    // Each section spells the device type in a different case, and all four still match "rivulan H
    // 520" because lookups ignore ASCII case.
    writeIni(programDir() + "Devices/DevicePars.INI",
             "[AnswerWait]\r\n\"Rivulan H 520\"=4\r\n[StartStop]\r\n\"RIVULAN H 520\"=1\r\n"
             "[KeybdColRow]\r\n\"rivulan h 520\"=1\r\n[NoRequest]\r\n\"Rivulan H 520\"=1\r\n");
    auto d = make();
    d->Flags.Service = true;
    const tDeviceContext& ctx = *d;
    EXPECT_TRUE(ctx.Service());
    EXPECT_EQ(ctx.Messplatz(), 1);

    test::FakeLink link;
    tDevice device(itRS232, tLinkRef{&link, {}}, 0, 0, ctx);
    device.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto"));
    device.DeviceType = "rivulan H 520";
    device.SetPars(ctx);
    // The AnswerWait value of 4 seconds reaches the device as 4000 ticks.
    EXPECT_EQ(device.AntwortWaitTicksSpez.load(), 4000u);
    EXPECT_TRUE(device.AbbruchAllowed(ctx));
    EXPECT_TRUE(device.KeybdColRow(ctx));
    EXPECT_TRUE(device.NoRequest(ctx));
    // A value set on the module is seen at once through the context reference, since ctx is the
    // module itself.
    d->SetMaxColRow(12);
    EXPECT_EQ(ctx.MaxColRow(), 12);
}

TEST_F(DataModule, StationNumberIsClampedWhenChanged) {
    auto d = make();
    // The station number is kept in 1..64, so 0 becomes 1 and 99 becomes 64. A value in range is
    // stored unchanged in Settings.
    d->SetMessplatz(0);
    EXPECT_EQ(d->Messplatz(), 1);
    d->SetMessplatz(99);
    EXPECT_EQ(d->Messplatz(), 64);
    d->SetMessplatz(2);
    EXPECT_EQ(d->Settings.Messplatz, 2);
}

TEST_F(DataModule, DestroysInOrderAndLogsTheStepThatFailed) {
    // A normal teardown runs FreeReceivers first and DestroyBoxes(0) second.
    make().reset();
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"FreeReceivers", "DestroyBoxes(0)"}));

    parts.calls.clear();
    parts.throwInFreeReceivers = true;
    FrmDiag().Diagnose = true;
    // This drains earlier window lines, so the lines read afterwards come only from the failing
    // teardown.
    FrmDiag().takeWindowLines();
    make().reset();
    FrmDiag().Diagnose = false;
    // A throw in FreeReceivers ends the teardown, so DestroyBoxes is never reached. With Diagnose
    // on, a line ending in " Err 1" is logged.
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"FreeReceivers"}));
    const auto lines = FrmDiag().takeWindowLines();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with(" Err 1"); }));
}

// A translator that marks its texts and can switch language.
class MarkingTranslator final : public tTranslator {
  public:
    std::string Translate(std::string_view source, std::string_view context) const override {
        EXPECT_EQ(context, "_");
        // Only sources starting with '~' are marked: the tilde is replaced by the prefix. Texts
        // such as "ERR" and "<-" come back unchanged.
        if (source.empty() || source.front() != '~') return std::string(source);
        return prefix + std::string(source.substr(1));
    }
    std::string LanguageName() const override { return language; }
    std::string prefix = "EN:";
    std::string language = "English";
};

TEST_F(DataModule, TextsComeFromTheTranslator) {
    {
        auto d = make();  // the built-in translator shows the source texts
        EXPECT_EQ(d->Texts.StrTxt, "Textdatei");
        EXPECT_EQ(d->Texts.StrAnforder, (std::array<std::string, 4>{"-", "Taste", "Schalter", "Timer"}));
        EXPECT_EQ(d->Texts.StrMwZielAppl[4], "Virtuelle Interfacebox");
        EXPECT_EQ(d->Texts.StrErrGeraetOffLong,
                  "Messgerät antwortet nicht. Bitte in Messmodus zurückkehren (Menü verlassen).");
        EXPECT_EQ(d->Texts.TastenCaption[13], "Page Up");
        EXPECT_EQ(d->Texts.TastenCaption[1], "F1");
    }
    MarkingTranslator tr;
    tDataModuleEnv e = env();
    e.translator = &tr;
    TD d(e);
    EXPECT_EQ(d.Texts.StrExcel, "EN:Excel");
    EXPECT_EQ(d.Texts.StrErrPortNotOpen, "EN:Port nicht geöffnet");
    EXPECT_EQ(d.Texts.StrError, "ERR");
    EXPECT_EQ(d.Texts.StrErrMaxMin, "EN:ERR Max/Min");
    EXPECT_EQ(d.Texts.StrAnforder[0], "-");
    // Index 14 is marked and index 15 is not, showing that each key caption is translated, or not,
    // on its own.
    EXPECT_EQ(d.Texts.TastenCaption[14], "EN:Page Down");
    EXPECT_EQ(d.Texts.TastenCaption[15], "<-");
    tr.prefix = "FR:";
    // Translate() fetches every text from the translator again. Changing the prefix and calling it
    // turns "EN:Excel" into "FR:Excel".
    d.Translate();
    EXPECT_EQ(d.Texts.StrExcel, "FR:Excel");
}

TEST_F(DataModule, HelpPageByLanguageAndContext) {
    writeFile(programDir() + "Help/Quorix_DE/65792.html", "de");
    writeFile(programDir() + "Help/Quorix_EN/index.html", "en");
    MarkingTranslator tr;
    ScriptedMessageBoxes operatorBoxes;
    tDataModuleEnv e = env();
    e.translator = &tr;
    e.messageBoxes = &operatorBoxes;
    TD d(e);
    struct Case {
        const char* language;
        std::uint32_t context;
        std::string page;  // empty: nothing opened, and the operator is told
    };
    // A language name equal to "Deutsch" in any case selects Quorix_DE, and any other name selects
    // Quorix_EN. In that folder <context>.html is tried first, then index.html. For example,
    // English with 65792 finds no 65792.html in Quorix_EN and opens its index.html.
    const Case cases[] = {
        {"Deutsch", 65792, programDir() + "Help/Quorix_DE/65792.html"},
        {"DEUTSCH", 65792, programDir() + "Help/Quorix_DE/65792.html"},
        {"English", 65792, programDir() + "Help/Quorix_EN/index.html"},
        {"Français", 1, programDir() + "Help/Quorix_EN/index.html"},
        {"deutsch", 7, ""},  // no such page and no index page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        help.pages.clear();
        operatorBoxes.shown.clear();
        tr.language = c.language;
        EXPECT_EQ(d.ShowHelp(c.context), !c.page.empty());
        if (c.page.empty()) {
            EXPECT_TRUE(help.pages.empty());
            // The single notice names the page path that was tried, wrapped in the translated
            // "cannot be opened" and "file not found" texts.
            EXPECT_EQ(operatorBoxes.shown,
                      std::vector<std::string>{"EN:Kann nicht geöffnet werden:\n" + programDir() +
                                               "Help/Quorix_DE/7.html\nEN:Datei nicht gefunden"});
        } else {
            EXPECT_EQ(help.pages, std::vector<std::string>{c.page});
            EXPECT_TRUE(operatorBoxes.shown.empty());
        }
    }
}

TEST(XdgHelpOpener, StartsTheViewerWithThePageAsOneArgument) {
    test::TempDir dir;
    const std::string out = dir.file("args.txt");
    const std::string viewer = dir.file("viewer");
    // The fake viewer writes each argument on a line of its own.
    test::writeBytes(viewer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out +
                                 ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    ::chmod(viewer.c_str(), 0755);
    // The page name holds spaces, a semicolon, $( ), and quotes. The test passes only if the
    // viewer receives it as one unchanged argument and the touch command never runs.
    const std::string page = dir.path() + "/Hilfe Seite; $(touch " + dir.file("pwned") + ") 'x'.html";
    tXdgHelpOpener opener(viewer);
    ASSERT_TRUE(opener.OpenPage(page));
    // OpenPage does not wait for the viewer, so the test polls every 10 ms for up to 20 s. The
    // script writes to .part and renames it, so the file appears complete.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readBytes(out), page + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(XdgHelpOpener, MissingViewerOrPageFails) {
    tXdgHelpOpener opener("/nonexistent/quorix-viewer");
    // A viewer path that does not exist makes OpenPage return false.
    EXPECT_FALSE(opener.OpenPage("/tmp/page.html"));
    tXdgHelpOpener real;
    // An empty page name is refused even with the default viewer.
    EXPECT_FALSE(real.OpenPage(""));
}

class FakeSystemInfo final : public SystemInfo {
  public:
    // Both registry lookups report failure, so only the service list can affect the result.
    bool GetRegValueList(RegRoot, std::string_view, std::vector<std::string>&) const override {
        return false;
    }
    bool GetRegValueStr(RegRoot, std::string_view, std::string_view, std::string&) const override {
        return false;
    }
    void GetServiceList(std::vector<std::string>& list) const override { list = services; }
    std::vector<std::string> services;
};

TEST_F(DataModule, ServiceCheck) {
    FakeSystemInfo info;
    tDataModuleEnv e = env();
    e.systemInfo = &info;
    TD d(e);
    struct Case {
        std::vector<std::string> services;
        bool running;
    };
    // Each entry reads name/display. Only an entry whose two halves are both MDM Service, in any
    // case, counts. A longer display name or an entry with no slash does not.
    const std::vector<Case> cases = {
        {{}, false},
        {{"cups/CUPS Scheduler", "mdm service/MDM SERVICE"}, true},
        {{"MDM Service/MDM Service Helper"}, false},
        {{"MDM Service"}, false},
    };
    for (const Case& c : cases) {
        info.services = c.services;
        // Each call recomputes the flag from the current list, so a true result is cleared again
        // by the next case.
        d.DetectIfMdmServiceRunning();
        EXPECT_EQ(d.MdmServiceRunning, c.running);
    }
}

}  // namespace
}  // namespace quorix
