#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui/runtime/ModalWait.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "engine/devicelinks/BThComDevice.h"
#include "foundation/DiagLog.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/ComPortMapFile.h"
#include "links/steute/SteuteDevice.h"
#include "ui/devicedialog/SectionInfoWindow.h"
#include "ui/devicedialog/sections/DeviceTypeLists.h"
#include "ui/devicedialog/sections/IdentityRules.h"
#include "ui/devicelist/DeviceRowView.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui/devicelist/RowPictures.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/widgets/ControlEnabling.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_DeviceHeader.h"

namespace quorix {
namespace {

constexpr int kFlowStepMs = 50;
constexpr int kBlinkMs = 660;

// The connection pictures; only their roles are fixed.
enum class RfPicture { On, Blink, Up, UpInactiv, Wired };

QPixmap RfPixmap(RfPicture role) {
    QPixmap pm(48, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c;
    switch (role) {
        case RfPicture::On:
            c = QColor(0, 160, 0);
            break;
        case RfPicture::Blink:
            c = QColor(230, 150, 0);
            break;
        case RfPicture::Up:
            c = QColor(90, 90, 90);
            break;
        case RfPicture::UpInactiv:
            c = QColor(190, 190, 190);
            break;
        case RfPicture::Wired:
            c = QColor(40, 80, 160);
            break;
    }
    p.setPen(QPen(c, 3));
    if (role == RfPicture::Wired) {
        p.drawLine(4, 16, 44, 16);
    } else {
        p.drawLine(24, 30, 24, 12);
        p.drawArc(14, 4, 20, 16, 30 * 16, 120 * 16);
        p.drawArc(6, 0, 36, 24, 30 * 16, 120 * 16);
    }
    return pm;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void MarkRed(QWidget* w, bool red) {
    w->setStyleSheet(red ? QStringLiteral("background-color: red;") : QString());
}

}  // namespace

DeviceHeader::DeviceHeader(TD& d, const DeviceTypePictures& pictures, QWidget* parent)
    : QWidget(parent), d_(d), pictures_(pictures), ui_(std::make_unique<Ui::DeviceHeader>()) {
    ui_->setupUi(this);
    // The form carries the dialog's name so that its texts are those of the
    // dialog's language block; the widget itself has its own.
    setObjectName(QStringLiteral("DeviceHeader"));
    Message = [this](const std::string& text) { ShowMsgDlg(this, text); };
    FunkConnect = [this](int mode, const std::string& mainText, const std::string& additText) {
        const int idx = device_ != nullptr ? device_->LstDeviceIndex : -1;
        const QIcon icon = ui_->ImgInterfaceType->icon();
        return quorix::ShowFunkConnect(this, d_.Translator(), idx, mode, mainText, additText,
                                       icon.pixmap(48, 32));
    };
    UseInfoWindow(*this, Info, InfoDone);
    flowTimer_.setInterval(kFlowStepMs);
    connect(&flowTimer_, &QTimer::timeout, this, &DeviceHeader::StepFlow);
    blinkTimer_.setInterval(kBlinkMs);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        if (!flows_) return;
        flows_->Blink();
        ui_->LblNewDeviceNo->setVisible(values_.NewDeviceNoLabelVisible);
    });
    connect(ui_->CBxDeviceType, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) onTypeChange();
    });
    connect(ui_->CBxDeviceDescription, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) onDescrChange();
    });
    connect(ui_->ImgInterfaceType, &QToolButton::clicked, this, &DeviceHeader::onInterfaceClick);
    connect(ui_->BtnNewDeviceNo, &QPushButton::clicked, this, [this] {
        if (!flows_) return;
        flows_->NewDeviceNo();
        showAntControls();
    });
}

DeviceHeader::~DeviceHeader() = default;

std::string DeviceHeader::translate(const std::string& source) const {
    return d_.Translator().Translate(source, "FrmEditDevice");
}

bool DeviceHeader::isRadio() const {
    return device_ != nullptr && (device_->AntDevice_ != nullptr || device_->FM2Device != nullptr ||
                                  device_->BlueDatDevice != nullptr);
}

