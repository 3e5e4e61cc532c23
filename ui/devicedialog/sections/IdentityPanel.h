#pragma once

// The identity panel of the device settings dialog (PnlId): the part number,
// serial number and firmware version the gauge reported; edits for gauges
// that cannot report them; in service mode the part that writes a new part
// and serial number into the gauge, from the part-number list and the
// counting serial number or from a scanned data-matrix code. The rules are
// in IdentityRules and IdentityWriter.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/IdentityWriter.h"

namespace Ui {
class IdentityPanel;
}

namespace quorix {

class TD;
class tDevice;

// The panel's colour while the write part is shown.
inline constexpr std::uint32_t kPnlIdServiceRgb = 0x42A0FF;
inline constexpr int kTimerQRMs = 200;
inline constexpr std::uint64_t kQRClearMs = 1000;

class IdentityPanel final : public QWidget, public EditDeviceSection {
    Q_OBJECT

  public:
    explicit IdentityPanel(TD& d, QWidget* parent = nullptr);
    ~IdentityPanel() override;

    // EditDeviceSection
    void InitData(EditDeviceContext& ctx) override;
    void GetData(EditDeviceContext& ctx) override;
    void DeviceTypeChanged(EditDeviceContext& ctx) override;
    void ConnectionChanged(EditDeviceContext& ctx) override;
    void RefreshId(EditDeviceContext& ctx, int device) override;
    void Closing(EditDeviceContext& ctx, bool accepted) override;

    // The people the panel asks. Default: message boxes and an info window;
    // tests put a person here. Confirm is asked before numbers are written.
    std::function<void(const std::string&)> Message;
    std::function<bool(const std::string&)> Confirm;
    std::function<void(const std::string&)> Info;
    std::function<void()> InfoDone;

    Ui::IdentityPanel& ui() { return *ui_; }
    IdentityWriter* Writer() { return writer_.get(); }
    // Steps a running write now (the panel's timer does it every 50 ms).
    void StepWrite();
    // The write button (BtnSetSerNrClick).
    void SetSerNr();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string translate(const std::string& source) const;
    void InitId();
    void LoadPartNumbers();
    void SpBQRClick();
    void TimerQRTimer();
    void Scanned();
    void UpdateVersionLabels();
    bool AntConnected() const;
    void WriteEnded();

    TD& d_;
    std::unique_ptr<Ui::IdentityPanel> ui_;
    EditDeviceContext* ctx_ = nullptr;
    tDevice* device_ = nullptr;
    std::unique_ptr<IdentityWriter> writer_;
    QTimer writeTimer_;
    QTimer timerQR_;
    bool savePartNumberIdx_ = false;
    int qrTimerCall_ = 0;
    std::uint64_t qrStartTick_ = 0;
    bool qrControl_ = false;
    std::string versionText_;
    QString spBQRCaption_;
};

}  // namespace quorix
