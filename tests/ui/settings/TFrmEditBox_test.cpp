/*
 * Checks the box dialog at three levels: the port rules alone, the dialog over a fake host that
 * records saves and rebuilds, and the dialog over the real data module with a folder of virtual
 * ports of its own. Most dialog tests queue their steps with test::whenShown before calling
 * ShowEditBox, because ShowEditBox only returns once the modal dialog has closed. The steps end
 * with a click on OK or Cancel, and the test then inspects what the host or data module kept.
 * Message boxes are either answered by a scripted responder or collected with MessageBoxReader.
 */
#include "ui/settings/TFrmEditBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/devicelinks/ComPortList.h"
#include "foundation/HeadlessMainLoop.h"
#include "platform/vserial/VirtualSerialPort.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_TFrmEditBox.h"

namespace quorix {
namespace {

// ---- ControlPorts ---------------------------------------------------------------

struct ConflictCase {
    // Passed back by the instantiation's name lambda, so each case is reported under this name.
    const char* name;
    // Port and active flag of box 0, the box that may stand in box 1's way.
    int otherPort;
    bool otherActive;
    int state;  // of COM 5
    // The answer ControlPorts(1, 5) must give for this case.
    int expected;
};

class ControlPortsTable : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ControlPortsTable, Box1TakingCom5) {
    const ConflictCase& c = GetParam();
    // Value-initialised, so boxes 1 to 7 have port 0 and are inactive; only row 0 can conflict.
    std::array<tBoxRow, kVirtualBoxCount> rows{};
    rows[0] = {c.otherPort, c.otherActive, 0, ""};
    std::vector<int> states(kComPortCount, cpsFree);
    // States are indexed from zero, so COM n sits at n - 1 and index 4 is COM 5.
    states[4] = c.state;
    const tBoxPortRules rules(rows, states);
    // Box 1 asks for COM 5. In OwnBoxMark, COM 5 carries the box mark, but the only active box is
    // on COM 3, so the answer is still bcFree.
    EXPECT_EQ(rules.ControlPorts(1, 5), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPortsTable,
    ::testing::Values(ConflictCase{"Free", 3, true, cpsFree, bcFree},
                      ConflictCase{"TakenByAnotherActiveBox", 5, true, cpsBox, bcOtherBox},
                      ConflictCase{"AnInactiveBoxTakesNothing", 5, false, cpsFree, bcFree},
                      ConflictCase{"PresentInHardware", 3, true, cpsPlugged, bcPresent},
                      ConflictCase{"ReservedOnly", 3, true, cpsReserved, bcReserved},
                      ConflictCase{"OwnBoxMark", 3, true, cpsBox, bcFree}),
    [](const auto& info) { return std::string(info.param.name); });

// Box 1 starts on COM 6. Each refused PortChange returns the port it had before, and an accepted
// one returns the new port.
TEST(BoxPortRules, ARefusedChoiceIsUndone) {
    std::array<tBoxRow, kVirtualBoxCount> rows{};
    rows[0] = {5, true, 0, ""};
    rows[1] = {6, true, 0, ""};
    std::vector<int> states(kComPortCount, cpsFree);
    states[7] = cpsReserved;  // COM 8
    tBoxPortRules rules(rows, states);
    int taken = 0;
    bool answer = false;
    // The first callback counts the reports of a port held by another box. The second gives the
    // operator's answer to the question asked for a reserved port.
    const tBoxAsk ask{[&] { ++taken; }, [&] { return answer; }};
    // COM 5 belongs to active box 0, so box 1 stays on 6 and the counter rises to 1.
    EXPECT_EQ(rules.PortChange(1, 5, ask), 6) << "box 0 has COM 5";
    EXPECT_EQ(taken, 1);
    // With answer false the reserved COM 8 is refused and box 1 keeps 6. The same call succeeds
    // once answer turns true.
    EXPECT_EQ(rules.PortChange(1, 8, ask), 6) << "reserved, and the operator said no";
    answer = true;
    EXPECT_EQ(rules.PortChange(1, 8, ask), 8);
    // PortMem keeps the port that was last accepted for the box.
    EXPECT_EQ(rules.PortMem(1), 8);
    // Unchecking box 0 returns false as its new active state, which frees COM 5 for box 1.
    EXPECT_FALSE(rules.ActiveClick(0, false, ask));
    EXPECT_EQ(rules.PortChange(1, 5, ask), 5) << "box 0 is no longer active";
}

// Only the port or active flag of an active box, or a change of the active flag, counts as a
// change. A new switch id or a new port on an inactive box does not.
TEST(BoxPortRules, OnlyAPortOrActiveChangeRebuildsTheBoxes) {
    std::array<tBoxRow, kVirtualBoxCount> before{};
    before[0] = {5, true, 0, "A"};
    before[1] = {6, false, 0, ""};
    auto after = before;
    after[0].switchId = "B";
    after[1].port = 7;  // inactive
    EXPECT_FALSE(tBoxPortRules::BoxesChanged(before, after));
    // Moving the active box 0 from COM 5 to COM 9 is a real change.
    after[0].port = 9;
    EXPECT_TRUE(tBoxPortRules::BoxesChanged(before, after));
    after = before;
    // Activating box 1 counts as a change even though its port stays 6.
    after[1].active = true;
    EXPECT_TRUE(tBoxPortRules::BoxesChanged(before, after));
}

// ---- The dialog ---------------------------------------------------------------------

// The data module as the dialog sees it, counting the box rebuilds.
class FakeBoxHost final : public tBoxDialogHost {
  public:
    // Lists every COM number from 1 to kComPortCount, all free, named as the dialog's list shows
    // them.
    FakeBoxHost() {
        for (int p = 1; p <= kComPortCount; ++p)
            ports.Entries.push_back({"COM " + std::to_string(p), cpsFree});
        // Marks the list as filled, as the data module's list would be once read.
        ports.Filled = true;
    }
    tProgramSettings& Settings() override { return settings; }
    tComPortList& ComPorts() override { return ports; }
    std::vector<Switch> Switches() const override { return switches; }
    // Counts each save and always reports success, so OK never fails on storing.
    bool SaveToIni() override {
        ++saves;
        return true;
    }
    // Records the rebuild calls in order, with the flag, so tests can compare the exact sequence.
    void DestroyBoxes(bool doShowInfo) override { calls.push_back(doShowInfo ? "Destroy(1)" : "Destroy(0)"); }
    void CreateBoxes() override { calls.push_back("Create"); }

