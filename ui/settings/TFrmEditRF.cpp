/*
 * Edits the radio settings: automatic start and automatic disconnect of the radio link, the global
 * ANT selection and the global frequency channel. InitData fills the form, GetData writes the form
 * into the edited copy, and ShowEditRF hands the form to EditProgramSettings.
 */
#include "ui/settings/TFrmEditRF.h"

#include <QPushButton>
#include <algorithm>

#include "engine/datamodule/TD.h"
#include "ui/settings/OptionRules.h"
#include "ui_TFrmEditRF.h"

namespace quorix {

TFrmEditRF::TFrmEditRF(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditRF>()) {
    ui_->setupUi(this);
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditRF::~TFrmEditRF() = default;

void TFrmEditRF::InitData(const tProgramSettings& s) {
    ui_->CBxRfAutostart->setChecked(s.RfAutoStart);
    ui_->CBxRfAutoDisconnect->setChecked(s.RfAutoDisconnect);
    ui_->CBxRfGlobSlct->setChecked(s.ANT_GlobSlct);
    // Cleared first, so that a second InitData does not append the channel entries again.
    ui_->CbxRfFreqChannelIdx->clear();
    for (int i = 0; i < kAntGlobFreqChannelCount; ++i)
        ui_->CbxRfFreqChannelIdx->addItem(QString::fromStdString(RfChannelText(i)));
    ui_->CbxRfFreqChannelIdx->setCurrentIndex(s.ANT_GlobFreqChannelIdx);
}

void TFrmEditRF::GetData(tProgramSettings& s) const {
    s.RfAutoStart = ui_->CBxRfAutostart->isChecked();
    s.RfAutoDisconnect = ui_->CBxRfAutoDisconnect->isChecked();
    s.ANT_GlobSlct = ui_->CBxRfGlobSlct->isChecked();
    // currentIndex is -1 when nothing is selected, and that case is stored as channel 0.
    s.ANT_GlobFreqChannelIdx = std::max(0, ui_->CbxRfFreqChannelIdx->currentIndex());
}

bool ShowEditRF(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditRF form(env.owner);
    return EditProgramSettings(form, env, d);
}

}  // namespace quorix
