#include "ui/devicedialog/params/ParamPages.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>

#include "engine/device/Device.h"
#include "engine/params/DeviceParamsAbort.h"
#include "engine/params/DeviceParamsStore.h"
#include "engine/settings/Translator.h"
#include "foundation/MainLoop.h"
#include "foundation/MessageBoxes.h"
#include "links/ant/AntDevice.h"
#include "ui/devicedialog/params/ParamPage57HKR.h"
#include "ui/devicedialog/params/ParamPage61HKR.h"
#include "ui/devicedialog/params/ParamPage730HKR.h"
#include "ui/devicedialog/params/ParamPageDN5300W.h"
#include "ui/devicedialog/params/ParamPageGeneric.h"
#include "ui/devicedialog/params/ParamPageK7305.h"
#include "ui/devicedialog/params/ParamPageNotSupported.h"
#include "ui/devicedialog/params/ParamPageRivulan.h"
#include "ui/mainwindow/TFrmInfoMsg.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {

ParamPages::ParamPages(ParamPagesEnv env, QObject* parent) : QObject(parent), env_(std::move(env)) {
    ctx_.GetAndCtrl = [this](bool formatNew) { GetAndCtrlDeviceParams(formatNew); };
    ctx_.SetSendEnabled = [this](bool enabled) { SetSendEnabled(enabled); };
    ctx_.GetData = [this] {
        if (env_.GetData) env_.GetData();
    };
    ctx_.ShowHelpSheet = [this](int sheet) {
        if (env_.ShowInfoSheet)
            env_.ShowInfoSheet(sheet);
        else if (env_.Translator != nullptr)
            ShowInfoMsg(env_.Dialog, *env_.Translator, sheet);
    };
    ctx_.TranslateText = [this](const char* source) { return Tr(source, "FrmEditDevice"); };

    pages_[Index(ParamTab::Erweitert)] = new ParamPageGeneric(ctx_);
    pages_[Index(ParamTab::Erweitert57HKR)] = new ParamPage57HKR(ctx_);
    pages_[Index(ParamTab::Rivulan)] = new ParamPageRivulan(ctx_);
    pages_[Index(ParamTab::K7305)] = new ParamPageK7305(ctx_);
    pages_[Index(ParamTab::DN5300W)] = new ParamPageDN5300W(ctx_);
    pages_[Index(ParamTab::Erweitert61HKR)] = new ParamPage61HKR(ctx_);
    pages_[Index(ParamTab::Erweitert730HKR)] = new ParamPage730HKR(ctx_);
    pages_[Index(ParamTab::NotSupported)] = new ParamPageNotSupported(ctx_);

    if (env_.BtnRefreshAdvanced != nullptr)
        connect(env_.BtnRefreshAdvanced, &QPushButton::clicked, this, [this] { BtnRefreshAdvancedClick(); });
    if (env_.BtnSendAdvanced != nullptr)
        connect(env_.BtnSendAdvanced, &QPushButton::clicked, this, [this] { BtnSendAdvancedClick(); });
}

ParamPages::~ParamPages() {
    // The pages work on this host's context: they go with it, also when the
    // dialog's tab widget holds them (deleting a page takes it out there).
    ctx_.GetAndCtrl = nullptr;
    ctx_.SetSendEnabled = nullptr;
    for (auto& p : pages_) delete p.data();
}

void ParamPages::PlaceInto(QTabWidget& pageCtrl, int index, const QString& caption) {
    std::array<QPointer<QWidget>, kParamTabCount> sheets{};
    for (ParamTab t : kParamTabs) {
        ParamPage* page = Page(t);
        const QString name = page->objectName();
        QWidget* sheet = nullptr;
        for (int i = 0; i < pageCtrl.count(); ++i)
            if (pageCtrl.widget(i)->objectName() == name) sheet = pageCtrl.widget(i);
        if (sheet != nullptr) {
            auto* layout = sheet->layout() != nullptr ? sheet->layout() : new QVBoxLayout(sheet);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(page);
        } else {
            pageCtrl.insertTab(index++, page, caption);
            sheet = page;
        }
        sheets[static_cast<std::size_t>(Index(t))] = sheet;
        pageCtrl.setTabVisible(pageCtrl.indexOf(sheet), false);
    }
    QPointer<QTabWidget> ctrl(&pageCtrl);
    env_.SetTabVisible = [ctrl, sheets](ParamTab t, bool visible) {
        QWidget* sheet = sheets[static_cast<std::size_t>(Index(t))];
        if (ctrl && sheet != nullptr) ctrl->setTabVisible(ctrl->indexOf(sheet), visible);
    };
    env_.ActiveParamTab = [ctrl, sheets]() -> std::optional<ParamTab> {
        if (!ctrl) return std::nullopt;
        for (ParamTab t : kParamTabs)
            if (ctrl->currentWidget() == sheets[static_cast<std::size_t>(Index(t))]) return t;
        return std::nullopt;
    };
    env_.ActivateTab = [ctrl, sheets](ParamTab t) {
        if (QWidget* sheet = sheets[static_cast<std::size_t>(Index(t))]; ctrl && sheet != nullptr)
            ctrl->setCurrentWidget(sheet);
    };
    connect(&pageCtrl, &QTabWidget::currentChanged, this, [this] { PageCtrlChange(); });
}

