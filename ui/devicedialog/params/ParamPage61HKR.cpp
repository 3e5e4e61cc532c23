#include "ui/devicedialog/params/ParamPage61HKR.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ParamPage57HKR.h"
#include "ui/devicedialog/params/PresetRecords.h"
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
    connect(ui_->CBxAutoOff_61HKR, &QComboBox::activated, this, [this] {
        autoOffChosen_ = true;
        ChangedUnlessFilling();
    });
    connect(ui_->BtnReset1_HKR61, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre1_61HKR); });
    connect(ui_->BtnReset2_HKR61, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre2_61HKR); });
    // The warning-limit list holds the image's four codes in order.
    records_ = std::make_unique<PresetRecords>(
        *this, ctx_,
        PresetRecords::Controls{*ui_->PageCtrl61HKR,
                                *ui_->NEdPreset_61HKR,
                                *ui_->NEdTol0_61HKR,
                                *ui_->NEdTol1_61HKR,
                                *ui_->CBxTolW_61HKR,
                                {ui_->LblInch1_61HKR, ui_->LblInch2_61HKR},
                                {ui_->LblMM1_61HKR, ui_->LblMM2_61HKR}},
        PresetRecords::WarnList{[](const rPresetTol& r) { return r.TolW >= 0 && r.TolW <= 3 ? r.TolW : -1; },
                                [](int entry, rPresetTol& r) {
                                    if (entry >= 0) r.TolW = entry;
                                }});
}

ParamPage61HKR::~ParamPage61HKR() = default;

void ParamPage61HKR::Refresh(int deviceIndex, int par) {
    if (par != 2 && ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        records_->ShowAndStoreAll(3);
        ctx_.ParamsOld = ctx_.Params;
        ctx_.State.DoGetDeviceParams = false;
        records_->ShowChosen();
        // Language block: FrmEditDevice
        ui_->LblMaxTol_61HKR->setText(MaxTolText(Translate("~maximale Toleranzfeldgröße"), Inch()));
        ui_->CBxPreset_61HKR->setCurrentIndex(ctx_.Params.PresetTolAktiv);
        const std::string& off = ctx_.Params.OffMinutes;
        ui_->CBxAutoOff_61HKR->setCurrentIndex(off == "120" ? 2 : off == "008" ? 1 : 0);
        autoOffChosen_ = false;
        RefreshLocks(*ui_->TShSperre1_61HKR, false);
        RefreshLocks(*ui_->TShSperre2_61HKR, false);
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(false);
}

bool ParamPage61HKR::GetAndCtrl(bool formatNew) {
    if (!ctx_.State.DoGetDeviceParams) return false;
    const int idx = records_->Chosen();
    bool ok = records_->Store(formatNew, idx);
    const rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(idx)];
    // Another preset tab cannot be chosen until the tolerances are right.
    const bool span = TolerancesRight(r.Tol0, r.Tol1, r.Format.Decimals, Dev().ValueFormat.Get().ValUnit);
    Mark(*ui_->NEdTol0_61HKR, !span);
    Mark(*ui_->NEdTol1_61HKR, !span);
    ui_->PageCtrl61HKR->setEnabled(span);
    ok = ok && span;
    // A time the list does not have (the gauge reported 60 minutes) shows
    // as the first entry; the reported text stays until the operator
    // chooses an entry, so that a send does not switch auto-off off unasked.
    if (autoOffChosen_) {
        const int off = ui_->CBxAutoOff_61HKR->currentIndex();
        ctx_.Params.OffMinutes = off == 1 ? "008" : off == 2 ? "120" : "000";
    }
    if (const int a = ui_->CBxPreset_61HKR->currentIndex(); a >= 0) ctx_.Params.PresetTolAktiv = a;
    // Not reset: bits of hidden boxes keep what the gauge reported; a short
    // text is padded before a bit is set.
    ReadLocks(*ui_->TShSperre1_61HKR, false, ctx_.Params.SperrBytes);
    ReadLocks(*ui_->TShSperre2_61HKR, false, ctx_.Params.SperrBytes);
    KeepLocksAsRead(ctx_.Params.SperrBytes, ctx_.ParamsOld.SperrBytes);
    return ok;
}

}  // namespace quorix
