#pragma once

// The device-parameter pages of the device settings dialog and the flows
// around them: which tab shows, reading the gauge's parameters, the refresh
// when a result arrives, and sending the edited parameters with the
// read-back. The dialog places the eight pages (Page()) into its parameter
// tabs, tells the host how to show, hide and activate those tabs and hands
// it its Refresh and Send buttons (ParamPagesEnv).

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/params/ParamPage.h"
#include "ui/devicedialog/params/ParamPageContext.h"
#include "ui/devicedialog/params/ParamTabs.h"

class QPushButton;
class QTabWidget;
class QWidget;

namespace quorix {

class MainLoop;
class tDeviceParamsStore;
class tTranslator;

struct ParamPagesEnv {
    // The data module's parameter images and the main loop the waits pump.
    tDeviceParamsStore* Store = nullptr;
    MainLoop* Loop = nullptr;
    const tTranslator* Translator = nullptr;

    // ---- Set by the dialog ------------------------------------------------
    // Owner of messages and information sheets.
    QWidget* Dialog = nullptr;
    // Shows or hides the tab of a page.
    std::function<void(ParamTab, bool)> SetTabVisible;
    // The active tab when it is a parameter tab; none for the others.
    std::function<std::optional<ParamTab>()> ActiveParamTab;
    // Makes a (visible) parameter tab the active one.
    std::function<void(ParamTab)> ActivateTab;
    // "~Refresh" and "~Senden": the host connects their clicks, shows,
    // hides and enables them.
    QPushButton* BtnRefreshAdvanced = nullptr;
    QPushButton* BtnSendAdvanced = nullptr;
    // The dialog's GetData (the first parameter result writes the dialog's
    // settings back into the device).
    std::function<void()> GetData;

    // ---- Messages (empty: the program's own) ------------------------------
    std::function<void(const std::string&)> ShowMsgDlg;
    // The "~Bitte warten." window over the dialog, and its removal.
    std::function<void(const std::string&)> ShowWait;
    std::function<void()> RemoveInfo;
    std::function<void()> RemoveAllInfo;
    // Information sheet of the help buttons.
    std::function<void(int)> ShowInfoSheet;
};

class ParamPages final : public QObject, public EditDeviceSection {
  public:
    explicit ParamPages(ParamPagesEnv env, QObject* parent = nullptr);
    ~ParamPages() override;

    // The tab sheet of `tab` (object name TShtErweitert...). The dialog's
    // tab widget takes it over when it adds it.
    ParamPage* Page(ParamTab tab) const { return pages_[static_cast<std::size_t>(Index(tab))]; }

    // Puts the eight pages into the dialog's page control and takes the tab
    // hooks from it (show, hide, activate, which is active; a change of the
    // active tab runs PageCtrlChange). A tab sheet of the page's name that
    // the control already has (a placeholder of the dialog's form) gets the
    // page inside it; otherwise the page becomes a tab of its own, inserted
    // at `index` onward with `caption`. The tabs start hidden.
    void PlaceInto(QTabWidget& pageCtrl, int index, const QString& caption);

    // ---- EditDeviceSection ---------------------------------------------
    void InitData(EditDeviceContext& ctx) override;
    // The parameter pages keep nothing in the device's settings.
    void GetData(EditDeviceContext& /*ctx*/) override {}
    void DeviceTypeChanged(EditDeviceContext& ctx) override;
    void ConnectionChanged(EditDeviceContext& ctx) override;
    void RefreshDeviceParams(EditDeviceContext& ctx, int device, int result) override;
    void Closing(EditDeviceContext& ctx, bool accepted) override;
    // OK asks whether changed parameters are sent first.
    bool CanClose(EditDeviceContext& ctx) override;

    // ---- Called by the dialog ------------------------------------------
    // The active tab changed.
    void PageCtrlChange();
    // Chooses the tab of the device's family (after a type or connection
    // change); starts reading when a parameter tab was active.
    void CheckErweitert();
    void BtnRefreshAdvancedClick();
    // Sends the edited parameters and reads back what the gauge took.
    void BtnSendAdvancedClick();
    // "~Senden" is enabled: changed parameters not sent yet (the dialog's
    // OK asks whether to send them).
    bool SendPending() const;
    // Requests the parameters.
    void InitDeviceParams();
    // Reads the family's page into the copy and decides "~Senden".
    bool GetAndCtrlDeviceParams(bool formatNew);

    ParamPageContext& Context() { return ctx_; }
    // The send's waits are running.
    bool Sending() const { return sending_; }

  private:
    std::string Tr(const char* source, const char* block) const;
    void ShowMsg(const std::string& text);
    void ShowWait();
    void RemoveInfo();
    void RemoveAllInfo();
    void ShowTimeout(bool radio);
    void SetButtonsVisible(bool visible);
    void SetSendEnabled(bool enabled);
    bool Connected() const;
    void TakeImages();
    // Pumps until the device's worker is idle or `ms` have passed.
    bool WaitIdle(std::uint64_t ms);
    // The dialog was cancelled or closed during a send.
    bool Cancelled() const;

    ParamPagesEnv env_;
    ParamPageContext ctx_;
    std::array<QPointer<ParamPage>, kParamTabCount> pages_{};
    bool sending_ = false;
    bool cancel_ = false;
    // The dialog's context (its Cancel flag); none until InitData.
    const EditDeviceContext* dialog_ = nullptr;
};

}  // namespace quorix
