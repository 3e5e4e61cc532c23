#include "ui/settings/TFrmEditCom.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "links/serial/ComPortMapFile.h"
#include "ui_TFrmEditCom.h"

namespace quorix {

TFrmEditCom::TFrmEditCom(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditCom>()) {
    ui_->setupUi(this);
    // The language files keep this dialog's texts under that name.
    setObjectName(QStringLiteral("FrmEditConfig"));
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (int k = 0; k < 2; ++k)
        connect(&deviceBox(k), &QComboBox::editTextChanged, this, [this] { checkChoices(); });
}

TFrmEditCom::~TFrmEditCom() = default;

QComboBox& TFrmEditCom::deviceBox(int k) const {
    return k == 0 ? *ui_->CBxCOM1Device : *ui_->CBxCOM2Device;
}

void TFrmEditCom::SetPorts(std::map<int, std::string> mapped, std::vector<tSerialDevicePresent> present) {
    mapped_ = std::move(mapped);
    present_ = std::move(present);
}

void TFrmEditCom::InitData(const tProgramSettings& s) {
    ui_->CBxCOM1->setChecked(s.ShowCom[0]);
    ui_->CBxCOM2->setChecked(s.ShowCom[1]);
    // Filled after the form is translated: the first entry is the
    // translated "no device".
    for (int k = 0; k < 2; ++k) {
        QComboBox& box = deviceBox(k);
        box.clear();
        box.addItem(ui_->LblNoDevice->text());
        for (const tSerialDevicePresent& dev : present_) {
            box.addItem(QString::fromStdString(dev.Path));
            box.setItemData(box.count() - 1, QString::fromStdString(dev.Tty), Qt::ToolTipRole);
        }
        const auto it = mapped_.find(k + 1);
        if (it == mapped_.end()) {
            box.setCurrentIndex(0);
            continue;
        }
        // A device that is not there now stays the number's device until
        // another is chosen.
        const QString path = QString::fromStdString(it->second);
        int index = box.findText(path);
        if (index < 0) {
            box.addItem(path);
            index = box.count() - 1;
        }
        box.setCurrentIndex(index);
    }
    checkChoices();
}

void TFrmEditCom::GetData(tProgramSettings& s) const {
    s.ShowCom[0] = ui_->CBxCOM1->isChecked();
    s.ShowCom[1] = ui_->CBxCOM2->isChecked();
}

std::string TFrmEditCom::chosen(int k) const {
    const QString text = deviceBox(k).currentText().trimmed();
    if (text.isEmpty() || text == ui_->LblNoDevice->text()) return {};
    return text.toStdString();
}

std::array<std::string, 2> TFrmEditCom::ChosenDevices() const {
    return {chosen(0), chosen(1)};
}

void TFrmEditCom::checkChoices() {
    // A typed device must be an absolute path: the map takes no other.
    bool valid = true;
    for (int k = 0; k < 2; ++k) {
        const std::string path = chosen(k);
        valid = valid && (path.empty() || path.front() == '/');
    }
    ui_->BtnOk->setEnabled(valid);
}

void ShowEditCom(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditCom form(env.owner);
    const std::map<int, std::string> mapped = ComPortMap::global().entries();
    form.SetPorts(mapped, d.SerialDevicesPresentNow());
    if (!EditProgramSettings(form, env, d)) return;
    const auto chosen = form.ChosenDevices();
    bool changed = false;
    for (int k = 0; k < 2; ++k) {
        const auto it = mapped.find(k + 1);
        const std::string before = it == mapped.end() ? std::string() : it->second;
        if (chosen[static_cast<std::size_t>(k)] == before) continue;
        changed = true;
        WriteComPortEntry(d.DataFolder(), k + 1, chosen[static_cast<std::size_t>(k)]);
    }
    if (changed) ReloadComPortMap(d.DataFolder());
}

}  // namespace quorix