void DeviceHeader::InitData(EditDeviceContext& ctx) {
    ctx_ = &ctx;
    device_ = ctx.Device;
    tDevice& dev = *device_;
    PairingHost& host = *this;
    flows_ = std::make_unique<PairingFlows>(d_, dev, host, values_, ctx.Cancel);
    flows_->AntTypes = pictures_.AntDeviceTypes();
    filling_ = true;

    ui_->EdtdeviceName->setText(Q(dev.DeviceName));
    const bool ant = dev.AntDevice_ != nullptr;
    const bool fm2 = dev.FM2Device != nullptr;
    const bool blueDat = dev.BlueDatDevice != nullptr;
    const bool bth = dev.BThComDevice != nullptr;
    const bool isSwitch = dev.DeviceDescr != nullptr && dev.DeviceDescr->Data.DeviceClass == dcSchalter;
    chosenDescr_ = -1;
    ctx.ChosenDescription = [this] { return ChosenDescription(); };

    // The connection: the port the device hangs on, as its row names it.
    ui_->LblDevice->setText(
        Q(dev.InterfaceType_ == itBThCom ? "BTh-COM" + std::to_string(dev.LinkIndex() + 1) : dev.PortName()));
    // Description: chosen by the operator only for RS-232 cables; an FTDI
    // cable names its own, which is shown.
    const bool rs232 = dev.InterfaceType_ == itRS232;
    const bool ftdi = dev.InterfaceType_ == itFTD2USB;
    ui_->CBxDeviceDescription->setVisible(rs232);
    ui_->LblDescriptionTitle->setVisible(rs232 || ftdi);
    ui_->LblDeviceDescription->setVisible(ftdi);
    ui_->LblDeviceDescription->setText(
        Q(ftdi && dev.DeviceDescr != nullptr ? dev.DeviceDescr->Data.Bezeichnung : std::string()));
    if (rs232) fillDescriptions();

    ui_->CBxDeviceType->setVisible(!isSwitch);
    ui_->LblDeviceTypeSchalter->setVisible(isSwitch);
    ui_->LblDeviceTypeSchalter->setText(Q(dev.DeviceType.Get()));
    // The dialog starts from the type the device's row shows: a gauge whose
    // description has a single picture is of that type even before it was
    // stored. The device takes it at once, as it takes every choice in the
    // type box; Cancel puts the stored type back.
    const std::string shown =
        ShownDeviceType(dev, pictures_.OnePictureType(dev.InterfaceType_, descrDeviceId()));
    if (!isSwitch && shown != dev.DeviceType.Get()) TakeDeviceType(dev, shown, pictures_.AntDeviceTypes());
    fillTypes();
    const int idx = DeviceTypeIndex(
        [&] {
            std::vector<std::string> items;
            for (int i = 0; i < ui_->CBxDeviceType->count(); ++i)
                items.push_back(ui_->CBxDeviceType->itemText(i).toStdString());
            return items;
        }(),
        dev.DeviceType.Get());
    ui_->CBxDeviceType->setCurrentIndex(idx);
    showTypePicture();

    // Radio channel, device number, ECO.
    ui_->PnlRfFreqChannelIdx->setVisible(ant || fm2 || blueDat);
    ui_->CbxRfFreqChannelIdx->clear();
    const int channels = ant ? 3 : kRadioChannelCount;
    for (int i = 1; i <= channels; ++i) ui_->CbxRfFreqChannelIdx->addItem(Q(PaddedNumber(i, 2)));
    const int channel = ant   ? dev.ANT_FreqChannelIdx
                        : fm2 ? dev.FM2_FreqChannelIdx
                              : dev.BlueDat_FreqChannelIdx;
    ui_->CbxRfFreqChannelIdx->setCurrentIndex(channel);
    const bool global = ant && d_.Settings.ANT_GlobSlct;
    ui_->CbxRfFreqChannelIdx->setVisible(!global);
    ui_->PnlRfFreqGlobal->setVisible(global);
    ui_->LblRFFreqIdx->setText(Q(PaddedNumber(d_.Settings.ANT_GlobFreqChannelIdx + 1, 2)));
    ui_->PnlAntGerNr->setVisible(ant);
    ui_->PnlECO->setVisible(ant);
    ui_->LblMessplatz->setText(Q(PaddedNumber(d_.Messplatz(), 2)));
    ui_->NEdDeviceNo->setValue(dev.ANT_DeviceNo_);
    ui_->CBxECO->setChecked(dev.ANT_ECO);
    ui_->PnlBThComPort->setVisible(bth);
    if (bth) fillBThComPorts(*dev.BThComDevice);
    ShowConnectSerNr();
    filling_ = false;

    TakeOverHeader();
    if (ant) {
        flows_->AntHandleConnection();
        values_.NewDeviceNoLabelVisible = false;
        if (d_.Flags.EverPairing) blinkTimer_.start();
    }
    HeaderChanged();
    showConnection();
}

