#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/mainwindow/MeasureEndNotice.h"
#include "ui/settings/FinishedDevices.h"

namespace Ui {
class TFrmHinweis;
}

namespace quorix {

class TMultiLang;

// The hint "Messung abgeschlossen:" with the devices that finished their
// measurement. One for the program's run; it collects marks until "Ok".
class TFrmHinweis final : public QDialog, public MeasureEndNotice {
  public:
    // The name of the device with that number now; nothing when there is none.
    using DeviceNameOf = std::function<std::optional<std::string>(int index)>;

    TFrmHinweis(QWidget* owner, TMultiLang* lang, DeviceNameOf nameOf);
    ~TFrmHinweis() override;

    void AddMsgDevice(int lstDeviceIdx) override;
    void DoShow() override;
    void BtnOkClick();

    const tFinishedDevices& Marks() const { return marks_; }
    Ui::TFrmHinweis& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmHinweis> ui_;
    TMultiLang* lang_;
    DeviceNameOf nameOf_;
    tFinishedDevices marks_;
};

}  // namespace quorix
