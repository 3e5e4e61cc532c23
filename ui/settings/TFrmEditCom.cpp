#include "ui/settings/TFrmEditCom.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "links/serial/ComPortMapFile.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_TFrmEditCom.h"

namespace quorix {

TFrmEditCom::TFrmEditCom(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditCom>()) {
    ui_->setupUi(this);
    // The language files keep this dialog's texts under that name.
    setObjectName(QStringLiteral("FrmEditConfig"));
    connect(ui_->BtnOk, &QPushButton::clicked, this, [this] {
        if (!onOk_ || onOk_()) accept();
    });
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

namespace {

// Writes the devices that differ from the map in force into PORTS.INI and
// puts the map in force again. False when the file could not be written:
// the operator is told which file and why.
bool WriteChosenDevices(const std::array<std::string, 2>& chosen, TD& d, MessageBoxes& boxes) {
    const std::map<int, std::string> mapped = ComPortMap::global().entries();
    std::map<int, std::string> changes;
    for (int k = 0; k < 2; ++k) {
        const auto it = mapped.find(k + 1);
        const std::string before = it == mapped.end() ? std::string() : it->second;
        if (chosen[static_cast<std::size_t>(k)] != before)
            changes[k + 1] = chosen[static_cast<std::size_t>(k)];
    }
    if (changes.empty()) return true;
    // Both numbers in one write: a failed OK must not leave one of them
    // written for Cancel to keep.
    ComPortMapRefusal why;
    if (WriteComPortEntries(d.DataFolder(), changes, &why)) {
        ReloadComPortMap(d.DataFolder());
        return true;
    }
    const std::string path = PortsIniPath(d.DataFolder());
    FrmDiag().AddLog("File not written: " + path + ": " + why.text);
    boxes.ShowMsgDlg(d.SaveFailureText(path, why));
    return false;
}

}  // namespace

void ShowEditCom(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditCom form(env.owner);
    QtMessageBoxes ownBoxes(nullptr, &form);
    MessageBoxes& boxes = env.boxes ? *env.boxes : ownBoxes;
    form.SetPorts(ComPortMap::global().entries(), d.SerialDevicesPresentNow());
    // OK writes two files. A failed OK changes neither: the program INI
    // first when the shown ports changed (a failure there has been shown by
    // the data module), then PORTS.INI; when that is refused, the program
    // INI goes back to what it held. The dialog stays open in both cases.
    form.SetOnOk([&form, &d, &boxes] {
        const tProgramSettings before = d.Settings;
        tProgramSettings edited = before;
        form.GetData(edited);
        const bool shownChanged = edited.ShowCom != before.ShowCom;
        if (shownChanged && !StoreSettings(d, edited)) {
            d.Settings = before;
            d.SetMessplatz(before.Messplatz);
            return false;
        }
        if (WriteChosenDevices(form.ChosenDevices(), d, boxes)) return true;
        if (shownChanged && !StoreSettings(d, before))
            FrmDiag().AddLog("EditCom: the program INI not put back");
        return false;
    });
    TranslateSettingsForm(form, env.lang);
    form.InitData(d.Settings);
    (void)ExecModal(form);
}

}  // namespace quorix
