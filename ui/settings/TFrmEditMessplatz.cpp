/*
 * Edits the station number. ShowEditMessplatz locks the spin box when MessplatzLocked finds a
 * paired ANT link and runs the dialog modally. On acceptance it gathers one gauge entry per
 * device, so that GetData can ask ConfirmMessplatz whether the number changed and whether a
 * reconnect hint is due. The edited copy is stored, and MessplatzChanged becomes the result.
 */
#include "ui/settings/TFrmEditMessplatz.h"
#include "ui/runtime/ModalWait.h"

#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_TFrmEditMessplatz.h"

namespace quorix {

TFrmEditMessplatz::TFrmEditMessplatz(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditMessplatz>()) {
    ui_->setupUi(this);
    ui_->SpEMessplatz->setRange(kMinMessplatz, kMaxMessplatz);
    // This label is never shown. Its translated text is the body of the reconnect hint in GetData.
    ui_->LblTxtNewConnect->hide();
    ui_->BtnChange->hide();
    connect(ui_->BtnChange, &QPushButton::clicked, this,
            [this] { EnableEditCtrl(*ui_->SpEMessplatz, true, false); });
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditMessplatz::~TFrmEditMessplatz() = default;

void TFrmEditMessplatz::InitData(const tProgramSettings& settings, bool antLinkPaired) {
    // Reset here so that a form used a second time does not report the change from the earlier
    // run.
    MessplatzChanged = false;
    ui_->SpEMessplatz->setValue(settings.Messplatz);
    ui_->BtnChange->setVisible(antLinkPaired);
    // Locked while a paired gauge depends on the number: disabled and grey.
    EnableEditCtrl(*ui_->SpEMessplatz, !antLinkPaired, false);
}

void TFrmEditMessplatz::GetData(tProgramSettings& settings, const std::vector<tMessplatzGauge>& gauges,
                                MessageBoxes& boxes) {
    const int number = ui_->SpEMessplatz->value();
    const tMessplatzOutcome out = ConfirmMessplatz(settings.Messplatz, number, gauges);
    if (out.reconnectHint) boxes.ShowMsgDlg(ui_->LblTxtNewConnect->text().toStdString());
    MessplatzChanged = out.changed;
    // The number is written even when ConfirmMessplatz reports no change.
    settings.Messplatz = number;
}

bool ShowEditMessplatz(const tSettingsDialogEnv& env, TD& d) {
    std::vector<bool> linksPaired;
    // A null entry in the device list counts as not paired.
    for (const auto& link : d.LstANTDevices_) linksPaired.push_back(link && link->WasPaired());
    TFrmEditMessplatz form(env.owner);
    TranslateSettingsForm(form, env.lang);
    form.InitData(d.Settings, MessplatzLocked(linksPaired));
    if (ExecModal(form) != QDialog::Accepted) return false;

    std::vector<tMessplatzGauge> gauges;
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        const tDevice& dev = d.LstDevices.At(i);
        gauges.push_back({dev.InterfaceType_ == itANT_, dev.ANT_SavedMessplatz,
                          dev.AntDevice_ != nullptr && dev.AntDevice_->WasPaired()});
    }
    QtMessageBoxes qtBoxes(nullptr, nullptr);
    tProgramSettings edited = d.Settings;
    // Messages go to env.boxes when it is given, else to the local Qt boxes, which live until this
    // function returns.
    form.GetData(edited, gauges, env.boxes ? *env.boxes : static_cast<MessageBoxes&>(qtBoxes));
    StoreSettings(d, edited);
    return form.MessplatzChanged;
}

}  // namespace quorix