    tProgramSettings settings;
    tComPortList ports;
    std::vector<Switch> switches{{"FT1234", "Pedal links"}, {"17", "Steute 17"}};
    int saves = 0;
    std::vector<std::string> calls;
};

// The operator picks entry `index` of a list.
void choose(QComboBox& list, int index) {
    // setCurrentIndex alone does not emit activated, the signal the dialog reacts to, so it is
    // emitted by hand as an operator's pick would.
    list.setCurrentIndex(index);
    emit list.activated(index);
}

class BoxDialog : public ::testing::Test {
  protected:
    BoxDialog() {
        // Boxes 0 and 1 share COM 5, but only box 0 is active, so box 1 may not be switched on
        // while it keeps that port.
        host.settings.VirtualCom = {5, 5, 7, 8, 9, 10, 11, 12};
        host.settings.VirtualComActive = {true, false, false, false, false, false, false, false};
        host.settings.VirtualComSwitch[0] = "FT1234";
    }
    // Runs steps once the dialog is shown, then clicks OK or Cancel as ok says, and returns what
    // ShowEditBox returns.
    bool show(std::function<void(TFrmEditBox&)> steps, bool ok = true) {
        test::whenShown<TFrmEditBox>([steps, ok](TFrmEditBox& form) {
            steps(form);
            QTest::mouseClick(ok ? form.ui().BtnOk : form.ui().BtnCancel, Qt::LeftButton);
        });
        // The scripted message boxes go in the third slot; the other two are left null.
        return ShowEditBox({nullptr, nullptr, &boxes}, host);
    }
    FakeBoxHost host;
    // Answers every question with No and records each message in shown.
    ScriptedMessageBoxes boxes{msgbox::kIdNo};
};

TEST_F(BoxDialog, ShowsTheStoredBoxesAndMarksTheActivePorts) {
    show(
        [](TFrmEditBox& form) {
            // Each entry's data holds its COM number, so 5 here means box 0 shows COM 5.
            EXPECT_EQ(form.CBxVirtualCom(0).currentData().toInt(), 5);
            EXPECT_TRUE(form.CBxActive(0).isChecked());
            EXPECT_EQ(form.CBxBoxType(0).count(), 1);
            EXPECT_EQ(form.CBxBoxType(0).currentText(), "Vex60 Zorv-Box");
            EXPECT_EQ(form.CBxAnforderSwitch(0).currentText(), "Pedal links");
            // Box 1 has no switch id, so its list shows the empty entry "-".
            EXPECT_EQ(form.CBxAnforderSwitch(1).currentText(), "-");
            EXPECT_FALSE(form.ui().PnlMessages->isVisible());
        },
        false);
    // Showing the dialog marked COM 5 in the host's list as taken by a box, since active box 0
    // uses it.
    EXPECT_EQ(host.ports.Entries[4].State, cpsBox);
    EXPECT_EQ(host.saves, 0) << "cancel stores nothing";
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BoxDialog, ASecondBoxOnTheSamePortCannotBeActivated) {
    show([](TFrmEditBox& form) {
        QTest::mouseClick(&form.CBxActive(1), Qt::LeftButton, {}, QPoint(6, form.CBxActive(1).height() / 2));
        EXPECT_FALSE(form.CBxActive(1).isChecked());
    });
    // Box 1 would share COM 5 with the active box 0, so the click is refused with a single
    // message.
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Schnittstelle bereits belegt"});
    EXPECT_FALSE(host.settings.VirtualComActive[1]);
    EXPECT_TRUE(host.calls.empty()) << "nothing changed";
    // OK saves once even when nothing changed, but it makes no rebuild call, since no port or
    // active flag differs.
    EXPECT_EQ(host.saves, 1);
}

TEST_F(BoxDialog, APortPresentInHardwareIsRefusedAndTheListGoesBack) {
    host.ports.Entries[20].State = cpsPlugged;  // COM 21
    show([](TFrmEditBox& form) {
        // Entry n of the port list is COM n, so index 21 picks COM 21.
        choose(form.CBxVirtualCom(0), 21);
        EXPECT_EQ(form.CBxVirtualCom(0).currentData().toInt(), 5);
    });
    EXPECT_EQ(host.settings.VirtualCom[0], 5);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(BoxDialog, AReservedPortIsTakenOnlyWhenTheOperatorSaysYes) {
    host.ports.Entries[29].State = cpsReserved;  // COM 30
    // The scripted No refuses COM 30, so the first showing leaves box 0 on COM 5.
    show([](TFrmEditBox& form) { choose(form.CBxVirtualCom(0), 30); });
    EXPECT_EQ(host.settings.VirtualCom[0], 5) << "No";
    EXPECT_TRUE(host.calls.empty());

    // A second showing, with a responder that answers Yes.
    ScriptedMessageBoxes yes(msgbox::kIdYes);
    test::whenShown<TFrmEditBox>([](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 30);
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowEditBox({nullptr, nullptr, &yes}, host));
    EXPECT_EQ(host.settings.VirtualCom[0], 30);
    // The active box changed port, so OK tears the boxes down with the flag set and builds them
    // again.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Destroy(1)", "Create"}));
}

TEST_F(BoxDialog, APortChosenForAnInactiveBoxIsCheckedOnActivation) {
    show([](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(2), 5);  // box 0 has COM 5; box 2 is inactive: taken as chosen
        EXPECT_EQ(form.CBxVirtualCom(2).currentData().toInt(), 5);
        // Activating box 2 checks its port now: COM 5 belongs to active box 0, so the box stays
        // unchecked.
        form.CBxActive(2).click();
        EXPECT_FALSE(form.CBxActive(2).isChecked());
        // COM 40 is free, so the next activation holds.
        choose(form.CBxVirtualCom(2), 40);
        form.CBxActive(2).click();
        EXPECT_TRUE(form.CBxActive(2).isChecked());
    });
    EXPECT_EQ(host.settings.VirtualCom[2], 40);
    EXPECT_TRUE(host.settings.VirtualComActive[2]);
    // Box 2 became active, so the boxes are rebuilt once.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Destroy(1)", "Create"}));
}

TEST_F(BoxDialog, AChangedFootSwitchAloneIsStoredWithoutARebuild) {
    // Index 0 is "-" and index 1 is FT1234, so index 2 picks the switch with id "17".
    show([](TFrmEditBox& form) { choose(form.CBxAnforderSwitch(0), 2); });
    EXPECT_EQ(host.settings.VirtualComSwitch[0], "17");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.saves, 1);
}

TEST_F(BoxDialog, AnAbsentSwitchAndAnUnlistedPortAreKeptOnOk) {
    host.settings.VirtualComSwitch[0] = "FT9999";  // not connected now
    host.settings.VirtualCom[3] = 300;             // beyond the list
    show([](TFrmEditBox& form) {
        EXPECT_EQ(form.CBxAnforderSwitch(0).currentText(), "-");
        EXPECT_EQ(form.CBxVirtualCom(3).currentText(), "-");
        // An unlisted port is flagged by a non-empty style sheet on its list.
        EXPECT_FALSE(form.CBxVirtualCom(3).styleSheet().isEmpty()) << "shown on a red list";
    });
    // OK keeps values the lists could not show, rather than storing "-".
    EXPECT_EQ(host.settings.VirtualComSwitch[0], "FT9999");
    EXPECT_EQ(host.settings.VirtualCom[3], 300);
}

// The real data module with a box port folder of its own, its texts from
// the shipped English file and the program's message boxes.
class BoxDialogOnTheDataModule : public test::SettingsDialogTest {
  protected:
    BoxDialogOnTheDataModule() {
        // Starts from the base fixture's environment and gives the module its own loop, port
        // folder, English texts and message boxes.
        tDataModuleEnv e = env();
        e.loop = &loop;
        e.boxPortFolder = dir.path() + "/ports";
        e.translator = &english.translator;
        e.messageBoxes = &operatorBoxes;
        d = std::make_unique<TD>(std::move(e));
        // Replaces the read port list with one entry per COM number, each in its default state.
        d->ComPorts.Entries.assign(kComPortCount, tComPortEntry{});
        for (int p = 1; p <= kComPortCount; ++p)
            d->ComPorts.Entries[std::size_t(p - 1)].Text = "COM " + std::to_string(p);
        d->ComPorts.Filled = true;
    }
    // Base members are destroyed after these ones, so d is released first, while the translator,
    // message boxes and loop it was given still exist.
    ~BoxDialogOnTheDataModule() override { d.reset(); }
    test::EnglishTranslator english;
    QtMessageBoxes operatorBoxes{&english.translator};
    HeadlessMainLoop loop;
};

// What the operator is told of a box whose COM number another program's
// virtual port holds (the program of the user's other session), as the
// message box shows it.
const std::string kComTaken = "Virtual COM ports are being installed!\nPort already in use: Com ";

// A box whose port cannot be made (another program's virtual port holds the
// number): OK says so in a message box and the dialog stays open, the box
// not offered as one to open; Cancel leaves the station as it was: the box
// that ran before runs again on its port, and nothing of the try is stored.
TEST_F(BoxDialogOnTheDataModule, ABoxThatCannotBeSetUpIsSaidAndCancelLeavesTheStation) {
    std::string error;
    // Another program's port holds COM 24 in the same folder for the whole test.
    auto other = VirtualSerialPort::create(24, dir.path() + "/ports", error);
    ASSERT_TRUE(other) << error;
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 23);
        form.CBxActive(0).click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    // The first showing sets box 0 up on COM 23; this is the state Cancel must bring back later.
    ASSERT_TRUE(ShowEditBox({}, *d));
    ASSERT_TRUE(d->VirtualComCreated[0]);

