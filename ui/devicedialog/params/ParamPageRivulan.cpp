/*
 * Shows one row per preset tolerance set, with its name, lower and upper tolerance and a hidden
 * unit label, built at run time by cloning the template row's controls. Refresh clears the rows,
 * builds ctx_.Params.PresetTolCount of them and fills them from PresetTol by each row's LstIndex.
 * GetAndCtrl reads them back into the same entries.
 */
#include "ui/devicedialog/params/ParamPageRivulan.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

#include "engine/params/DeviceParams.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/TNumEdit.h"
#include "ui_ParamPageRivulan.h"

namespace quorix {

ParamPageRivulan::ParamPageRivulan(ParamPageContext& ctx, QWidget* parent)
    : ParamPage(ParamTab::Rivulan, ctx, parent), ui_(std::make_unique<Ui::ParamPageRivulan>()) {
    const QString name = objectName();
    ui_->setupUi(this);
    setObjectName(name);
    // These template edits are the source of the clones, and CreatePnlTol copies Max from
    // NEdTol0_Rivulan explicitly.
    for (TNumEdit* e : {ui_->NEdTol0_Rivulan, ui_->NEdTol1_Rivulan}) {
        e->setDecimals(3);
        e->setDigits(4);
        e->setMax(10000000);
    }
}

ParamPageRivulan::~ParamPageRivulan() {
    ClrLstTols();
}

void ParamPageRivulan::ClrLstTols() {
    while (!lstTols_.empty()) {
        delete lstTols_.back().Panel;  // with the row's controls
        lstTols_.pop_back();
    }
}

void ParamPageRivulan::CreatePnlTol() {
    const QFrame& tmpl = *ui_->PnlOneTolRivulan;
    QWidget* box = ui_->ScrollBoxContents;
    tPnlTol row;
    row.LstIndex = static_cast<int>(lstTols_.size());
    row.Panel = new QFrame(box);
    row.Panel->setObjectName(QStringLiteral("PnlTol%1").arg(row.LstIndex));
    // Rows stack by their index: with a template 30 high, row 2 sits at y 60.
    row.Panel->setGeometry(0, row.LstIndex * tmpl.height(), tmpl.width(), tmpl.height());
    row.Panel->setAutoFillBackground(ui_->PnlOneTolRivulan->autoFillBackground());
    row.Panel->setPalette(tmpl.palette());
    // The row stays hidden until Refresh has built every row and shows them together.
    row.Panel->hide();
    row.LblKenn = CloneLabel(row.Panel, row.Panel, *ui_->LblKennwert);
    row.NEdTol0 = CloneNumEdit(row.Panel, row.Panel, *ui_->NEdTol0_Rivulan);
    row.NEdTol1 = CloneNumEdit(row.Panel, row.Panel, *ui_->NEdTol1_Rivulan);
    row.NEdTol0->setObjectName(QStringLiteral("NEdTol0"));
    row.NEdTol1->setObjectName(QStringLiteral("NEdTol1"));
    for (TNumEdit* e : {row.NEdTol0, row.NEdTol1}) {
        e->setMax(ui_->NEdTol0_Rivulan->Max());
        BindEdit(*e);
    }
    row.LblEinh = CloneLabel(row.Panel, row.Panel, *ui_->LblEinh);
    row.LblEinh->hide();
    lstTols_.push_back(row);
}

void ParamPageRivulan::Refresh(int deviceIndex, int /*par*/) {
    // Rows are cleared on every refresh, so a refresh for another device leaves the page without
    // rows.
    ClrLstTols();
    if (ForDialogDevice(deviceIndex)) {
        setEnabled(true);
        ctx_.State.DoGetDeviceParams = false;
        const bool inch = Inch();
        ui_->LblUnitInch->setVisible(inch);
        ui_->LblUnitMm->setVisible(!inch);
        ui_->ScrollBox->hide();
        // The clamp keeps the count between 0 and kPresetTolSets: a negative count builds no row,
        // and a larger one stops at that limit.
        const int count = std::clamp(ctx_.Params.PresetTolCount, 0, kPresetTolSets);
        for (int i = 0; i < count; ++i) CreatePnlTol();
        // The contents height covers every row so the scroll box can reach the last one; for
        // example, 5 rows of a 30-high template give 150.
        ui_->ScrollBoxContents->setMinimumHeight(count * ui_->PnlOneTolRivulan->height());
        for (tPnlTol& row : lstTols_) row.Panel->show();
        ui_->ScrollBox->show();
        for (tPnlTol& row : lstTols_) {
            const rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(row.LstIndex)];
            row.LblKenn->setText(QString::fromStdString(r.Name));
            ShowValue(*row.NEdTol0, r.Tol0, r.Format);
            ShowValue(*row.NEdTol1, r.Tol1, r.Format);
            row.LblEinh->hide();
            row.LblEinh->setText(QString::fromStdString(r.UnitText));
        }
        ctx_.State.DoGetDeviceParams = true;
    }
    FinishFrame(true);
}

bool ParamPageRivulan::GetAndCtrl(bool formatNew) {
    // While the rows are being filled, nothing is read and the page does not refuse.
    if (!ctx_.State.DoGetDeviceParams) return true;
    for (tPnlTol& row : lstTols_) {
        rPresetTol& r = ctx_.Params.PresetTol[static_cast<std::size_t>(row.LstIndex)];
        r.Tol0 = ReadValue(*row.NEdTol0, r.Format, false);
        r.Tol1 = ReadValue(*row.NEdTol1, r.Format, false);
        // With formatNew, the edits are rewritten with the values just read, in the set's format.
        if (formatNew) {
            ShowFormatted(*row.NEdTol0, r.Tol0, r.Format);
            ShowFormatted(*row.NEdTol1, r.Tol1, r.Format);
        }
    }
    // The roughness testers check neither order nor span.
    return true;
}

}  // namespace quorix
