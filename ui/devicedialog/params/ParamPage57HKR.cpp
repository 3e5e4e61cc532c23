/*
 * Shows record 0 of the copy's presets (origin, both tolerances and the warning-limit radio group)
 * and the lock boxes of two sheets, and reads them back. Refresh fills the controls with
 * DoGetDeviceParams held false, so the handlers that fire meanwhile get false from GetAndCtrl.
 * GetAndCtrl rebuilds the lock text from the tab's reset rule plus the boxes, and answers whether
 * the tolerance span is right, marking both tolerance edits red when it is not.
 */
#include "ui/devicedialog/params/ParamPage57HKR.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ToleranceSpanRule.h"
#include "ui_ParamPage57HKR.h"

namespace quorix {

// Also used by the 61HKR page; with inch false and caption "X" the result is "(X <= 1.6 mm)".
QString MaxTolText(const QString& maxTolCaption, bool inch) {
    return "(" + maxTolCaption + (inch ? " <= 0.06 Inch)" : " <= 1.6 mm)");
}

ParamPage57HKR::ParamPage57HKR(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::Erweitert57HKR, ctx, parent), ui_(std::make_unique<Ui::ParamPage57HKR>()) {
    // setupUi gives an unnamed widget the form's name; restoring the saved name keeps the name the
    // page had before.
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    for (TNumEdit* e : {ui_->NEdOrigin_57HKR, ui_->NEdTol0_57HKR, ui_->NEdTol1_57HKR}) BindEdit(*e);
    // A lock box click reads the page with formatted texts at once, even during a refresh.
    for (QWidget* sheet : {ui_->TShSperre1_57HKR, ui_->TShSperre2_57HKR})
        for (QCheckBox* b : sheet->findChildren<QCheckBox*>())
            connect(b, &QCheckBox::clicked, this, [this] { Changed(true); });
    for (QRadioButton* r : ui_->RGpWarngrenzen_57HKR->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, [this] { ChangedUnlessFilling(); });
    connect(ui_->BtnReset1_HKR57, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre1_57HKR); });
    connect(ui_->BtnReset2_HKR57, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre2_57HKR); });
}

ParamPage57HKR::~ParamPage57HKR() = default;

// The WParam is not used: every result for the dialog's device refills the page.
void ParamPage57HKR::Refresh(int deviceIndex, int /*par*/) {
    if (ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        ctx_.State.DoGetDeviceParams = false;
        const bool inch = Inch();
        for (QWidget* w : {ui_->LblInch1_57HKR, ui_->LblInch2_57HKR, ui_->LblInch3_57HKR})
            w->setVisible(inch);
        for (QWidget* w : {ui_->LblMm1_57HKR, ui_->LblMm2_57HKR, ui_->LblMm3_57HKR}) w->setVisible(!inch);
        // Language block: FrmEditDevice
        ui_->LblMaxTol_57HKR->setText(MaxTolText(Translate("~maximale Toleranzfeldgröße"), inch));
        const rPresetTol& r = ctx_.Params.PresetTol[0];
        ShowValue(*ui_->NEdOrigin_57HKR, r.Preset, r.Format);
        ShowValue(*ui_->NEdTol1_57HKR, r.Tol1, r.Format);
        ShowValue(*ui_->NEdTol0_57HKR, r.Tol0, r.Format);
        SetRadioIndex(*ui_->RGpWarngrenzen_57HKR, r.TolW);
        // With hiddenToo the hidden boxes of both sheets are filled as well, and GetAndCtrl reads
        // them back the same way.
        RefreshLocks(*ui_->TShSperre1_57HKR, true);
        RefreshLocks(*ui_->TShSperre2_57HKR, true);
        ctx_.State.DoGetDeviceParams = true;
    }
    // Runs for results of other devices too, so the refresh flags clear whichever device answered.
    FinishFrame(true);
}

bool ParamPage57HKR::GetAndCtrl(bool formatNew) {
    if (!ctx_.State.DoGetDeviceParams) return false;
    rPresetTol& r = ctx_.Params.PresetTol[0];
    r.Preset = ReadValue(*ui_->NEdOrigin_57HKR, r.Format, true);
    r.Tol1 = ReadValue(*ui_->NEdTol1_57HKR, r.Format, true);
    r.Tol0 = ReadValue(*ui_->NEdTol0_57HKR, r.Format, true);
    // With no button checked, the reported TolW stays.
    if (const int i = RadioIndex(*ui_->RGpWarngrenzen_57HKR); i >= 0) r.TolW = i;
    if (formatNew) {
        ShowFormatted(*ui_->NEdOrigin_57HKR, r.Preset, r.Format);
        ShowFormatted(*ui_->NEdTol1_57HKR, r.Tol1, r.Format);
        ShowFormatted(*ui_->NEdTol0_57HKR, r.Tol0, r.Format);
    }
    // The lock bits this tab's rule names are reset first, so a box left unchecked clears its bit
    // when ReadLocks sets only the checked ones.
    ctx_.Params.SperrBytes = ResetLockText(RulesOf(Tab()).SperrReset, ctx_.Params.SperrBytes);
    ReadLocks(*ui_->TShSperre1_57HKR, true, ctx_.Params.SperrBytes);
    ReadLocks(*ui_->TShSperre2_57HKR, true, ctx_.Params.SperrBytes);
    const bool ok = TolerancesRight(r.Tol0, r.Tol1, r.Format.Decimals, Dev().ValueFormat.Get().ValUnit);
    Mark(*ui_->NEdTol0_57HKR, !ok);
    Mark(*ui_->NEdTol1_57HKR, !ok);
    return ok;
}

}  // namespace quorix
