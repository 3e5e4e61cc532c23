/*
 * Shows record 0's preset, tolerances and warning limits and one group of lock boxes for the
 * gauges without a page of their own. Prepare hides the tolerance part for the gauge type that has
 * none and moves the lock group up into its place. Refresh fills the controls, reads them straight
 * back so the copy holds the page's own formatting, and takes that copy as ParamsOld. GetAndCtrl
 * reads values, limits and locks back, and checks the tolerance span whenever the tolerance part
 * shows.
 */
#include "ui/devicedialog/params/ParamPageGeneric.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ToleranceSpanRule.h"
#include "ui_ParamPageGeneric.h"

namespace quorix {

ParamPageGeneric::ParamPageGeneric(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::Erweitert, ctx, parent), ui_(std::make_unique<Ui::ParamPageGeneric>()) {
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    // The lock group's designed top, so Prepare can move it back when the next gauge has
    // tolerances.
    lockBoxTop_ = ui_->GBxFunktSperren->y();
    for (TNumEdit* e : {ui_->NEdPreset, ui_->NEdTol0, ui_->NEdTol1}) BindEdit(*e);
    for (QCheckBox* b : ui_->FlPFunktSperren->findChildren<QCheckBox*>())
        connect(b, &QCheckBox::clicked, this, [this] { Changed(true); });
    for (QRadioButton* r : ui_->RGpWarngrenzen->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, [this] { ChangedUnlessFilling(); });
    connect(ui_->BtnReset, &QPushButton::clicked, this, [this] { ResetBoxes(*ui_->FlPFunktSperren); });
}

ParamPageGeneric::~ParamPageGeneric() = default;

void ParamPageGeneric::Prepare() {
    // A gauge without tolerances: the lock group moves up into their place.
    const bool noTol = Dev().DeviceParamsType() == adt27HKRi;
    ui_->PnlTol->setHidden(noTol);
    ui_->CBxABS->setHidden(noTol);
    ui_->CBxTol->setHidden(noTol);
    ui_->CBxSetTol->setHidden(noTol);
    // Placed at the tolerance panel's top while that panel is hidden, at its saved top otherwise.
    ui_->GBxFunktSperren->move(ui_->GBxFunktSperren->x(), noTol ? ui_->PnlTol->y() : lockBoxTop_);
}

void ParamPageGeneric::Refresh(int deviceIndex, int /*par*/) {
    if (ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        ctx_.State.DoGetDeviceParams = false;
        const bool inch = Inch();
        for (QWidget* w : {ui_->LblInch1, ui_->LblInch2, ui_->LblMaxTolInch}) w->setVisible(inch);
        for (QWidget* w : {ui_->LblMm1, ui_->LblMm2, ui_->LblMaxTolMm}) w->setVisible(!inch);
        rPresetTol& r = ctx_.Params.PresetTol[0];
        ShowValue(*ui_->NEdPreset, r.Preset, r.Format);
        // Tolerance edits and warning limits are filled only while their panel shows; hidden ones
        // keep their image values.
        if (!ui_->PnlTol->isHidden()) {
            ShowValue(*ui_->NEdTol1, r.Tol1, r.Format);
            ShowValue(*ui_->NEdTol0, r.Tol0, r.Format);
            SetRadioIndex(*ui_->RGpWarngrenzen, r.TolW);
        }
        // hiddenToo false: hidden lock boxes are neither filled here nor read back in GetAndCtrl.
        RefreshLocks(*ui_->FlPFunktSperren, false);
        // The values in the length the page reads them back ("12.500" as
        // "+0012.500"), and that copy as the one read: an unchanged page
        // compares equal with it, and a send writes only what was changed.
        TakeShownValues(r, !ui_->PnlTol->isHidden());
        ctx_.ParamsOld = ctx_.Params;
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(true);
}

// Trimmed reads in the record's format; without withTol the tolerance texts stay as they are.
void ParamPageGeneric::TakeShownValues(rPresetTol& r, bool withTol) const {
    r.Preset = ReadValue(*ui_->NEdPreset, r.Format, true);
    if (withTol) {
        r.Tol1 = ReadValue(*ui_->NEdTol1, r.Format, true);
        r.Tol0 = ReadValue(*ui_->NEdTol0, r.Format, true);
    }
}

bool ParamPageGeneric::GetAndCtrl(bool formatNew) {
    rPresetTol& r = ctx_.Params.PresetTol[0];
    const bool withTol = !ui_->PnlTol->isHidden();
    // While a refresh fills the page nothing is read; the span check below still runs on the copy,
    // so the red marks stay current, but the result is false.
    if (ctx_.State.DoGetDeviceParams) {
        TakeShownValues(r, withTol);
        // No button chosen (the gauge reported limits the page has no
        // entry for): the reported value stays.
        if (withTol)
            if (const int i = RadioIndex(*ui_->RGpWarngrenzen); i >= 0) r.TolW = i;
        if (formatNew) {
            ShowFormatted(*ui_->NEdPreset, r.Preset, r.Format);
            if (withTol) {
                ShowFormatted(*ui_->NEdTol1, r.Tol1, r.Format);
                ShowFormatted(*ui_->NEdTol0, r.Tol0, r.Format);
            }
        }
        // Reset of the tab's lock bits first, then the boxes set the checked ones, then the result
        // is taken with the lock text read from the gauge.
        ctx_.Params.SperrBytes = ResetLockText(RulesOf(Tab()).SperrReset, ctx_.Params.SperrBytes);
        ReadLocks(*ui_->FlPFunktSperren, false, ctx_.Params.SperrBytes);
        KeepLocksAsRead(ctx_.Params.SperrBytes, ctx_.ParamsOld.SperrBytes);
    }
    bool ok = true;
    // Without tolerances the page always accepts once filled.
    if (withTol) {
        ok = TolerancesRight(r.Tol0, r.Tol1, r.Format.Decimals, Dev().ValueFormat.Get().ValUnit);
        Mark(*ui_->NEdTol0, !ok);
        Mark(*ui_->NEdTol1, !ok);
    }
    return ctx_.State.DoGetDeviceParams && ok;
}

}  // namespace quorix