// The serial devices present, each with the COM number it stands for (the
// entry's second role; 0: none yet); the empty first entry leaves the link
// without a port. A stored number whose device is not there now stays
// selectable.
void DeviceHeader::fillBThComPorts(const tBThCom_Device& link) {
    constexpr int kComRole = Qt::UserRole + 1;
    QComboBox& box = *ui_->CBxBThComPort;
    box.clear();
    box.addItem(QString());
    const ComPortMap& map = ComPortMap::global();
    int selected = 0;
    const auto add = [&](const std::string& path, int com) {
        box.addItem(Q(com > 0 ? "COM" + std::to_string(com) + "  " + path : path));
        box.setItemData(box.count() - 1, Q(path), Qt::UserRole);
        box.setItemData(box.count() - 1, com, kComRole);
        if (com > 0 && com == link.StoredPort) selected = box.count() - 1;
    };
    for (const tSerialDevicePresent& dev : d_.SerialDevicesPresentNow())
        add(dev.Path, map.comOf(dev.Path).value_or(0));
    if (selected == 0 && link.StoredPort > 0) add(map.pathOf(link.StoredPort).value_or(""), link.StoredPort);
    box.setCurrentIndex(selected);
}

// OK: the link's port is the chosen device's COM number; a device without
// one gets a free number in PORTS.INI first. When it cannot get one the
// operator is told and the link keeps the port it had: a modem without a
// port would only fail later without a word.
void DeviceHeader::takeBThComPort(tBThCom_Device& link) {
    constexpr int kComRole = Qt::UserRole + 1;
    const QComboBox& box = *ui_->CBxBThComPort;
    int com = box.currentData(kComRole).toInt();
    const std::string path = box.currentData(Qt::UserRole).toString().toStdString();
    if (com == 0 && !path.empty()) {
        ComPortMapRefusal why;
        const std::optional<int> given = ComNumberForDevice(d_.DataFolder(), path, 3, &why);
        if (!given) {
            const std::string file = PortsIniPath(d_.DataFolder());
            FrmDiag().AddLog("File not written: " + file + ": " + why.text);
            if (Message) Message(d_.SaveFailureText(file, why));
            return;
        }
        com = *given;
    }
    link.StoredPort = com;
    // The port opens from the next open of the device on (0: none).
    if (link.Comm) link.Comm->SetPort(static_cast<std::uint16_t>(com));
}

bool DeviceHeader::TakeChosenDescription() {
    if (device_ == nullptr) return true;
    if (chosenDescr_ < 0 || chosenDescr_ == device_->LstDeviceDescrIndex ||
        d_.Catalogue().At(device_->InterfaceType_, chosenDescr_) == nullptr)
        return true;
    if (d_.ChangeDescription(device_->LstDeviceIndex, chosenDescr_)) return true;
    // Language block: FrmEditDevice
    ShowMessage("~Gerätebeschreibung nicht übernommen: das Gerät ist beschäftigt. Bitte erneut OK wählen.");
    return false;
}

void DeviceHeader::GetData(EditDeviceContext& ctx) {
    if (device_ == nullptr) return;
    TakeOverHeader();
    device_->DeviceName = values_.DeviceName;
    // The rest reaches the port, the link, PORTS.INI or the radio: only OK
    // makes it (the description itself was taken just before OK closed).
    if (!ctx.Committing) return;
    if (!TakeChosenDescription()) FrmDiag().AddLog("EditDevice: description not taken");
    if (device_->BThComDevice != nullptr) takeBThComPort(*device_->BThComDevice);
    if (device_->AntDevice_ != nullptr) {
        // A changed number is checked against the gauges paired at this
        // station; a refused one leaves the stored number.
        if (values_.DeviceNo != device_->ANT_DeviceNo_ || values_.Eco != device_->ANT_ECO ||
            values_.ChannelIdx != device_->ANT_FreqChannelIdx) {
            values_.Closing = true;
            flows_->AntGetData();
            values_.Closing = false;
        }
    } else if (device_->FM2Device != nullptr) {
        flows_->FM2GetData();
    } else if (device_->BlueDatDevice != nullptr) {
        flows_->BlueDatGetData();
    }
}

