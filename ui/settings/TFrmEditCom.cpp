#include "ui/settings/TFrmEditCom.h"

#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "ui_TFrmEditCom.h"

namespace quorix {

TFrmEditCom::TFrmEditCom(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditCom>()) {
    ui_->setupUi(this);
    // The language files keep this dialog's texts under that name.
    setObjectName(QStringLiteral("FrmEditConfig"));
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditCom::~TFrmEditCom() = default;

void TFrmEditCom::InitData(const tProgramSettings& s) {
    ui_->CBxCOM1->setChecked(s.ShowCom[0]);
    ui_->CBxCOM2->setChecked(s.ShowCom[1]);
}

void TFrmEditCom::GetData(tProgramSettings& s) const {
    s.ShowCom[0] = ui_->CBxCOM1->isChecked();
    s.ShowCom[1] = ui_->CBxCOM2->isChecked();
}

void ShowEditCom(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditCom form(env.owner);
    EditProgramSettings(form, env, d);
}

}  // namespace quorix
