#include "ui/settings/TFrmEditBox.h"
#include "ui/runtime/ModalWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "engine/devicelinks/ComPortList.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "platform/vserial/VirtualPortFolder.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_TFrmEditBox.h"

namespace quorix {
namespace {

template <typename W>
W* child(QWidget& form, const char* name, int box) {
    return form.findChild<W*>(QString::fromLatin1(name) + QString::number(box));
}

// The grid's column beside the foot switch, where a box's port path shows.
constexpr int kPathColumn = 5;

}  // namespace

std::string tBoxDialogHost::PortPath(int com) const {
    return (defaultVirtualPortFolder() / ("COM" + std::to_string(com))).string();
}

bool tBoxDialogHost::PortMade(int, int) const {
    return false;
}

TFrmEditBox::TFrmEditBox(QWidget* owner, std::vector<tBoxDialogHost::Switch> switches, MessageBoxes& boxes)
    : QDialog(owner),
      ui_(std::make_unique<Ui::TFrmEditBox>()),
      switches_(std::move(switches)),
      boxes_(boxes) {
    ui_->setupUi(this);
    ui_->PnlMessages->hide();
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        com_[k] = child<QComboBox>(*this, "CBxVirtualCom", i);
        active_[k] = child<QCheckBox>(*this, "CBxActive", i);
        type_[k] = child<QComboBox>(*this, "CBxBoxType", i);
        switch_[k] = child<QComboBox>(*this, "CBxAnforderSwitch", i);
        // Only the one box type there is.
        while (type_[k]->count() > 1) type_[k]->removeItem(type_[k]->count() - 1);
        // Other programs open the box by this path, not by "COM 3": shown
        // beside the box, selectable for copying.
        path_[k] = new QLabel(this);
        path_[k]->setObjectName(QStringLiteral("LblPortPath") + QString::number(i));
        path_[k]->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Header and boxes share one grid, so each header stands over its
        // column whatever width a language gives a text; the path column
        // is the last and has no header.
        ui_->LayBoxes->addWidget(path_[k], i + 1, kPathColumn);
        switch_[k]->addItem(QStringLiteral("-"));
        for (const auto& s : switches_) switch_[k]->addItem(QString::fromStdString(s.text));
        connect(active_[k], &QCheckBox::toggled, this, [this, i] {
            if (!filling_) CBxActiveClick(i);
            ShowPortPath(i);
        });
        // Only the operator's choices change a box: a stored port or switch
        // the lists lack stays as it is.
        connect(com_[k], &QComboBox::activated, this, [this, i] { CBxVirtualComChange(i); });
        connect(type_[k], &QComboBox::activated, this, [this, i](int index) { rules_->SetType(i, index); });
        connect(switch_[k], &QComboBox::activated, this, [this, i](int index) {
            rules_->SetSwitch(
                i, index <= 0 ? std::string() : switches_.at(static_cast<std::size_t>(index - 1)).identity);
        });
    }
    connect(ui_->BtnOk, &QPushButton::clicked, this, [this] {
        if (!onOk_ || onOk_()) accept();
    });
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditBox::~TFrmEditBox() = default;

void TFrmEditBox::InitData(const tProgramSettings& s, tComPortList& comPorts, tBoxPortPaths paths) {
    FrmDiag().Add("FrmEditBox 01");
    paths_ = std::move(paths);
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int port = s.VirtualCom[k];
        if (s.VirtualComActive[k] && port >= 1 && port <= static_cast<int>(comPorts.Entries.size()))
            comPorts.Entries[static_cast<std::size_t>(port - 1)] = {"COM " + std::to_string(port), cpsBox};
    }
    std::vector<int> states;
    for (const auto& e : comPorts.Entries) states.push_back(e.State);
    rules_ = std::make_unique<tBoxPortRules>(BoxRowsOf(s), states);

