// The pages in a page control as the dialog holds them: placeholders of
// the dialog's form get the page inside, missing sheets become tabs; the
// tab of the gauge's family shows and reading starts when it is chosen.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "tests/ui/devicedialog/ParamPagesRig.h"

namespace quorix::test {
namespace {

using ParamPagesPlacement = ParamPagesRig;

TEST_F(ParamPagesPlacement, PagesSitInTheDialogsTabsAndTheFamilysTabReads) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR");
    QTabWidget pageCtrl;
    pageCtrl.addTab(new QWidget, "Einstellungen");
    auto* placeholder = new QWidget;
    placeholder->setObjectName("TShtErweitert61HKR");
    pageCtrl.addTab(placeholder, "Geräteparameter");
    pageCtrl.addTab(new QWidget, "Ziel");

    ParamPagesEnv e;
    e.Store = &store;
    e.Loop = &loop;
    e.BtnRefreshAdvanced = &refresh;
    e.BtnSendAdvanced = &send;
    e.ShowMsgDlg = [this](const std::string& m) { messages.push_back(m); };
    ParamPages host(e);
    host.PlaceInto(pageCtrl, 1, "Geräteparameter");
    EXPECT_EQ(pageCtrl.count(), 10) << "seven new tabs and the placeholder";
    EXPECT_EQ(host.Page(ParamTab::Erweitert61HKR)->parentWidget(), placeholder);
    EXPECT_EQ(pageCtrl.widget(1), host.Page(ParamTab::Erweitert));
    EXPECT_EQ(pageCtrl.tabText(9), "Ziel") << "the target tab stays last";

    EditDeviceContext dctx;
    dctx.Device = device.get();
    dctx.DeviceIndex = 0;
    host.InitData(dctx);
    for (ParamTab t : kParamTabs) {
        QWidget* sheet = t == ParamTab::Erweitert61HKR ? placeholder : host.Page(t);
        EXPECT_EQ(pageCtrl.isTabVisible(pageCtrl.indexOf(sheet)), t == ParamTab::Erweitert61HKR)
            << TabSheetName(t);
    }
    EXPECT_TRUE(refresh.isHidden());
    pageCtrl.show();
    const std::size_t before = delivered;
    pages = nullptr;  // the rig's own host stays out of it
    loop.Step = [&] {
        DeviceThreadExecute(*device, 0, env);
        context.clock.advance(10);
        const auto results = poster.messagesOf(WM_DEVICEPARAMS);
        while (delivered < results.size()) {
            const WindowMessage m = results[delivered++];
            host.RefreshDeviceParams(dctx, m.lParam, m.wParam);
        }
    };
    pageCtrl.setCurrentWidget(placeholder);
    EXPECT_EQ(device->NextAction.load(), daGetDeviceParams) << "choosing the tab reads";
    EXPECT_FALSE(refresh.isHidden());
    EXPECT_FALSE(send.isHidden());
    ASSERT_TRUE(loop.pumpUntil([&] { return delivered > before; }, std::chrono::milliseconds(5000)));
    EXPECT_TRUE(messages.empty());
    pageCtrl.setCurrentIndex(0);
    EXPECT_TRUE(refresh.isHidden()) << "no buttons on the settings tab";
}

}  // namespace
}  // namespace quorix::test