void DeviceHeader::Closing(EditDeviceContext& /*ctx*/, bool /*accepted*/) {
    flowTimer_.stop();
    blinkTimer_.stop();
    if (flows_) flows_->EndPairing();
    InfoRelease();
}

// ---- Description and type ------------------------------------------------

void DeviceHeader::fillDescriptions() {
    ui_->CBxDeviceDescription->clear();
    const auto list = d_.Catalogue().List(device_->InterfaceType_);
    for (const tDeviceDescr& descr : list) ui_->CBxDeviceDescription->addItem(Q(descr.Data.Bezeichnung));
    ui_->CBxDeviceDescription->setCurrentIndex(device_->LstDeviceDescrIndex);
}

void DeviceHeader::fillTypes() {
    tDevice& dev = *device_;
    DeviceTypeFilter f;
    f.DeviceType = dev.DeviceType.Get();
    f.ReadedDeviceType = dev.ReadedDeviceType;
    f.Ant = dev.AntDevice_ != nullptr;
    f.Service = d_.Service();
    std::vector<std::string> items;
    if (dev.BThComDevice != nullptr) {
        std::vector<std::string> names;
        for (const auto& [name, id] : pictures_.BThComDeviceTypes()) names.push_back(name);
        items = DeviceTypesBThCom(names, f);
    } else {
        const int deviceId = f.Ant ? 1 : descrDeviceId();
        items = DeviceTypesOfDescription(pictures_.LstDeviceTypes(),
                                         pictures_.LstDeviceTypePics(dev.InterfaceType_, deviceId), f);
    }
    const bool was = filling_;
    filling_ = true;
    ui_->CBxDeviceType->clear();
    for (const std::string& item : items) ui_->CBxDeviceType->addItem(Q(item));
    filling_ = was;
}

int DeviceHeader::descrDeviceId() const {
    const tDeviceDescr* descr = ChosenDescription();
    return descr != nullptr ? descr->Data.DeviceId : 0;
}

void DeviceHeader::setDeviceType(const std::string& type) {
    std::vector<std::string> items;
    for (int i = 0; i < ui_->CBxDeviceType->count(); ++i)
        items.push_back(ui_->CBxDeviceType->itemText(i).toStdString());
    const bool was = filling_;
    filling_ = true;
    ui_->CBxDeviceType->setCurrentIndex(DeviceTypeIndex(items, type));
    filling_ = was;
    onTypeChange();
}

void DeviceHeader::showTypePicture() {
    const std::string type = ui_->CBxDeviceType->currentText().toStdString();
    const QImage& img =
        pictures_.Big(pictures_.DeviceTypeListIdx(type.empty() ? device_->DeviceType.Get() : type));
    ui_->ImgDeviceType->setPixmap(QPixmap::fromImage(img));
}

void DeviceHeader::onTypeChange() {
    if (device_ == nullptr || ui_->CBxDeviceType->currentIndex() < 0) return;
    showTypePicture();
    TakeDeviceType(*device_, ui_->CBxDeviceType->currentText().toStdString(), pictures_.AntDeviceTypes());
    if (device_->BThComDevice != nullptr) bthComTypeAndDescr();
    if (ctx_ != nullptr && ctx_->TypeChanged) ctx_->TypeChanged();
}

void DeviceHeader::bthComTypeAndDescr() {
    tDevice& dev = *device_;
    dev.TypeID = 0;
    const std::string type = dev.DeviceType.Get();
    for (const auto& [name, id] : pictures_.BThComDeviceTypes())
        if (name == type) {
            dev.TypeID = static_cast<std::uint8_t>(id);
            break;
        }
    const auto list = d_.Catalogue().List(itBThCom);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Data.DeviceId != dev.TypeID || dev.TypeID == 0) continue;
        chosenDescr_ = static_cast<int>(i);
        if (ctx_ != nullptr && ctx_->DeviceClassChanged) ctx_->DeviceClassChanged(list[i].Data.DeviceClass);
        if (list[i].Data.DeviceClass == dcMessgeraet && ctx_ != nullptr && ctx_->RequestModeChanged)
            ctx_->RequestModeChanged(list[i].Data.AnforderMode != afNone);
        return;
    }
}

