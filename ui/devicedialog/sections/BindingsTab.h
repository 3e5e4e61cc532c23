#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/BindingsModel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace Ui {
class BindingsTab;
}

namespace quorix {

class TD;

// The function-bindings tab (TShtEinstellungen) of the device settings
// dialog: the 13 function rows with their trigger, key and switch lists,
// the request timer and time-out, the request cycle, the max/min output
// and, for switches, the switch cycle. It shows tBindingsModel; the rules
// are there.
class BindingsTab final : public QWidget, public EditDeviceSection {
  public:
    explicit BindingsTab(TD& d, QWidget* parent = nullptr);
    ~BindingsTab() override;

    void InitData(EditDeviceContext& ctx) override;
    void GetData(EditDeviceContext& ctx) override;
    void DeviceTypeChanged(EditDeviceContext& ctx) override;
    void TargetChanged(EditDeviceContext& ctx) override;

    // What the header changes here (its description and type boxes are not
    // in this tab). A description with a request mode enables the request
    // type box; one without disables it and sets it to "~Keine" as if
    // chosen, so the request's timer and time-out rows follow.
    void SetRequestMode(bool hasRequestMode);
    // The description's class (of the description the header shows):
    // a gauge shows PnlMessgeraet, a switch PnlSchalter, no class neither.
    void ShowDeviceClass(EditDeviceContext& ctx, int deviceClass);
    // The request type box: the trigger it shows (a tAnforderFkt) and
    // whether that is "~Keine".
    int RequestTypeIndex() const;
    bool RequestTypeNone() const;
    // The request time-out field: read, it is first rewritten to the time it
    // stands for (at most 35 minutes, whole seconds), so what it shows is
    // what the header sends and OK stores; written, it is limited the same.
    std::string RequestTimeoutText();
    void SetRequestTimeoutText(const std::string& text);

    // One function row's controls.
    struct RowControls {
        QFrame* Panel = nullptr;
        QLabel* Title = nullptr;
        QComboBox* Type = nullptr;    // CBxBedien[row]
        QComboBox* Taste = nullptr;   // CBxBedienTaste[row]
        QComboBox* Switch = nullptr;  // CBxBedienSwitch[row]
        QLabel* KeinSchalter = nullptr;
    };
    const RowControls& Row(tBedien row) const { return rows_[static_cast<std::size_t>(row)]; }
    const tBindingsModel& Model() const { return model_; }

    QLineEdit* MEdAnforderTimer = nullptr;
    QLineEdit* MEdAnforderTimeout = nullptr;
    QFrame* PnlMessgeraet = nullptr;
    QFrame* PnlSchalter = nullptr;
    QFrame* PnlAnforderTimer = nullptr;
    QFrame* PnlAnforderTimeout = nullptr;
    QFrame* PnlAnforderCycle = nullptr;
    QFrame* PnlAnforderMaxMin = nullptr;
    QRadioButton* RBtAnforderCycleEvery = nullptr;
    QRadioButton* RBtAnforderCycleNumber = nullptr;
    std::array<QLineEdit*, 3> EdtAnforderCycleIdx{};
    QCheckBox* CBxAnforderMaxMin = nullptr;
    QLineEdit* EdtSchalterCycleCount = nullptr;
    QLineEdit* EdtSchalterCycleIdx = nullptr;
    QPushButton* BtnAnfTimerMinTimeHint = nullptr;
    QPushButton* BtnAnfToHint = nullptr;
    QPushButton* BtnAnfMaxMinHint = nullptr;
    QListWidget* LBxTxtAnforderTimeout = nullptr;
    QListWidget* LBxAnfTimerMinTimeHint = nullptr;
    QListWidget* LBxMaxMinHint = nullptr;

    // The hint texts as the "?" buttons show them (a line per list line).
    QString HintText(QListWidget& list) const;
    QString MinTimeHintText() const;

  private:
    tBindingsCaps capsShown(EditDeviceContext& ctx) const;
    void CheckBedienFunctions();
    void showRow(tBedien row);
    void showRequestExtras();
    void fillStartStopItems();
    void typeChanged(tBedien row, int index, bool byOperator);
    void keyChosen(tBedien row, int index);
    void switchChosen(tBedien row, int index);
    void MEdAnforderTimerExit();
    void MEdAnforderTimeoutChange();
    void evaluateTimerHint();
    bool eco() const;
    void tellBindings();
    void message(const std::string& source) const;
    std::string translated(const char* labelName, const std::string& source) const;

    std::unique_ptr<Ui::BindingsTab> ui_;
    TD& d_;
    EditDeviceContext* ctx_ = nullptr;
    tBindingsModel model_;
    std::array<RowControls, kBedienCount> rows_{};
    // Set while InitData fills the rows: lists do not drop down then.
    bool BedienInit = false;
    int schalterCycleCountMem_ = 0;
    QString presetTitle_;
    // The start/stop row's "~Button" while it is taken out of the list.
    QString CbxStartStopTmpItem;
};

}  // namespace quorix
