/*
 * Drives the page of the dial-comparator family, where the kind (device type, firmware and inch
 * unit) decides which panels show, which warning-limit list applies, which resolution list applies
 * and how many preset records exist. PresetRecords owns the preset, tolerance and warning-limit
 * edits and maps warning entries through warnList_, which each refresh rebuilds. Refresh fills
 * everything with DoGetDeviceParams false, pads the reported auto-off and lock texts, then takes
 * the copy as ParamsOld, so an untouched page compares equal. GetAndCtrl writes back only lists
 * that are enabled, where needed visible, and have an entry chosen.
 */
#include "ui/devicedialog/params/ParamPageDN5300W.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

#include "engine/device/DeviceCapabilities.h"
#include "engine/params/DeviceParams.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/NumberText.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/PresetRecords.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui/widgets/TNumEdit.h"
#include "ui_ParamPageDN5300W.h"

namespace quorix {

namespace {

// The five lock characters the page's boxes cover: a shorter text the gauge
// reports is taken padded with "no lock", as the page's boxes read it.
constexpr std::string_view kLockTextPadding = "00000";

// Auto-off minutes as the gauge keeps them: three digits. A page that was
// not changed then compares equal with what was read; none for a text that
// is no number.
std::optional<std::string> PaddedMinutes(std::string_view text) {
    bool ok = false;
    const long double v = MwStrToFloat(text, ok);
    // A non-number, a negative value or one above 999 gives none.
    if (!ok || v < 0 || v > 999) return std::nullopt;
    char buf[8];
    // Rounded to whole minutes: "7.6" gives 8.1 truncated to 8, so "008"; "999.4" gives "999",
    // while "999.6" already fails the range test above.
    std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(v + 0.5L));
    return std::string(buf);
}

}  // namespace

ParamPageDN5300W::ParamPageDN5300W(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::DN5300W, ctx, parent), ui_(std::make_unique<Ui::ParamPageDN5300W>()) {
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    ui_->NEdAutoOff_DN5300W->setDecimals(0);
    ui_->NEdAutoOff_DN5300W->setDigits(3);
    ui_->NEdAutoOff_DN5300W->setMin(0);
    ui_->NEdAutoOff_DN5300W->setMax(999);
    ui_->NEdFaktor_DN5300W->setDecimals(4);
    ui_->NEdFaktor_DN5300W->setMin(0.0001);
    ui_->NEdFaktor_DN5300W->setMax(9.9999);
    // Every numeric edit of the page is bound, including the preset and tolerance edits
    // PresetRecords uses.
    for (TNumEdit* e : findChildren<TNumEdit*>()) BindEdit(*e);
    for (QComboBox* c : {ui_->CBxTolW_DN5300W, ui_->CBxPreset_DN5300W, ui_->CBxDirection_DN5300W,
                         ui_->CBxScale_DN5300W, ui_->CbxLedTime, ui_->CBxAuflosung_DN5300W})
        connect(c, &QComboBox::activated, this, [this] { Changed(true); });
    for (QWidget* sheet : {ui_->TShSperre1_DN5300W, ui_->TShSperre2_DN5300W})
        for (QCheckBox* b : sheet->findChildren<QCheckBox*>())
            connect(b, &QCheckBox::clicked, this, [this] { ChangedUnlessFilling(); });
    // The minutes edit is only usable while auto-off is checked; the click reads the page at once.
    connect(ui_->CBxAutoOff_DN5300W, &QCheckBox::clicked, this, [this] {
        ui_->NEdAutoOff_DN5300W->setEnabled(ui_->CBxAutoOff_DN5300W->isChecked());
        Changed(true);
    });
    connect(ui_->BtnReset1_DN5300W, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre1_DN5300W); });
    connect(ui_->BtnReset2_DN5300W, &QPushButton::clicked, this,
            [this] { ResetBoxes(*ui_->TShSperre2_DN5300W); });
    connect(ui_->BtnHelpTol, &QPushButton::clicked, this, [this] {
        // Sheet 0 when Is34843485 holds for the device type, sheet 1 otherwise; nothing happens
        // without a host reaction.
        if (ctx_.ShowHelpSheet) ctx_.ShowHelpSheet(Is34843485(Dev().DeviceType.Get()) ? 0 : 1);
    });
    connect(ui_->BtnHelpWarn, &QPushButton::clicked, this, [this] {
        if (ctx_.ShowHelpSheet) ctx_.ShowHelpSheet(2);
    });
    // The warning-limit list depends on the kind of gauge (warnList_, made
    // at every refresh).
    records_ = std::make_unique<PresetRecords>(
        *this, ctx_,
        PresetRecords::Controls{*ui_->PageCtrlDN5300W,
                                *ui_->NEdPreset_DN5300W,
                                *ui_->NEdTol0_DN5300W,
                                *ui_->NEdTol1_DN5300W,
                                *ui_->CBxTolW_DN5300W,
                                {ui_->LblInch1_DN5300W, ui_->LblInch2_DN5300W, ui_->LblInch3_DN5300W},
                                {ui_->LblMM1_DN5300W, ui_->LblMM2_DN5300W, ui_->LblMM3_DN5300W}},
        PresetRecords::WarnList{
            [this](const rPresetTol& r) { return DialEntryOfTolW(warnList_, r.TolW, r.TolWMode); },
            [this](int entry, rPresetTol& r) {
                // No entry chosen (limits the list has no entry for): the
                // reported values stay.
                if (const auto w = DialTolWOfEntry(warnList_, entry)) {
                    r.TolW = w->TolW;
                    r.TolWMode = w->Mode;
                }
            }});
}