const tDeviceDescr* DeviceHeader::ChosenDescription() const {
    if (device_ == nullptr) return nullptr;
    if (chosenDescr_ >= 0) return d_.Catalogue().At(device_->InterfaceType_, chosenDescr_);
    return device_->DeviceDescr;
}

void DeviceHeader::onDescrChange() {
    if (device_ == nullptr) return;
    const int idx = ui_->CBxDeviceDescription->currentIndex();
    const tDeviceDescr* descr = d_.Catalogue().At(device_->InterfaceType_, idx);
    if (descr == nullptr) return;
    const std::string previous = device_->DeviceType.Get();
    // The dialog keeps the choice; the device takes it in GetData. Its
    // worker reads the description and speaks its protocol on a port opened
    // with the description's line settings.
    chosenDescr_ = idx;
    const tDeviceClass cls = descr->Data.DeviceClass;
    if (ctx_ != nullptr && ctx_->DeviceClassChanged) ctx_->DeviceClassChanged(cls);
    if (cls == dcSchalter) return;
    // The types of the new description; a type it does not list falls back
    // to its first.
    fillTypes();
    setDeviceType(previous);
    if (cls == dcMessgeraet && ctx_ != nullptr && ctx_->RequestModeChanged)
        ctx_->RequestModeChanged(descr->Data.AnforderMode != afNone);
}

// ---- Radio ---------------------------------------------------------------

void DeviceHeader::onInterfaceClick() {
    if (!flows_ || !isRadio()) return;
    TakeOverHeader();
    if (flows_->Click()) flowTimer_.start();
}

void DeviceHeader::StepFlow() {
    if (!flows_) return;
    if (!flows_->Step()) flowTimer_.stop();
    showConnection();
}

void DeviceHeader::showConnection() {
    if (device_ == nullptr) return;
    tDevice& dev = *device_;
    RfPicture role = RfPicture::Wired;
    int tag = 0;
    if (tAntDevice* ant = dev.AntDevice_) {
        if (dev.IsOpen.load()) {
            role = ant->IsConnected.load() ? RfPicture::On : RfPicture::Blink;
            tag = 1;
        } else {
            role = ant->AntUsbStick() != nullptr ? RfPicture::Up : RfPicture::UpInactiv;
        }
    } else if (isRadio()) {
        const bool paired =
            dev.FM2Device != nullptr ? !dev.FM2Device->Id.empty() : !dev.BlueDatDevice->Id.empty();
        role = dev.IsOpen.load() && paired ? RfPicture::On : RfPicture::Up;
        tag = dev.IsOpen.load() ? 1 : 0;
    }
    // A cable shows its kind, the same picture as in the device's row.
    const IntfPicture cable = CablePicture(dev.InterfaceType_);
    const bool cablePicture = role == RfPicture::Wired && cable != IntfPicture::None;
    ui_->ImgInterfaceType->setIcon(QIcon(cablePicture ? IntfPixmap(cable) : RfPixmap(role)));
    followAntLink();
    rowTag_ = tag;
    tellConnection();
}

void DeviceHeader::ImgIntfTypeAssign(const QPixmap& picture, int tag) {
    if (tag == rowTag_) return;
    rowTag_ = tag;
    if (!picture.isNull()) {
        ui_->ImgInterfaceType->setIcon(QIcon(picture));
        // The radio-connect window shows the device's picture too.
        if (TFrmFunkConnect* hint = ShownFunkConnect())
            if (auto* img = hint->findChild<QLabel*>(QStringLiteral("ImgInterfaceType")))
                img->setPixmap(picture);
    }
    followAntLink();
    tellConnection();
}

