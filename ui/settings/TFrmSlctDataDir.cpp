/*
 * Asks at the first start whether the data goes to the personal folder or the public folder. The
 * dialog has only a title bar, ignores Escape and refuses to close until it has been accepted.
 * ShowSlctDataDir returns the choice, or nothing when the modal run ended in any other way.
 */
#include "ui/settings/TFrmSlctDataDir.h"
#include "ui/runtime/ModalWait.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "ui_TFrmSlctDataDir.h"

namespace quorix {

TFrmSlctDataDir::TFrmSlctDataDir(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TFrmSlctDataDir>()) {
    ui_->setupUi(this);
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmSlctDataDir::~TFrmSlctDataDir() = default;

void TFrmSlctDataDir::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog on Escape, so the key is dropped here.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TFrmSlctDataDir::closeEvent(QCloseEvent* event) {
    // Only "Ok" ends the question.
    if (result() != QDialog::Accepted) event->ignore();
}

void TFrmSlctDataDir::InitData(bool usePublicDir) {
    (usePublicDir ? ui_->RBtPublic : ui_->RBtUser)->setChecked(true);
}

void TFrmSlctDataDir::ShowFolders(const std::string& personalDir, const std::string& publicDir) {
    ui_->LblUserDir->setText(QString::fromStdString(personalDir));
    ui_->LblUserDir->setVisible(!personalDir.empty());
    ui_->LblPublicDir->setText(QString::fromStdString(publicDir));
    ui_->LblPublicDir->setVisible(!publicDir.empty());
}

bool TFrmSlctDataDir::GetData() const {
    return ui_->RBtPublic->isChecked();
}

std::optional<bool> ShowSlctDataDir(const tSettingsDialogEnv& env, bool usePublicDir,
                                    const std::string& personalDir, const std::string& publicDir) {
    TFrmSlctDataDir form(env.owner);
    TranslateSettingsForm(form, env.lang);
    form.InitData(usePublicDir);
    form.ShowFolders(personalDir, publicDir);
    // Only "Ok" accepts; a termination of the program rejects the question.
    if (ExecModal(form) != QDialog::Accepted) return std::nullopt;
    return form.GetData();
}

}  // namespace quorix
