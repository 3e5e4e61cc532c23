/*
 * Edits the two signal sounds, one for a value and one for the end of a cycle: whether each is on
 * and which WAV file it names. InitData also keeps the stored file names, and the two browse
 * buttons use them as the file dialog's starting point. A chosen file only goes into its edit
 * field; GetData later copies both fields into the settings as they stand.
 */
#include "ui/settings/TFrmEditSounds.h"

#include <QPushButton>
#include <filesystem>

#include "engine/datamodule/TD.h"
#include "ui_TFrmEditSounds.h"

namespace quorix {

// files_ is held by reference, so the picker must outlive the form.
TFrmEditSounds::TFrmEditSounds(QWidget* owner, tFilePicker& files)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditSounds>()), files_(files) {
    ui_->setupUi(this);
    connect(ui_->BtnMwWav, &QPushButton::clicked, this, [this] { BtnMwWavClick(); });
    connect(ui_->BtnEndWav, &QPushButton::clicked, this, [this] { BtnEndWavClick(); });
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditSounds::~TFrmEditSounds() = default;

void TFrmEditSounds::InitData(const tProgramSettings& s) {
    ui_->CBxMwWav->setChecked(s.SignalTonMw);
    ui_->CBxEndWav->setChecked(s.SignalTonEnd);
    ui_->EdtMwWav->setText(QString::fromStdString(s.SignalTonMwWav));
    ui_->EdtEndWav->setText(QString::fromStdString(s.SignalTonEndWav));
    storedMw_ = s.SignalTonMwWav;
    storedEnd_ = s.SignalTonEndWav;
}

void TFrmEditSounds::GetData(tProgramSettings& s) const {
    s.SignalTonMw = ui_->CBxMwWav->isChecked();
    s.SignalTonEnd = ui_->CBxEndWav->isChecked();
    s.SignalTonMwWav = ui_->EdtMwWav->text().toStdString();
    s.SignalTonEndWav = ui_->EdtEndWav->text().toStdString();
}

// The file dialog starts at the stored file, not at what the edit holds now.
void TFrmEditSounds::browse(QLineEdit& edit, const std::string& stored) {
    // For a stored name such as sounds/beep.wav, the dialog opens in sounds with beep.wav as the
    // preset name. Before InitData has run, the stored name is empty.
    const std::filesystem::path path(stored);
    const auto choice = files_.PickOpenFile(this, path.parent_path().string(), path.filename().string(),
                                            {{"*.wav", "*.wav"}}, 1);
    // A cancelled pick, or a pick with an empty name, leaves the field as it is.
    if (!choice || choice->fileName.empty()) return;
    edit.setText(QString::fromStdString(choice->fileName));
}

void TFrmEditSounds::BtnMwWavClick() {
    browse(*ui_->EdtMwWav, storedMw_);
}

void TFrmEditSounds::BtnEndWavClick() {
    browse(*ui_->EdtEndWav, storedEnd_);
}

bool ShowEditSounds(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditSounds form(env.owner, env.filePicker());
    return EditProgramSettings(form, env, d);
}

}  // namespace quorix
