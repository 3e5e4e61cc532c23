#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>

namespace Ui {
class TFrmFunkConnect;
}

namespace quorix {

class tTranslator;

// The radio-connect hint: shown modally while the device settings dialog
// waits for a radio transmitter; the main window closes it when the awaited
// radio event of its device arrives.
class TFrmFunkConnect final : public QDialog {
    Q_OBJECT

  public:
    explicit TFrmFunkConnect(QWidget* owner);
    ~TFrmFunkConnect() override;

    // Closes the hint (as OK) when it waits for this device; other devices'
    // events leave it open.
    void CtrlClose(int deviceIdx);
    void InitData() {}
    void GetData() {}

    int DeviceIdx = -1;

    Ui::TFrmFunkConnect& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmFunkConnect> ui_;
};

// 0 while no hint is shown, else the mode of the shown hint (1 pairing,
// 2 waiting for a short press of the transmitter key, 3 for a long one).
int FunkConnectMode();
// The hint on screen, if any.
TFrmFunkConnect* ShownFunkConnect();

// Shows the hint modally for the device until its radio event or the
// operator's "Schliessen"; true when it was closed by the event (OK).
// An empty `mainText` keeps the designed text; `picture` is the device's
// interface or radio picture.
bool ShowFunkConnect(QWidget* owner, const tTranslator& translator, int deviceIdx, int mode,
                     const std::string& mainText, const std::string& additText, const QPixmap& picture = {});

}  // namespace quorix
