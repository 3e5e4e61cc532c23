#include "ui/devicedialog/params/ParamPage61HKR.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ParamPage57HKR.h"
#include "ui/devicedialog/params/ToleranceSpanRule.h"
#include "ui_ParamPage61HKR.h"

namespace quorix {

ParamPage61HKR::ParamPage61HKR(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::Erweitert61HKR, ctx, parent), ui_(std::make_unique<Ui::ParamPage61HKR>()) {
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    for (TNumEdit* e : {ui_->NEdPreset_61HKR, ui_->NEdTol0_61HKR, ui_->NEdTol1_61HKR}) BindEdit(*e);
    for (QWidget* sheet : {ui_->TShSperre1_61HKR, ui_->TShSperre2_61HKR})
        for (QCheckBox* b : sheet->findChildren<QCheckBox*>())
            connect(b, &QCheckBox::clicked, this, [this] { Changed(true); });
    for (QComboBox* c : {ui_->CBxTolW_61HKR, ui_->CBxPreset_61HKR})
        connect(c, &QComboBox::activated, this, [this] { Changed(true); });
    connect(ui_->CBxAutoOff_61HKR, &QComboBox::activated, this, [this] { ChangedUnlessFilling(); });
    connect(ui_->BtnReset1_HKR61, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre1_61HKR); });
    connect(ui_->BtnReset2_HKR61, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre2_61HKR); });
    // Leaving a preset tab stores its record before the next one shows.
    connect(ui_->PageCtrl61HKR, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == shownTab_) return;
        StoreRecord(true, shownTab_);
        shownTab_ = index;
        ShowRecord(index);
    });
}

ParamPage61HKR::~ParamPage61HKR() = default;

void ParamPage61HKR::ShowRecord(int idx) {
    const bool inch = Inch();
    for (QWidget* w : {ui_->LblInch1_61HKR, ui_->LblInch2_61HKR}) w->setVisible(inch);
    for (QWidget* w : {ui_->LblMM1_61HKR, ui_->LblMM2_61HKR}) w->setVisible(!inch);
    const rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    ShowValue(*ui_->NEdPreset_61HKR, r.Preset, r.Format);
    ShowValue(*ui_->NEdTol0_61HKR, r.Tol0, r.Format);
    ShowValue(*ui_->NEdTol1_61HKR, r.Tol1, r.Format);
    ui_->CBxTolW_61HKR->setCurrentIndex(r.TolW >= 0 && r.TolW <= 3 ? r.TolW : -1);
}

bool ParamPage61HKR::StoreRecord(bool formatNew, int idx) {
    rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    r.Preset = ReadValue(*ui_->NEdPreset_61HKR, r.Format, false);
    r.Tol0 = ReadValue(*ui_->NEdTol0_61HKR, r.Format, false);
    r.Tol1 = ReadValue(*ui_->NEdTol1_61HKR, r.Format, false);
    const bool ok = TolerancesOrdered(r.Tol0, r.Tol1);
    Mark(*ui_->NEdTol0_61HKR, !ok);
    Mark(*ui_->NEdTol1_61HKR, !ok);
    if (formatNew) {
        ShowFormatted(*ui_->NEdPreset_61HKR, r.Preset, r.Format);
        ShowFormatted(*ui_->NEdTol0_61HKR, r.Tol0, r.Format);
        ShowFormatted(*ui_->NEdTol1_61HKR, r.Tol1, r.Format);
    }
    if (const int i = ui_->CBxTolW_61HKR->currentIndex(); i >= 0) r.TolW = i;
    if (ctx_.SetSendEnabled) ctx_.SetSendEnabled(ctx_.State.SendEnabled(ok, ctx_.CompareDeviceParams()));
    return ok;
}

void ParamPage61HKR::Refresh(int deviceIndex, int par) {
    if (par != 2 && ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        for (int i = 2; i >= 0; --i) {
            ShowRecord(i);
            StoreRecord(true, i);
        }
        ctx_.ParamsOld = ctx_.Params;
        ctx_.State.DoGetDeviceParams = false;
        shownTab_ = ui_->PageCtrl61HKR->currentIndex();
        ShowRecord(shownTab_);
        // Language block: FrmEditDevice
        ui_->LblMaxTol_61HKR->setText(MaxTolText(Translate("~maximale Toleranzfeldgröße"), Inch()));
        ui_->CBxPreset_61HKR->setCurrentIndex(ctx_.Params.PresetTolAktiv);
        const std::string& off = ctx_.Params.OffMinutes;
        ui_->CBxAutoOff_61HKR->setCurrentIndex(off == "120" ? 2 : off == "008" ? 1 : 0);
        RefreshLocks(*ui_->TShSperre1_61HKR, false);
        RefreshLocks(*ui_->TShSperre2_61HKR, false);
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(false);
}

bool ParamPage61HKR::GetAndCtrl(bool formatNew) {
    if (!ctx_.State.DoGetDeviceParams) return false;
    const int idx = ui_->PageCtrl61HKR->currentIndex();
    bool ok = StoreRecord(formatNew, idx);
    const rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    // Another preset tab cannot be chosen until the tolerances are right.
    const bool span = TolerancesRight(r.Tol0, r.Tol1, r.Format.Decimals, Dev().ValueFormat.Get().ValUnit);
    Mark(*ui_->NEdTol0_61HKR, !span);
    Mark(*ui_->NEdTol1_61HKR, !span);
    ui_->PageCtrl61HKR->setEnabled(span);
    ok = ok && span;
    const int off = ui_->CBxAutoOff_61HKR->currentIndex();
    ctx_.Params.OffMinutes = off == 1 ? "008" : off == 2 ? "120" : "000";
    if (const int a = ui_->CBxPreset_61HKR->currentIndex(); a >= 0) ctx_.Params.PresetTolAktiv = a;
    // Not reset: bits of hidden boxes keep what the gauge reported; a short
    // text is padded before a bit is set.
    ReadLocks(*ui_->TShSperre1_61HKR, false, ctx_.Params.SperrBytes);
    ReadLocks(*ui_->TShSperre2_61HKR, false, ctx_.Params.SperrBytes);
    // Locks as read (a box set and cleared again padded the text): the text
    // the gauge reported, so nothing is to be sent for them.
    if (SameLockText(ctx_.Params.SperrBytes, ctx_.ParamsOld.SperrBytes))
        ctx_.Params.SperrBytes = ctx_.ParamsOld.SperrBytes;
    return ok;
}

}  // namespace quorix