void DeviceHeader::followAntLink() {
    // The ANT controls follow the link when it opens or closes; between
    // those the operator's choices (such as "~neu zuweisen") stay, and the
    // texts the operator may be editing are never touched here.
    if (device_ == nullptr || device_->AntDevice_ == nullptr) return;
    const int open = device_->IsOpen.load() ? 1 : 0;
    if (open == antOpen_) return;
    antOpen_ = open;
    flows_->AntHandleConnection();
    showAntControls();
}

void DeviceHeader::tellConnection() {
    // The parameter pages and the identity panel follow the connection; they
    // are told once per real change, so a repeated picture starts no second
    // reading of the parameters.
    if (device_ == nullptr) return;
    const int state = (device_->IsOpen.load() ? 2 : 0) +
                      (device_->AntDevice_ != nullptr && device_->AntDevice_->IsConnected.load() ? 1 : 0);
    if (state == connectionState_) return;
    const bool first = connectionState_ < 0;
    connectionState_ = state;
    if (!first && ctx_ != nullptr && ctx_->ConnectionChanged) ctx_->ConnectionChanged();
}

tSendRequestResult DeviceHeader::SendRequestTimeout() {
    if (!flows_) return srOk;
    // A second OK (or Enter) while the exchange of the first runs is no
    // confirmation: the first one decides when the exchange has ended.
    if (sendingTimeout_) return srNotOk;
    TakeOverHeader();
    if (!flows_->StartSendRequestTimeout()) return flows_->Result();
    sendingTimeout_ = true;
    // OK waits here for the exchange; the window stays responsive and every
    // wait of the exchange is bounded.
    while (flows_->Step()) PauseFor(kFlowStepMs);
    sendingTimeout_ = false;
    HeaderChanged();
    return flows_->Result();
}

void DeviceHeader::MsgIdOccupied() {
    if (flows_) flows_->MsgIdOccupied();
}

void DeviceHeader::BlueDatCmdGotoConfig() {
    if (flows_) flows_->BlueDatCmdGotoConfig();
}

void DeviceHeader::SetSendRequestResult(bool ok) {
    if (flows_) flows_->SetSendRequestResult(ok);
}

void DeviceHeader::ShowDeviceName() {
    if (device_ != nullptr) ui_->EdtdeviceName->setText(Q(device_->DeviceName));
}

void DeviceHeader::ShowConnectSerNr() {
    if (device_ == nullptr) return;
    // The connection's own number: a radio transmitter's id, an FTDI
    // cable's serial number, a steute switch's address; an ANT gauge keeps
    // what the label shows, other links have none.
    if (device_->AntDevice_ != nullptr) return;
    std::string id;
    bool shown = true;
    if (device_->FM2Device != nullptr) {
        id = device_->FM2Device->Id;
        if (id.empty()) id = "UNKNOWN";
    } else if (device_->BlueDatDevice != nullptr) {
        id = device_->BlueDatDevice->Id;
        if (id.empty()) id = "UNKNOWN";
    } else if (device_->FTDevice_ != nullptr) {
        id = device_->FTDevice_->SerialNumber();
    } else if (device_->SteuteDevice != nullptr) {
        id = std::to_string(device_->SteuteDevice->Adr);
    } else {
        shown = false;
    }
    ui_->LblConnectSerNr->setVisible(shown);
    ui_->LblConnectSerNr->setText(Q(id));
    showRfConnect();
}

void DeviceHeader::showRfConnect() {
    if (device_ == nullptr) return;
    // FM2 and blue-DAT: "~Verbinden" while no transmitter is paired.
    const tFM2Device* fm2 = device_->FM2Device;
    const tBlueDatDevice* blueDat = device_->BlueDatDevice;
    if (fm2 != nullptr) ui_->LblRfConnect->setVisible(fm2->Id.empty());
    if (blueDat != nullptr) ui_->LblRfConnect->setVisible(blueDat->Id.empty());
}

void DeviceHeader::ShowRequestTimeout() {
    if (device_ == nullptr) return;
    const auto seconds = static_cast<std::uint32_t>(std::max(0, static_cast<int>(device_->RequestTimeout)));
    values_.TimeoutText = d_.TicksToTimeString(seconds * 1000);
    timeoutShown_ = values_.TimeoutText;
    if (ctx_ != nullptr && ctx_->SetRequestTimeoutText) ctx_->SetRequestTimeoutText(values_.TimeoutText);
}

// ---- PairingHost ---------------------------------------------------------

