// The parameter pages inside the real device settings dialog: a gauge on a
// simulated FTDI cable that keeps parameters, its worker running, and the
// parameter results handed to the open dialog as the main window does.
// The operator's buttons end a send: "~Senden", OK's question, Cancel and
// the close box.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/WindowMessages.h"
#include "sim/paramgauge/ParamGauge.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/ui/devicedialog/EditDeviceDialogFixture.h"
#include "ui/devicedialog/params/ParamPages.h"
#include "ui/widgets/TNumEdit.h"
#include "ui_TFrmEditDevice.h"

namespace quorix::test {
namespace {

// Hands the parameter results to the open dialog on the Qt main loop, as the
// main window forwards them.
class DialogPoster final : public MessagePoster {
  public:
    explicit DialogPoster(MainLoop& loop) : loop_(loop) {}
    void post(WindowMessage m) override {
        recorded.post(m);
        if (m.msg != WM_DEVICEPARAMS) return;
        loop_.post([m] {
            if (TFrmEditDevice* f = FrmEditDevice()) f->RefreshDeviceParams(m.lParam, m.wParam);
        });
    }
    RecordingPoster recorded;

  private:
    MainLoop& loop_;
};

// Types `text` into `edit` as the operator does: all of it replaced.
void Type(QLineEdit& edit, const QString& text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, text);
}

class ParamPagesDialog : public EditDeviceDialogTest {
  protected:
    // A 57HKR on an FTDI cable, its worker running.
    int ParamGaugeOnCable() {
        posterOverride = &dialogPoster;
        // One cable for every station the test makes; each gets a new gauge.
        if (!cable) cable = bus.plug("FT000015", "YJ-W3");
        std::vector<ParamGauge::Item> items = ParamGauge::SimpleFamily();
        // It tells its identity when the device opens.
        items.push_back({"ID?", "ID", "", "0004711 00000815"});
        gauge = std::make_shared<ParamGauge>(std::move(items));
        cable->setPeer(gauge);
        TD& td = MakeStation();
        const int i = deviceOf(itFTD2USB);
        tDevice& dev = td.LstDevices.At(i);
        EXPECT_EQ(dev.DeviceDescription, "YJ-W3");
        dev.DeviceType.Set("Varlo 57HKR");
        dev.Firmware = 10;
        dev.DoReadFirmware = false;
        EXPECT_EQ(dev.DeviceParamsType(), adt57HKR);
        EXPECT_TRUE(DeviceOpen(dev, td.Messplatz(), false, td.LinkEnv()));
        td.StartThread(i);
        EXPECT_TRUE(dev.ThreadRunning.load());
        return i;
    }
    // Chooses the parameter tab and waits for the page to be read; what was
    // seen when it was not.
    std::string ReadPage(TFrmEditDevice& f) {
        f.ui().PageCtrl->setCurrentWidget(f.ui().TShtErweitert57HKR);
        auto* tol1 = f.findChild<TNumEdit*>(QStringLiteral("NEdTol1_57HKR"));
        if (tol1 == nullptr) return "no tolerance edit";
        const bool read = WaitUntil([&] {
            QApplication::processEvents();
            // The answer waits of what the worker does on opening (the
            // gauge's identity) run on the test's clock.
            clock.advance(10);
            return !f.Params().Sending() && tol1->Value() == 0.02 && f.isVisible() &&
                   f.Device().AktAction.load() == daNone && f.Device().NextAction.load() == daNone;
        });
        if (read) return {};
        return "tab shown " + std::to_string(f.ui().PageCtrl->currentWidget() == f.ui().TShtErweitert57HKR) +
               ", results " + std::to_string(dialogPoster.recorded.messagesOf(WM_DEVICEPARAMS).size()) +
               ", value " + std::to_string(tol1->Value()) + ", running " +
               std::to_string(f.Device().AktAction.load()) + ", next " +
               std::to_string(f.Device().NextAction.load()) + ", commands " +
               testing::PrintToString(gauge->commands());
    }
    static std::vector<std::string> Writes(std::vector<std::string> commands) {
        std::vector<std::string> w;
        for (std::string& c : commands)
            if (c.find('?') == std::string::npos) w.push_back(std::move(c));
        return w;
    }