    std::vector<std::string> shownAtOk;
    bool openAfterOk = false;
    int shownPort = 0;
    QString pathAfterOk = QStringLiteral("unread");
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 24);
        {
            // Scoped so that only the messages shown during the OK click are collected.
            test::MessageBoxReader reader;
            QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
            shownAtOk = reader.texts;
        }
        // A failed OK leaves the dialog open.
        openAfterOk = form.isVisible();
        shownPort = form.CBxVirtualCom(0).currentData().toInt();
        pathAfterOk = form.LblPortPath(0).text() + form.LblPortPath(0).toolTip();
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEditBox({}, *d));
    EXPECT_EQ(shownAtOk, (std::vector<std::string>{kComTaken + "24"}));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(shownPort, 24) << "the operator sees the box they chose";
    EXPECT_EQ(pathAfterOk.toStdString(), "") << "the other program's port offered as this box's";
    // Cancel restores COM 23 in the settings and in the INI, and box 0 runs again on its old port.
    EXPECT_EQ(d->Settings.VirtualCom[0], 23);
    EXPECT_TRUE(d->Settings.VirtualComActive[0]);
    EXPECT_EQ(iniValue("DEFAULT", "VirtualCom0"), "23");
    EXPECT_TRUE(d->VirtualComCreated[0]);
    EXPECT_TRUE(d->BoxesSetUp());
    // A client can still open the box restored on COM 23.
    test::PortClient client(dir.path() + "/ports/COM23");
    EXPECT_TRUE(client.ok());
    d->DestroyBoxes(false);
}

