#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings/ProgramSettings.h"
#include "platform/serial/SerialDevicesPresent.h"
#include "ui/settings/SettingsDialogEnv.h"

class QComboBox;

namespace Ui {
class TFrmEditCom;
}

namespace quorix {

// Which of COM 1 and COM 2 are searched for RS-232 gauges, and which serial
// device each of the two numbers stands for (the COM port map, PORTS.INI).
// Its texts come from the language block "FrmEditConfig".
class TFrmEditCom final : public QDialog {
  public:
    explicit TFrmEditCom(QWidget* owner);
    ~TFrmEditCom() override;

    // What the device choices offer: the numbers' devices now and the
    // serial devices present. Given before InitData.
    void SetPorts(std::map<int, std::string> mapped, std::vector<tSerialDevicePresent> present);

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;
    // The device chosen for COM 1 and COM 2; empty: none.
    std::array<std::string, 2> ChosenDevices() const;
    // Run at OK before the dialog closes; false keeps the dialog open (the
    // choice could not be put in force and the operator has been told).
    void SetOnOk(std::function<bool()> onOk) { onOk_ = std::move(onOk); }

    Ui::TFrmEditCom& ui() { return *ui_; }

  private:
    QComboBox& deviceBox(int k) const;
    std::string chosen(int k) const;
    void checkChoices();

    std::unique_ptr<Ui::TFrmEditCom> ui_;
    std::map<int, std::string> mapped_;
    std::vector<tSerialDevicePresent> present_;
    std::function<bool()> onOk_;
};

// The menu item. OK also writes the two numbers' devices into the data
// folder's PORTS.INI and reads the COM port map again; the caller compares
// ShowCom and the map before and after and rebuilds the device list when
// either changed. A PORTS.INI that cannot be written is said (env.boxes)
// and the dialog stays open.
void ShowEditCom(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
