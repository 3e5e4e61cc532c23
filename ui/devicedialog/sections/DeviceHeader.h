#pragma once

// The header of the device settings dialog (its PnlDeviceDescription): the
// device's name and transmitter id, description and type with the type's
// picture, the connection picture that pairs and unpairs radio gauges, the
// radio channel, the ANT device number and ECO, the Bluetooth port; it sends
// the request time-out of FM2 and blue-DAT transmitters (the field is on the
// settings tab). The rules are in
// DeviceTypeLists and PairingFlows; this widget shows them.

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/PairingFlows.h"
#include "ui/devicedialog/sections/RadioHeaderValues.h"

namespace Ui {
class DeviceHeader;
}

namespace quorix {

class DeviceTypePictures;
class TD;
class tBThCom_Device;
class tDevice;
class tDeviceDescr;

class DeviceHeader final : public QWidget, public EditDeviceSection, private PairingHost {
    Q_OBJECT

  public:
    // `pictures`: the device list window's type names and pictures.
    DeviceHeader(TD& d, const DeviceTypePictures& pictures, QWidget* parent = nullptr);
    ~DeviceHeader() override;

    // EditDeviceSection
    void InitData(EditDeviceContext& ctx) override;
    void GetData(EditDeviceContext& ctx) override;
    void Closing(EditDeviceContext& ctx, bool accepted) override;

    // OK runs the request-timeout exchange before the dialog closes; the
    // dialog stays open for srNotOk. Returns when the exchange has ended
    // (every wait in it is bounded).
    tSendRequestResult SendRequestTimeout();
    // OK, after every part agreed to close: the device takes the description
    // chosen (its worker stopped, its port opened anew on the new line
    // settings). False, with the operator told, when the worker would not
    // stop: the device keeps its description.
    bool TakeChosenDescription();

    // What the main window forwards while the dialog is open.
    void MsgIdOccupied();
    void BlueDatCmdGotoConfig();
    void SetSendRequestResult(bool ok);
    void ShowDeviceName();
    void ShowConnectSerNr();
    void ShowRequestTimeout();
    // The connection picture of the device's row changed (the device list
    // window): taken over when its state number differs.
    void ImgIntfTypeAssign(const QPixmap& picture, int tag);
    int InterfaceTag() const { return rowTag_; }

    // The people the flows wait for. Default: message boxes, the
    // radio-connect window and an info window; tests put a person here.
    std::function<void(const std::string&)> Message;
    std::function<bool(int mode, const std::string& mainText, const std::string& additText)> FunkConnect;
    std::function<void(const std::string&)> Info;
    std::function<void()> InfoDone;

    Ui::DeviceHeader& ui() { return *ui_; }
    PairingFlows* Flows() { return flows_.get(); }
    const RadioHeaderValues& Values() const { return values_; }
    // Steps a running flow now (the widget's timer does it every 50 ms).
    void StepFlow();

  private:
    void fillBThComPorts(const tBThCom_Device& link);
    void takeBThComPort(tBThCom_Device& link);

    // PairingHost
    void ShowMessage(const std::string& text) override;
    bool ShowFunkConnect(int mode, const std::string& mainText, const std::string& additText) override;
    void InfoShow(const std::string& text) override;
    void InfoRelease() override;
    void TakeOverHeader() override;
    void HeaderChanged() override;
    void MarkTypeBox(bool red) override;
    void MarkNumberEdit(bool red) override;
    void FocusNumberEdit() override;
    void ParamsRefreshNeeded() override;

    std::string translate(const std::string& source) const;
    void fillDescriptions();
    void fillTypes();
    // The description the dialog shows: the one chosen, else the device's.
    const tDeviceDescr* ChosenDescription() const;
    // The catalogue's device id of the description the dialog shows (0: none).
    int descrDeviceId() const;
    void setDeviceType(const std::string& type);
    void onTypeChange();
    void onDescrChange();
    void bthComTypeAndDescr();
    void showTypePicture();
    void showConnection();
    void tellConnection();
    void followAntLink();
    // The enabled and visible states of the ANT controls (no texts).
    void showAntControls();
    // "~Verbinden" of an FM2 or blue-DAT gauge.
    void showRfConnect();
    void onInterfaceClick();
    bool isRadio() const;

    TD& d_;
    const DeviceTypePictures& pictures_;
    std::unique_ptr<Ui::DeviceHeader> ui_;
    EditDeviceContext* ctx_ = nullptr;
    tDevice* device_ = nullptr;
    RadioHeaderValues values_;
    std::unique_ptr<PairingFlows> flows_;
    QTimer flowTimer_;
    QTimer blinkTimer_;
    int rowTag_ = -1;
    int connectionState_ = -1;
    // The description the operator chose (catalogue index of the device's
    // interface); -1: the device's own. The device takes it in GetData.
    int chosenDescr_ = -1;
    // The request time-out text last read from or written to the field.
    std::string timeoutShown_;
    // The request time-out exchange of an OK is running.
    bool sendingTimeout_ = false;
    int antOpen_ = -1;
    bool filling_ = false;
};

}  // namespace quorix