    filling_ = true;
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        com_[k]->clear();
        com_[k]->addItem(QStringLiteral("-"), 0);
        for (std::size_t p = 0; p < comPorts.Entries.size(); ++p)
            com_[k]->addItem(QString::fromStdString(comPorts.Entries[p].Text), static_cast<int>(p + 1));
        SelectVirtualCom(i, s.VirtualCom[k]);
        shownPort_[k] = com_[k]->currentData().toInt();
        active_[k]->setChecked(s.VirtualComActive[k]);
        const int type = static_cast<int>(s.VirtualComBoxType[k]);
        type_[k]->setCurrentIndex(type < type_[k]->count() ? type : -1);
        SetSwitchSerNr(i, s.VirtualComSwitch[k]);
        ShowPortPath(i);
    }
    filling_ = false;
    adjustSize();
    FrmDiag().Add("FrmEditBox 15");
}

void TFrmEditBox::GetData(tProgramSettings& s) const {
    StoreBoxRows(rules_->Rows(), s);
}

void TFrmEditBox::SelectVirtualCom(int box, int port) {
    QComboBox& list = *com_.at(static_cast<std::size_t>(box));
    const bool listed = SlctCbxObject(list, port);
    // A stored port the list lacks shows "-" on a red list.
    list.setStyleSheet(listed || port == 0 ? QString() : QStringLiteral("QComboBox { background: red; }"));
}

void TFrmEditBox::SetSwitchSerNr(int box, const std::string& identity) {
    int index = 0;
    for (std::size_t j = 0; j < switches_.size(); ++j)
        if (!identity.empty() && switches_[j].identity == identity) index = static_cast<int>(j) + 1;
    switch_.at(static_cast<std::size_t>(box))->setCurrentIndex(index);
}

tBoxAsk TFrmEditBox::ask() const {
    const std::string taken = ui_->LblMsgComBelegt->text().toStdString();
    const std::string anyway = ui_->LblMsgTrotzdem->text().toStdString();
    return {[this, taken] { boxes_.ShowMsgDlg(taken); },
            [this, taken, anyway] {
                return boxes_.MsgBox(-1, "FrmEditBox", taken + "\n\r" + anyway, "",
                                     msgbox::kYesNo | msgbox::kIconQuestion) == msgbox::kIdYes;
            }};
}

void TFrmEditBox::CBxActiveClick(int box) {
    QCheckBox& check = *active_.at(static_cast<std::size_t>(box));
    const bool keep = rules_->ActiveClick(box, check.isChecked(), ask());
    if (keep != check.isChecked()) {
        filling_ = true;
        check.setChecked(keep);
        filling_ = false;
    }
}

void TFrmEditBox::CBxVirtualComChange(int box) {
    QComboBox& list = *com_.at(static_cast<std::size_t>(box));
    const int port = list.currentData().toInt();
    const int kept = rules_->PortChange(box, port, ask());
    list.setStyleSheet(QString());
    if (kept != port) SelectVirtualCom(box, kept);
    ShowPortPath(box);
}

void TFrmEditBox::ShowPortPath(int box) {
    const auto k = static_cast<std::size_t>(box);
    const int port = com_[k]->currentData().toInt();
    // A box left without its port (its number taken by the program of the
    // user's other session) has no path: the one there is the other
    // program's. A new number is made at OK, so its path is the box's.
    const bool made = paths_.made && paths_.made(box, port);
    const bool chosen = port != shownPort_[k];
    QString path;
    if (port > 0 && active_[k]->isChecked() && (made || chosen))
        path = QString::fromStdString(
            paths_.path ? paths_.path(port)
                        : (defaultVirtualPortFolder() / ("COM" + std::to_string(port))).string());
    path_[k]->setText(path);
    path_[k]->setToolTip(path);
}

namespace {

// A failed OK changes nothing until one succeeds: the boxes of before run
// again and nothing is stored, so Cancel leaves the station as it was and
// the next start does not meet a box it cannot set up. The rows show what
// was tried, as it was set up: a box refused for a port present in hardware
// is switched off. `rebuilt`: the try made the boxes anew (else the boxes
// running are those of before and stay).
void refuseBoxes(TFrmEditBox& form, tBoxDialogHost& host, const std::array<tBoxRow, kVirtualBoxCount>& before,
                 const tBoxPortPaths& portPaths, bool rebuilt) {
    tProgramSettings tried = host.Settings();
    StoreBoxRows(before, host.Settings());
    if (rebuilt) {
        host.DestroyBoxes(false);
        host.CreateBoxes();
    }
    // The port list marks the boxes that run, not the ones tried.
    tComPortList ports = host.ComPorts();
    form.InitData(tried, ports, portPaths);
}

}  // namespace