ParamPageDN5300W::~ParamPageDN5300W() = default;

// Worked out anew at each call, so Refresh and GetAndCtrl follow the device's current type,
// firmware and unit.
DialKind ParamPageDN5300W::Kind() const {
    return DialKindOf(Dev().DeviceType.Get(), Dev().Firmware.load(), Inch());
}

void ParamPageDN5300W::Refresh(int deviceIndex, int /*par*/) {
    if (ForDialogDevice(deviceIndex)) {
        const DialKind kind = Kind();
        const DialPanels panels = DialPanelsOf(kind);
        ui_->PageCtrlDN5300W->setVisible(panels.PresetTabs);
        ui_->GBxPreset_DN5300W->setVisible(panels.PresetTabs);
        // Without preset tabs the first record is the one shown and stored.
        if (!panels.PresetTabs) ui_->PageCtrlDN5300W->setCurrentIndex(0);
        ui_->CBxPresetWechseln->setVisible(panels.PresetWechseln);
        ui_->PnlScale_DN5300W->setVisible(panels.Scale);
        ui_->PnlDirection_DN5300W->setVisible(panels.Direction);
        ui_->CBxDirection->setVisible(panels.Direction);
        ui_->PnlLedTime_DN5300W->setVisible(panels.LedTime);
        ui_->CbxMaxMin_DN5300W->setVisible(panels.MaxMin);
        ui_->PnlFaktor_DN5300W->setVisible(panels.Faktor);
        ui_->PnlAuflosung_DN5300W->setVisible(panels.Resolution);
        ui_->CBxSkalenteilung->setVisible(panels.Skalenteilung);
        if (panels.PresetTabs) ui_->CBxPreset_DN5300W->setCurrentIndex(ctx_.Params.PresetTolAktiv);

        // The lists are made from their tables at every refresh, so that a
        // list never shrinks and a code always means the same entry.
        warnList_ = DialWarnListOf(kind);
        ui_->CBxTolW_DN5300W->clear();
        for (const std::string& item : DialWarnItems(warnList_))
            ui_->CBxTolW_DN5300W->addItem(Translate(item.c_str()));

        setEnabled(true);
        ctx_.State.DoGetDeviceParams = false;
        // The number of records to show and store comes from the kind's panels, after the warning
        // list is rebuilt, since the records map warning entries through warnList_.
        records_->ShowAndStoreAll(panels.Records);
        // Texts the reading writes in full length are taken in that length,
        // so that an unchanged page compares equal with what was read.
        if (const auto padded = PaddedMinutes(ctx_.Params.OffMinutes)) ctx_.Params.OffMinutes = *padded;
        // Padding happens before ParamsOld is taken, so the padded text is the reference for the
        // comparison.
        ctx_.Params.SperrBytes = ResetLockText(ctx_.Params.SperrBytes, kLockTextPadding);
        ctx_.ParamsOld = ctx_.Params;
        records_->ShowChosen();

        ui_->CBxAuflosung_DN5300W->clear();
        for (const std::string& item : DialResolutionItems(kind.Comparator, kind.Inch))
            ui_->CBxAuflosung_DN5300W->addItem(QString::fromStdString(item));
        // This page shows neither maximum-tolerance label, whatever the unit.
        ui_->LblMaxTolMm_DN5300W->hide();
        ui_->LblMaxTolInch_DN5300W->hide();

        ui_->NEdFaktor_DN5300W->setText(QString::fromStdString(ChangeToDecSep(ctx_.Params.Faktor)));

        const int resItem = DialResolutionItem(kind.Comparator, ctx_.Params.Resolution);
        // Resolution -1 (none reported) disables the panel and leaves the list without a
        // selection.
        EnableCtrls(*ui_->PnlAuflosung_DN5300W, ctx_.Params.Resolution != -1, false);
        ui_->CBxAuflosung_DN5300W->setCurrentIndex(ctx_.Params.Resolution == -1 ? -1 : resItem);

        ui_->NEdAutoOff_DN5300W->setText(QString::fromStdString(ctx_.Params.OffMinutes));
        bool ok = false;
        // The call sets ok before && reads it; "000" or a text that is no number leaves auto-off
        // unchecked and the edit disabled.
        const bool autoOff = MwStrToFloat(ctx_.Params.OffMinutes, ok) > 0 && ok;
        ui_->CBxAutoOff_DN5300W->setChecked(autoOff);
        ui_->NEdAutoOff_DN5300W->setEnabled(autoOff);

        const char dir = ctx_.Params.Direction;
        // A blank direction disables the panel with no selection; '+' gives entry 0, any other
        // character entry 1.
        EnableCtrls(*ui_->PnlDirection_DN5300W, dir != ' ', false);
        ui_->CBxDirection_DN5300W->setCurrentIndex(dir == ' ' ? -1 : dir == '+' ? 0 : 1);
        const int scale = ctx_.Params.Scale;
        // Scale -1 disables the panel; otherwise a shown panel maps scale 1 or 2 to entry 0 or 1
        // (scale 2 gives index 1), and other values leave no selection; a hidden panel is left as
        // it was.
        if (scale == -1) {
            EnableCtrls(*ui_->PnlScale_DN5300W, false, false);
            ui_->CBxScale_DN5300W->setCurrentIndex(-1);
        } else if (!ui_->PnlScale_DN5300W->isHidden()) {
            EnableCtrls(*ui_->PnlScale_DN5300W, true, false);
            ui_->CBxScale_DN5300W->setCurrentIndex(scale >= 1 && scale <= 2 ? scale - 1 : -1);
        }
        const int led = ctx_.Params.LedTime;
        EnableCtrls(*ui_->PnlLedTime_DN5300W, led != -1, false);
        // Lamp times 0 to 3 select their entry; -1 disables the panel, and other values show no
        // selection.
        ui_->CbxLedTime->setCurrentIndex(led >= 0 && led <= 3 ? led : -1);

        RefreshLocks(*ui_->TShSperre1_DN5300W, false);
        RefreshLocks(*ui_->TShSperre2_DN5300W, false);
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(true);
}

bool ParamPageDN5300W::GetAndCtrl(bool formatNew) {
    if (!ctx_.State.DoGetDeviceParams) return false;
    const DialKind kind = Kind();
    const bool ok = records_->Store(formatNew, records_->Chosen());
    rDeviceParams& p = ctx_.Params;
    // The comma of the operator's separator becomes a point again, as Refresh showed it.
    p.Faktor = ParamText(ChangeKommaToPunkt(ui_->NEdFaktor_DN5300W->text().toStdString()));
    // A list without a chosen entry leaves its setting as reported.
    if (ui_->PnlAuflosung_DN5300W->isEnabled() && ui_->CBxAuflosung_DN5300W->currentIndex() >= 0)
        p.Resolution = DialResolutionCode(kind.Comparator, ui_->CBxAuflosung_DN5300W->currentIndex());
    if (ui_->PnlDirection_DN5300W->isEnabled() && !ui_->PnlDirection_DN5300W->isHidden() &&
        ui_->CBxDirection_DN5300W->currentIndex() >= 0)
        p.Direction = ui_->CBxDirection_DN5300W->currentIndex() == 1 ? '-' : '+';
    if (ui_->PnlScale_DN5300W->isEnabled() && !ui_->PnlScale_DN5300W->isHidden() &&
        ui_->CBxScale_DN5300W->currentIndex() >= 0)
        p.Scale = ui_->CBxScale_DN5300W->currentIndex() + 1;
    if (ui_->PnlLedTime_DN5300W->isEnabled() && ui_->CbxLedTime->currentIndex() >= 0)
        p.LedTime = ui_->CbxLedTime->currentIndex();
    // Checked: the edit's text padded to three digits, or the raw text if it is no number;
    // unchecked always sends "000".
    if (ui_->CBxAutoOff_DN5300W->isChecked())
        p.OffMinutes = PaddedMinutes(ui_->NEdAutoOff_DN5300W->text().toStdString())
                           .value_or(ParamText(ui_->NEdAutoOff_DN5300W->text().toStdString()));
    else
        p.OffMinutes = "000";
    if (const int a = ui_->CBxPreset_DN5300W->currentIndex(); a >= 0) p.PresetTolAktiv = a;
    // Lock bits the tab's rule names are reset before the boxes set theirs, then the result is
    // taken with the lock text read from the gauge.
    p.SperrBytes = ResetLockText(RulesOf(Tab()).SperrReset, p.SperrBytes);
    ReadLocks(*ui_->TShSperre1_DN5300W, false, p.SperrBytes);
    ReadLocks(*ui_->TShSperre2_DN5300W, false, p.SperrBytes);
    KeepLocksAsRead(p.SperrBytes, ctx_.ParamsOld.SperrBytes);
    return ok;
}

}  // namespace quorix