    DialogPoster dialogPoster{qtLoop};
    std::shared_ptr<ParamGauge> gauge;
    std::shared_ptr<SimFtDevice> cable;
};

// The dialog is cancelled (its Cancel button, its close box) while a send
// waits for a gauge that stopped answering, the send started by "~Senden" or
// by OK's question: the send ends at once, nothing more is asked or sent,
// no time-out message follows the dialog, and the worker ends the exchange.
TEST_F(ParamPagesDialog, CancellingDuringASendEndsItTheExchangeAndTheAsking) {
    const struct {
        const char* name;
        bool byOk;        // the send was started by OK's question
        bool byCloseBox;  // cancelled by the close box, else Cancel
    } cases[] = {
        {"Senden, Cancel", false, false},
        {"Senden, close box", false, true},
        {"OK's question, Cancel", true, false},
        {"OK's question, close box", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.reset();
        ScriptedMessageBoxes answers(msgbox::kIdYes);
        const int gaugeIndex = ParamGaugeOnCable();
        const std::string before = gauge->value("TOL?");
        std::string notRead = "not shown";
        std::size_t asked = 0;
        EditDeviceEnv env;
        env.boxes = &answers;
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            notRead = ReadPage(f);
            if (!notRead.empty()) {
                f.reject();
                return;
            }
            Type(*f.findChild<TNumEdit*>(QStringLiteral("NEdTol1_57HKR")), "0.03");
            EXPECT_TRUE(f.ui().BtnSendAdvanced->isEnabled());
            gauge->setSilent(true);
            // The operator gives up while the send waits.
            QTimer::singleShot(200, &f, [&f, &c] {
                if (c.byCloseBox)
                    f.close();
                else
                    QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
            });
            QTest::mouseClick(c.byOk ? f.ui().BtnOk : f.ui().BtnSendAdvanced, Qt::LeftButton);
            for (const std::string& s : answers.shown)
                if (s.find("Erweiterte Einstellungen senden?") != std::string::npos) ++asked;
        });
        const bool ok = ShowEditDevice(*d, gaugeIndex, env);
        ASSERT_EQ(notRead, "") << "the page was not read";
        EXPECT_FALSE(ok) << "the dialog closed as OK";
        EXPECT_EQ(asked, c.byOk ? 1u : 0u);
        tDevice& dev = d->LstDevices.At(gaugeIndex);
        EXPECT_TRUE(WaitUntil([&] {
            QApplication::processEvents();
            return dev.AktAction.load() == daNone && dev.NextAction.load() == daNone;
        })) << "the exchange did not end";
        // Long after, nothing more was asked or said, nothing more sent.
        gauge->setSilent(false);
        gauge->clearCommands();
        qtLoop.pumpFor(std::chrono::milliseconds(300));
        std::size_t questions = 0;
        for (const std::string& s : answers.shown) {
            if (s.find("Erweiterte Einstellungen senden?") != std::string::npos) ++questions;
            EXPECT_EQ(s.find("Timeout"), std::string::npos) << s;
        }
        EXPECT_EQ(questions, asked) << "asked again after the dialog had gone";
        EXPECT_TRUE(Writes(gauge->commands()).empty()) << testing::PrintToString(gauge->commands());
        EXPECT_EQ(gauge->value("TOL?"), before);
        d->StopAllDevices(true);
    }
}

// OK with a change not sent yet, through the dialog's own OK: Yes sends
// exactly the change and closes, No closes without sending, Cancel keeps
// the dialog open.
TEST_F(ParamPagesDialog, OkAsksToSendAPendingChange) {
    const struct {
        const char* name;
        int answer;
        bool closes;
        std::vector<std::string> writes;
    } cases[] = {
        {"Yes", msgbox::kIdYes, true, {"TOL -00.020 +00.030"}},
        {"No", msgbox::kIdNo, true, {}},
        {"Cancel", msgbox::kIdCancel, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        d.reset();
        ScriptedMessageBoxes answers(c.answer);
        const int gaugeIndex = ParamGaugeOnCable();
        std::string notRead = "not shown";
        bool stayedOpen = false;
        std::vector<std::string> writes;
        EditDeviceEnv env;
        env.boxes = &answers;
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            notRead = ReadPage(f);
            if (notRead.empty()) {
                Type(*f.findChild<TNumEdit*>(QStringLiteral("NEdTol1_57HKR")), "0.03");
                gauge->clearCommands();
                QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
                writes = Writes(gauge->commands());
                stayedOpen = f.isVisible();
            }
            if (f.isVisible()) f.reject();
        });
        const bool ok = ShowEditDevice(*d, gaugeIndex, env);
        ASSERT_EQ(notRead, "") << "the page was not read";
        EXPECT_EQ(ok, c.closes);
        EXPECT_EQ(stayedOpen, !c.closes);
        EXPECT_EQ(answers.shown.size(), 1u) << testing::PrintToString(answers.shown);
        EXPECT_EQ(writes, c.writes);
        d->StopAllDevices(true);
    }
}

}  // namespace
}  // namespace quorix::test