// A box whose number the other session's program holds when the boxes are
// made at the start: the operator is told the number is taken, and the
// dialog offers no path for the box until a number is chosen that it makes.
TEST_F(BoxDialogOnTheDataModule, ABoxOnANumberTakenAtTheStartIsSaidAndOffersNoPath) {
    std::string error;
    auto other = VirtualSerialPort::create(24, dir.path() + "/ports", error);
    ASSERT_TRUE(other) << error;
    // Box 0 is stored active on the number the other port holds, before the boxes are made.
    d->Settings.VirtualCom[0] = 24;
    d->Settings.VirtualComActive[0] = true;
    std::vector<std::string> shownAtStart;
    {
        test::MessageBoxReader reader;
        // The message given when COM 24 cannot be made is collected while the boxes are created.
        d->CreateBoxes(true);
        shownAtStart = reader.texts;
    }
    EXPECT_EQ(shownAtStart, (std::vector<std::string>{kComTaken + "24"}));
    EXPECT_FALSE(d->VirtualComCreated[0]);
    EXPECT_TRUE(d->Settings.VirtualComActive[0]) << "the operator's box is kept for the next start";

    QString pathOfTaken = QStringLiteral("unread");
    QString pathChosen;
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        pathOfTaken = form.LblPortPath(0).text() + form.LblPortPath(0).toolTip();
        // The path label follows the choice at once, before OK.
        choose(form.CBxVirtualCom(0), 25);
        pathChosen = form.LblPortPath(0).text();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowEditBox({}, *d));
    EXPECT_EQ(pathOfTaken.toStdString(), "");
    EXPECT_EQ(pathChosen.toStdString(), dir.path() + "/ports/COM25");
    EXPECT_TRUE(d->VirtualComCreated[0]);
    QString pathMade;
    // Reopening shows the path of the box that OK made.
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        pathMade = form.LblPortPath(0).text();
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEditBox({}, *d));
    EXPECT_EQ(pathMade.toStdString(), dir.path() + "/ports/COM25");
    d->DestroyBoxes(false);
}