std::string ParamPages::Tr(const char* source, const char* block) const {
    if (env_.Translator != nullptr) return env_.Translator->Translate(source, block);
    return tIdentityTranslator().Translate(source, block);
}

void ParamPages::ShowMsg(const std::string& text) {
    if (env_.ShowMsgDlg)
        env_.ShowMsgDlg(text);
    else
        quorix::ShowMsgDlg(env_.Dialog, text);
}

void ParamPages::ShowWait() {
    // The data module's text, the same the device list shows.
    // Language block: _
    if (env_.ShowWait) env_.ShowWait(Tr("~Bitte warten.", "_"));
}

void ParamPages::RemoveInfo() {
    if (env_.RemoveInfo) env_.RemoveInfo();
}

void ParamPages::RemoveAllInfo() {
    if (env_.RemoveAllInfo) env_.RemoveAllInfo();
}

void ParamPages::ShowTimeout(bool radio) {
    // Language block: FrmMainBig
    std::string text = Tr("~Timeout", "FrmMainBig") + "\n\r\n\r";
    if (radio) {
        // Language block: FrmEditDevice
        text += Tr("~Bitte mit ungehinderter Funkstrecke erneut versuchen!", "FrmEditDevice");
    } else {
        // Language block: _
        text += Tr("~Messgerät antwortet nicht. Bitte in Messmodus zurückkehren (Menü verlassen).", "_");
    }
    ShowMsg(text);
}

void ParamPages::SetButtonsVisible(bool visible) {
    if (env_.BtnRefreshAdvanced != nullptr) env_.BtnRefreshAdvanced->setVisible(visible);
    if (env_.BtnSendAdvanced != nullptr) env_.BtnSendAdvanced->setVisible(visible);
}

void ParamPages::SetSendEnabled(bool enabled) {
    if (env_.BtnSendAdvanced != nullptr) env_.BtnSendAdvanced->setEnabled(enabled);
}

// OK with edited parameters not sent yet: the operator is asked whether to
// send them, once more when the send left them unsent; Cancel keeps the
// dialog open. The dialog cancelled during the send (its Cancel, the close
// box, Escape) ends the asking: nothing more is asked or sent.
bool ParamPages::CanClose(EditDeviceContext& ctx) {
    int answer = msgbox::kIdNo;
    // Language block: FrmEditDevice
    for (int round = 0; round < 2 && SendPending() && !Cancelled(); ++round) {
        answer = ctx.Boxes ? ctx.Boxes->MsgBox(0, "FrmEditDevice", "~Erweiterte Einstellungen senden?", "",
                                               msgbox::kYesNoCancel | msgbox::kIconQuestion)
                           : msgbox::kIdNo;
        // The dialog may have been cancelled while the question was open.
        if (answer != msgbox::kIdYes || Cancelled()) break;
        BtnSendAdvancedClick();
    }
    return answer != msgbox::kIdCancel && !Cancelled();
}

bool ParamPages::SendPending() const {
    return env_.BtnSendAdvanced != nullptr && env_.BtnSendAdvanced->isEnabled();
}

bool ParamPages::Connected() const {
    const tDevice& d = *ctx_.Device;
    if (d.InterfaceType_ != itANT_) return true;
    return d.AntDevice_ != nullptr && d.AntDevice_->IsConnected.load();
}

void ParamPages::InitData(EditDeviceContext& ctx) {
    dialog_ = &ctx;
    ctx_.Device = ctx.Device;
    ctx_.DeviceIndex = ctx.DeviceIndex;
    SetSendEnabled(false);
    CheckErweitert();
}

