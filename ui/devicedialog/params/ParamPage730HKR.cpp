/*
 * Shows record 0's preset, the factor, the counting direction and one sheet of lock boxes, and
 * reads them back into the copy. Refresh fills the controls with DoGetDeviceParams held false, so
 * GetAndCtrl ignores what the filling raises; GetAndCtrl then writes every control back, resetting
 * the tab's lock bits before the boxes set theirs.
 */
#include "ui/devicedialog/params/ParamPage730HKR.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "engine/params/DeviceParams.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/NumberText.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui_ParamPage730HKR.h"

namespace quorix {

ParamPage730HKR::ParamPage730HKR(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::Erweitert730HKR, ctx, parent), ui_(std::make_unique<Ui::ParamPage730HKR>()) {
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    // The factor edit takes four decimals between 0.0001 and 9.9999.
    ui_->NEdFaktor_730HKR->setDecimals(4);
    ui_->NEdFaktor_730HKR->setMin(0.0001);
    ui_->NEdFaktor_730HKR->setMax(9.9999);
    for (TNumEdit* e : {ui_->NEdPreset_730HKR, ui_->NEdFaktor_730HKR}) BindEdit(*e);
    connect(ui_->CBxDirection_730HKR, &QComboBox::activated, this, [this] { Changed(true); });
    // Lock boxes wait while a refresh is expected.
    for (QCheckBox* b : ui_->TShSperre1_730HKR->findChildren<QCheckBox*>())
        connect(b, &QCheckBox::clicked, this, [this] { ChangedUnlessFilling(); });
    connect(ui_->BtnReset_730HKR, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre1_730HKR); });
}

ParamPage730HKR::~ParamPage730HKR() = default;

void ParamPage730HKR::Refresh(int deviceIndex, int /*par*/) {
    if (ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        ctx_.State.DoGetDeviceParams = false;
        const bool inch = Inch();
        ui_->LblInch1_730HKR->setVisible(inch);
        ui_->LblMM1_730HKR->setVisible(!inch);
        const rPresetTol& r = ctx_.Params.PresetTol[0];
        ShowValue(*ui_->NEdPreset_730HKR, r.Preset, r.Format);
        // The image keeps a point; the edit shows the operator's decimal separator, and GetAndCtrl
        // turns a comma back into a point.
        ui_->NEdFaktor_730HKR->setText(QString::fromStdString(ChangeToDecSep(ctx_.Params.Faktor)));
        // Only '+' selects the first entry; any other character shows as '-'.
        ui_->CBxDirection_730HKR->setCurrentIndex(ctx_.Params.Direction == '+' ? 0 : 1);
        RefreshLocks(*ui_->TShSperre1_730HKR, false);
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(true);
}

bool ParamPage730HKR::GetAndCtrl(bool formatNew) {
    if (!ctx_.State.DoGetDeviceParams) return false;
    rPresetTol& r = ctx_.Params.PresetTol[0];
    r.Preset = ReadValue(*ui_->NEdPreset_730HKR, r.Format, true);
    if (formatNew) ShowFormatted(*ui_->NEdPreset_730HKR, r.Preset, r.Format);
    ctx_.Params.Faktor = ParamText(ChangeKommaToPunkt(ui_->NEdFaktor_730HKR->text().toStdString()));
    // Index 1 gives '-'; the first entry or no selection (-1) gives '+'.
    ctx_.Params.Direction = ui_->CBxDirection_730HKR->currentIndex() == 1 ? '-' : '+';
    ctx_.Params.SperrBytes = ResetLockText(RulesOf(Tab()).SperrReset, ctx_.Params.SperrBytes);
    ReadLocks(*ui_->TShSperre1_730HKR, false, ctx_.Params.SperrBytes);
    // The page marks nothing, so once filled it always accepts.
    return true;
}

}  // namespace quorix