// The box dialog's OK registers the new number through the program folder's
// registrar; where it cannot be started (not installed here) the operator
// reads why in the screen's language, and the box works.
TEST_F(BoxDialogOnTheDataModule, ARegistrarThatCannotBeStartedIsSaidInTheOperatorsLanguage) {
    d->ComPorts.ComDBStr = "00,00,00,00";
    std::vector<std::string> shownAtOk;
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 23);
        form.CBxActive(0).click();
        test::MessageBoxReader reader;
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
        shownAtOk = reader.texts;
    });
    ASSERT_TRUE(ShowEditBox({}, *d));
    // The expected message joins the install notice, the program folder, the registrar's failure
    // text and strerror(ENOENT), the error for a missing file.
    EXPECT_EQ(shownAtOk, (std::vector<std::string>{"Virtual COM ports are being installed!\n" + programDir() +
                                                   "Serivox cannot be started: " + std::strerror(ENOENT)}));
    EXPECT_TRUE(d->VirtualComCreated[0]);
    d->DestroyBoxes(false);
}

#ifdef QUORIX_SERIVOX
// The COM numbers of the boxes reach the COM database through the program
// folder's registrar, and only once an OK has set every box up: a failed OK
// registers none of the numbers it tried, so Cancel leaves the database as
// it was.
TEST_F(BoxDialogOnTheDataModule, AFailedOkRegistersNoComNumber) {
    // Puts the built registrar into the program folder under the name the dialog starts.
    std::filesystem::create_symlink(QUORIX_SERIVOX, programDir() + "Serivox");
    const std::string comDb = d->ComDbFileName();
    std::ofstream(comDb, std::ios::binary) << "00,00,00,00";
    d->ComPorts.ComDBStr = "00,00,00,00";
    // Polls the file, because the registrar may write it after ShowEditBox has returned.
    const auto fileHolds = [&](const std::string& text) {
        return test::WaitUntil([&] {
            std::ifstream in(comDb, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {}) == text;
        });
    };
    // COM 23 (byte 3, bit 7 of 8) set up and registered.
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 23);
        form.CBxActive(0).click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowEditBox({}, *d));
    // COM 23 gives (23 - 1) / 8 = 2 and (23 - 1) % 8 = 6, so the third byte gets 0x40.
    ASSERT_TRUE(fileHolds("00,00,40,00"));

    // COM 24 held by another program's port: the OK fails, Cancel.
    std::string error;
    auto other = VirtualSerialPort::create(24, dir.path() + "/ports", error);
    ASSERT_TRUE(other) << error;
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(1), 24);
        form.CBxActive(1).click();
        {
            test::MessageBoxReader reader;
            QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
        }
        // The OK failed on COM 24, so the dialog is still open for the Cancel.
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEditBox({}, *d));
    EXPECT_EQ(d->ComPorts.ComDBStr, "00,00,40,00") << "the failed OK registered what it tried";

    // The next OK that sets its boxes up registers its own number alone
    // (COM 25: byte 4, bit 1).
    other.reset();
    // Freeing COM 24 is not enough on its own; box 1 now takes COM 25.
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(1), 25);
        form.CBxActive(1).click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowEditBox({}, *d));
    // The 40 for COM 23 stays. COM 25 gives (25 - 1) / 8 = 3 and (25 - 1) % 8 = 0, so the fourth
    // byte gets 0x01.
    EXPECT_TRUE(fileHolds("00,00,40,01"));
    d->DestroyBoxes(false);
}
#endif