bool ShowEditBox(const tSettingsDialogEnv& env, tBoxDialogHost& host) {
    QtMessageBoxes qtBoxes(nullptr, nullptr);
    TFrmEditBox form(env.owner, host.Switches(),
                     env.boxes ? *env.boxes : static_cast<MessageBoxes&>(qtBoxes));
    TranslateSettingsForm(form, env.lang);
    const tBoxPortPaths portPaths{[&host](int com) { return host.PortPath(com); },
                                  [&host](int box, int com) { return host.PortMade(box, com); }};
    form.InitData(host.Settings(), host.ComPorts(), portPaths);
    form.SetOnOk([&form, &host, &portPaths] {
        const auto before = BoxRowsOf(host.Settings());
        form.GetData(host.Settings());
        // A box left without its port by an earlier try is tried again.
        const bool rebuild =
            tBoxPortRules::BoxesChanged(before, BoxRowsOf(host.Settings())) || !host.BoxesSetUp();
        if (rebuild) {
            host.DestroyBoxes(true);
            host.CreateBoxes();
        }
        // What lasts (the program INI, the COM numbers registered) is written
        // only once every box is set up, the settings first: a failed OK
        // leaves the boxes of before, the file and the COM database as they
        // were.
        if (!host.BoxesSetUp() || !host.SaveToIni()) {
            refuseBoxes(form, host, before, portPaths, rebuild);
            return false;
        }
        if (rebuild) host.RegisterBoxPorts();
        return true;
    });
    return ExecModal(form) == QDialog::Accepted;
}

namespace {

class DataModuleBoxDialogHost final : public tBoxDialogHost {
  public:
    explicit DataModuleBoxDialogHost(TD& d) : d_(d) {}
    tProgramSettings& Settings() override { return d_.Settings; }
    tComPortList& ComPorts() override { return d_.ComPorts; }
    std::vector<Switch> Switches() const override {
        std::vector<Switch> out;
        for (int i = 0; i < d_.LstDevices.Count(); ++i) {
            const tDevice& dev = d_.LstDevices.At(i);
            if (dev.DeviceDescr == nullptr || dev.DeviceDescr->Data.DeviceClass != dcSchalter) continue;
            const std::string id = DeviceSwitchId(dev);
            std::string text = dev.DeviceName;
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            // Unnamed: the cable's serial number, or the identity of a switch
            // on another link.
            if (text.empty())
                text = dev.InterfaceType_ == itFTD2USB && dev.Link != nullptr ? dev.Link->SerialNumber() : id;
            out.push_back({id, text});
        }
        return out;
    }
    bool SaveToIni() override { return d_.SaveToIni(); }
    void DestroyBoxes(bool doShowInfo) override { d_.DestroyBoxes(doShowInfo); }
    void CreateBoxes() override { d_.CreateBoxes(false); }
    void RegisterBoxPorts() override { d_.RegisterBoxPorts(); }
    bool BoxesSetUp() const override { return d_.BoxesSetUp(); }
    std::string PortPath(int com) const override { return d_.BoxPortPath(com); }
    bool PortMade(int box, int com) const override {
        const auto k = static_cast<std::size_t>(box);
        return box >= 0 && box < kVirtualBoxCount && d_.VirtualComCreated[k] &&
               d_.Settings.VirtualCom[k] == com;
    }

  private:
    TD& d_;
};

}  // namespace

bool ShowEditBox(const tSettingsDialogEnv& env, TD& d) {
    DataModuleBoxDialogHost host(d);
    return ShowEditBox(env, host);
}

}  // namespace quorix