void ParamPages::DeviceTypeChanged(EditDeviceContext& /*ctx*/) {
    CheckErweitert();
}

void ParamPages::ConnectionChanged(EditDeviceContext& /*ctx*/) {
    CheckErweitert();
}

void ParamPages::CheckErweitert() {
    if (ctx_.Device == nullptr) return;
    const std::optional<ParamTab> active = env_.ActiveParamTab ? env_.ActiveParamTab() : std::nullopt;
    const auto d = ctx_.State.CheckErweitert(ctx_.Device->DeviceParamsType(), Connected(), active);
    if (env_.SetTabVisible)
        for (ParamTab t : kParamTabs) env_.SetTabVisible(t, d.Visible[static_cast<std::size_t>(Index(t))]);
    if (d.StartRead) InitDeviceParams();
    if (d.Activate && env_.ActivateTab) env_.ActivateTab(*d.Activate);
    SetButtonsVisible(d.ButtonsVisible);
}

void ParamPages::PageCtrlChange() {
    const std::optional<ParamTab> active = env_.ActiveParamTab ? env_.ActiveParamTab() : std::nullopt;
    const auto d = ctx_.State.PageCtrlChange(active);
    if (d.StartRead) InitDeviceParams();
    SetButtonsVisible(d.ButtonsVisible);
}

void ParamPages::BtnRefreshAdvancedClick() {
    ctx_.State.RefreshClicked();
    InitDeviceParams();
}

void ParamPages::InitDeviceParams() {
    // A request in the middle of a send would take the mailbox from its
    // write or read-back: the send's own read-back refreshes the page.
    if (ctx_.Device == nullptr || sending_) return;
    // One read at a time: a type or connection change while the gauge is
    // still answering the last request asks nothing more.
    if (ctx_.Device->NextAction.load() == daGetDeviceParams ||
        ctx_.Device->AktAction.load() == daGetDeviceParams)
        return;
    RemoveAllInfo();
    ShowWait();
    ctx_.State.ReadRequested();
    if (ParamPage* generic = Page(ParamTab::Erweitert)) generic->Prepare();
    ctx_.Device->NextAction = daGetDeviceParams;
}

void ParamPages::TakeImages() {
    // The result's copy: the worker has handed its image to the store
    // before it posted the result.
    const tParamsImages images = env_.Store->Images();
    ctx_.Params = images.DeviceParams;
    ctx_.ParamsOld = images.DeviceParamsOld;
    ctx_.K7305 = images.DeviceParamsK7305;
    ctx_.K7305Old = images.DeviceParamsK7305Old;
    ctx_.AdDataError = images.AdDataError;
}

void ParamPages::RefreshDeviceParams(EditDeviceContext& /*ctx*/, int device, int result) {
    if (ctx_.Device == nullptr) return;
    RemoveAllInfo();
    switch (ctx_.State.Result(result)) {
        case ParamPagesState::ResultKind::Timeout:
            ShowTimeout(false);
            return;
        case ParamPagesState::ResultKind::RadioFailed:
            ShowTimeout(true);
            return;
        case ParamPagesState::ResultKind::Refresh:
            break;
    }
    const tDeviceParamsType type = ctx_.Device->DeviceParamsType();
    const std::optional<ParamTab> tab = RefreshPageOf(type);
    if (tab) {
        const ParamPageRules& rules = RulesOf(*tab);
        const bool fills = device == ctx_.DeviceIndex && (result != 2 || rules.RefillsOnRadioWrite);
        if (fills && env_.Store != nullptr) TakeImages();
        const rDeviceParams taken = ctx_.ParamsOld;
        if ((result == 2 && !rules.RefillsOnRadioWrite) || Page(*tab) == nullptr)
            ctx_.State.RefreshDone();
        else
            Page(*tab)->Refresh(device, result);
        // A page that lays the read state out as it shows it hands that copy
        // back: the write compares against the same old copy the page does.
        if (fills && env_.Store != nullptr && !(ctx_.ParamsOld == taken))
            env_.Store->SetDeviceParamsOld(ctx_.ParamsOld);
        // The amplifier's formatted values are the comparison copy the write
        // walks against.
        if (fills && *tab == ParamTab::K7305 && env_.Store != nullptr) {
            env_.Store->SetDeviceParamsK7305(ctx_.K7305);
            env_.Store->RefreshK7305Old();
        }
    }
    SetSendEnabled(ctx_.State.FinishRefresh(ctx_.CompareDeviceParams()));
}