TEST_F(BoxDialogOnTheDataModule, ABoxSetUpOnAFreeComNumberAnswersAClient) {
    // The dialog names the path the client opens, beside the box, selectable.
    QString shownPath;
    bool selectable = false;
    test::whenShown<TFrmEditBox>([&](TFrmEditBox& form) {
        choose(form.CBxVirtualCom(0), 23);
        form.CBxActive(0).click();
        shownPath = form.LblPortPath(0).text();
        // The path can be selected with the mouse, and its tooltip repeats it in full.
        selectable = form.LblPortPath(0).textInteractionFlags().testFlag(Qt::TextSelectableByMouse) &&
                     form.LblPortPath(0).toolTip() == shownPath;
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(ShowEditBox({}, *d));
    EXPECT_EQ(shownPath.toStdString(), dir.path() + "/ports/COM23");
    EXPECT_TRUE(selectable);
    EXPECT_EQ(iniValue("DEFAULT", "VirtualCom0"), "23");
    EXPECT_EQ(iniValue("DEFAULT", "VirtualComActive0"), "1");
    ASSERT_TRUE(d->VirtualComCreated[0]);

    test::PortClient client(dir.path() + "/ports/COM23");
    ASSERT_TRUE(client.ok());
    // Sends "I", then pumps the loop, up to ten seconds, until a line ending in CR LF has arrived.
    ASSERT_TRUE(client.send("I"));
    std::string got;
    loop.pumpUntil(
        [&] {
            got += client.take();
            return got.find("\r\n") != std::string::npos;
        },
        std::chrono::seconds(10));
    // rfind with position 0 tests whether the reply starts with the product greeting.
    EXPECT_EQ(got.rfind("Quorix professional ", 0), 0u) << got;
    d->DestroyBoxes(false);
}

TEST_F(BoxDialog, Screenshot) {
    // Builds the form directly, without a host or a modal loop, to capture and measure it.
    TFrmEditBox form(nullptr, host.switches, boxes);
    TranslateSettingsForm(form, nullptr);
    form.InitData(host.settings, host.ports);
    test::saveScreenshot(form, "FrmEditBox.png");
    // The dialog must fit in the screen's work area.
    test::ExpectFitsWorkArea(form, "FrmEditBox");
}

}  // namespace
}  // namespace quorix