void DeviceHeader::ShowMessage(const std::string& text) {
    if (Message) Message(translate(text));
}

bool DeviceHeader::ShowFunkConnect(int mode, const std::string& mainText, const std::string& additText) {
    HeaderChanged();
    showConnection();
    // The pairing flows hand over source texts (the dialog's captions); the
    // hint shows them in the operator's language.
    return FunkConnect ? FunkConnect(mode, translate(mainText), translate(additText)) : false;
}

void DeviceHeader::InfoShow(const std::string& text) {
    if (Info) Info(translate(text));
}

void DeviceHeader::InfoRelease() {
    if (InfoDone) InfoDone();
}

void DeviceHeader::TakeOverHeader() {
    values_.ChannelIdx = ui_->CbxRfFreqChannelIdx->currentIndex();
    values_.DeviceNo = ui_->NEdDeviceNo->value();
    values_.Eco = ui_->CBxECO->isChecked();
    values_.DeviceType = ui_->CBxDeviceType->currentText().toStdString();
    if (values_.DeviceType.empty() && device_ != nullptr) values_.DeviceType = device_->DeviceType.Get();
    values_.DeviceName = ui_->EdtdeviceName->text().toStdString();
    // The field lives on the settings tab; without one (the header alone)
    // the device's own time-out stands.
    if (ctx_ != nullptr && ctx_->RequestTimeoutText)
        values_.TimeoutText = ctx_->RequestTimeoutText();
    else if (device_ != nullptr)
        values_.TimeoutText = d_.TicksToTimeString(
            static_cast<std::uint32_t>(std::max(0, static_cast<int>(device_->RequestTimeout))) * 1000);
    timeoutShown_ = values_.TimeoutText;
    values_.RequestNone = ctx_ != nullptr && ctx_->RequestTypeNone ? ctx_->RequestTypeNone() : true;
    values_.RequestTypeIndex = ctx_ != nullptr && ctx_->RequestTypeIndex ? ctx_->RequestTypeIndex() : 0;
    values_.ConnectSerNr = ui_->LblConnectSerNr->text().toStdString();
}

void DeviceHeader::HeaderChanged() {
    const bool was = filling_;
    filling_ = true;
    ui_->NEdDeviceNo->setValue(values_.DeviceNo);
    ui_->EdtdeviceName->setText(Q(values_.DeviceName));
    // Only a time-out a flow changed goes back into the field: one the
    // operator is typing stays as it is.
    if (values_.TimeoutText != timeoutShown_ && ctx_ != nullptr && ctx_->SetRequestTimeoutText) {
        timeoutShown_ = values_.TimeoutText;
        ctx_->SetRequestTimeoutText(values_.TimeoutText);
    }
    ui_->LblConnectSerNr->setText(Q(values_.ConnectSerNr));
    filling_ = was;
    showAntControls();
    showRfConnect();
}

void DeviceHeader::showAntControls() {
    if (device_ == nullptr || device_->AntDevice_ == nullptr) return;
    ui_->CBxDeviceType->setEnabled(values_.TypeEnabled);
    ui_->CbxRfFreqChannelIdx->setEnabled(values_.ChannelEnabled);
    // The number of a gauge paired here is locked and shows so in grey.
    EnableEditCtrl(*ui_->NEdDeviceNo, values_.NumberEnabled, false);
    ui_->CBxECO->setEnabled(values_.EcoEnabled);
    ui_->BtnNewDeviceNo->setVisible(values_.NewDeviceNoVisible);
    ui_->LblNewDeviceNo->setVisible(values_.NewDeviceNoLabelVisible);
    ui_->LblRfConnect->setVisible(values_.RfConnectVisible);
}

void DeviceHeader::MarkTypeBox(bool red) {
    MarkRed(ui_->CBxDeviceType, red);
}
void DeviceHeader::MarkNumberEdit(bool red) {
    MarkRed(ui_->NEdDeviceNo, red);
}
void DeviceHeader::FocusNumberEdit() {
    ui_->NEdDeviceNo->setFocus();
}

void DeviceHeader::ParamsRefreshNeeded() {
    if (ctx_ != nullptr && ctx_->ParamsRefreshNeeded) ctx_->ParamsRefreshNeeded();
}

}  // namespace quorix