bool ParamPages::GetAndCtrlDeviceParams(bool formatNew) {
    if (ctx_.Device == nullptr) return false;
    const std::optional<ParamTab> tab = RefreshPageOf(ctx_.Device->DeviceParamsType());
    ParamPage* page = tab ? Page(*tab) : nullptr;
    const bool ok = page != nullptr && *tab != ParamTab::NotSupported && page->GetAndCtrl(formatNew);
    SetSendEnabled(ctx_.State.SendEnabled(ok, ctx_.CompareDeviceParams()));
    return ok;
}

bool ParamPages::Cancelled() const {
    // Cancel, the close box and Escape set the dialog's flag at once, while
    // the send still waits inside the dialog's event loop; Closing comes
    // only after that loop has ended.
    return cancel_ || (dialog_ != nullptr && dialog_->Cancel);
}

bool ParamPages::WaitIdle(std::uint64_t ms) {
    tDevice& d = *ctx_.Device;
    auto idle = [&] {
        return Cancelled() || (d.NextAction.load() == daNone && d.AktAction.load() == daNone);
    };
    if (env_.Loop == nullptr) return idle();
    if (!env_.Loop->pumpUntil(idle, std::chrono::milliseconds(ms))) return false;
    // Cancelled: the exchange is ended at once, without another pass first.
    if (Cancelled()) return true;
    // The worker posts its result before it goes idle: the result is handled
    // before the send decides how to go on.
    env_.Loop->pumpFor(std::chrono::milliseconds(0));
    return true;
}

void ParamPages::BtnSendAdvancedClick() {
    // A click that arrives while the waits pump is not a second send; a
    // cancelled dialog sends nothing more.
    if (ctx_.Device == nullptr || sending_ || env_.Store == nullptr || Cancelled()) return;
    sending_ = true;
    cancel_ = false;
    tDevice& d = *ctx_.Device;
    const bool ant = d.InterfaceType_ == itANT_;
    const std::uint64_t wait = SendWaitMs(d.InterfaceType_, d.ANT_ECO);
    ctx_.State.AdDataSendError = false;
    GetAndCtrlDeviceParams(true);
    // The copy goes with the command: the write starts from it.
    if (ctx_.IsAmplifier())
        env_.Store->QueueWriteK7305(ctx_.K7305);
    else
        env_.Store->QueueWrite(ctx_.Params);
    auto timedOut = [&] {
        RemoveInfo();
        ShowTimeout(false);
        AbortDeviceParamsAction(d);
        sending_ = false;
    };
    // The dialog was cancelled or closed while the send waited: the exchange
    // ends in the worker and no message follows the dialog.
    auto cancelled = [&] {
        RemoveAllInfo();
        AbortDeviceParamsAction(d);
        sending_ = false;
    };
    d.NextAction = daSetDeviceParams;
    ShowWait();
    if (!WaitIdle(wait)) return Cancelled() ? cancelled() : timedOut();
    if (Cancelled()) return cancelled();
    if (ant && env_.Loop != nullptr)
        env_.Loop->pumpUntil([this] { return Cancelled(); }, std::chrono::milliseconds(1000));
    if (Cancelled()) return cancelled();
    if (ctx_.State.AdDataSendError) {
        sending_ = false;
        return;
    }
    ctx_.State.FillDeviceParams = true;
    d.NextAction = daGetChangedDeviceParams;
    if (!WaitIdle(wait)) return Cancelled() ? cancelled() : timedOut();
    if (Cancelled()) return cancelled();
    sending_ = false;
    if (env_.Store->Images().AdDataError > 0) {
        // Language block: FrmEditDevice
        ShowMsg(Tr("~Eingabewerte sind nicht plausibel", "FrmEditDevice"));
    }
}

void ParamPages::Closing(EditDeviceContext& /*ctx*/, bool /*accepted*/) {
    // A send waiting for the gauge ends; the exchange is aborted in the
    // worker so that it does not outlive the dialog.
    if (sending_) {
        cancel_ = true;
        if (ctx_.Device != nullptr) AbortDeviceParamsAction(*ctx_.Device);
    }
    RemoveAllInfo();
}

}  // namespace quorix
