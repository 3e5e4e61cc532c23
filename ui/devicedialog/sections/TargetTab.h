#pragma once

// The value-target tab of the device settings dialog: where a gauge's values
// go (nothing, the spreadsheet, a text file, keystrokes, an emulated box)
// and the settings of that target. The dialog places it in its tab
// TShtZiel and drives it through EditDeviceSection; the rules it follows
// live in the Qt-free classes beside it.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/BoxChannels.h"
#include "ui/devicedialog/sections/KeybdCodes.h"
#include "ui/devicedialog/sections/TargetFileDialog.h"

class QLineEdit;
class QLabel;

namespace Ui {
class TargetTab;
}

namespace quorix {

class MessageBoxes;
class tDevice;

class TargetTab final : public QWidget, public EditDeviceSection {
  public:
    // `boxes` tells the operator about a key that cannot be typed; `files`
    // shows the three file dialogs. Both must outlive the tab.
    TargetTab(MessageBoxes& boxes, TargetFileChooser& files, QWidget* parent = nullptr);
    ~TargetTab() override;

    void InitData(EditDeviceContext& ctx) override;
    void GetData(EditDeviceContext& ctx) override;
    void DeviceTypeChanged(EditDeviceContext& ctx) override;
    void Closing(EditDeviceContext& ctx, bool accepted) override;
    // Start/stop by button took the keyboard target away or gave it back.
    void BindingsChanged(EditDeviceContext& ctx) override;

    // The function bindings and the keyboard target exclude each other
    // while the request type is the timer: the bindings take the keyboard
    // target away (false) and give it back (true); a selected keyboard
    // target then falls back to none.
    void SetKeybdTargetAllowed(bool allowed);
    // Called whenever the chosen target changes (also while the tab is
    // filled): true when it is the keyboard, so the bindings can take their
    // "~Button" start/stop choice away or give it back.
    std::function<void(bool keybdTarget)> KeybdTargetChosen;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Target choice.
    void CBxZielApplChange();
    int zielAppl() const;

    // Spreadsheet target.
    bool colMode() const;
    bool colInNum() const;
    void SetXlsCycleTexts();
    void SetXlsCycle(int cycle);
    void GetXlsCycle(int cycle);
    void CtrlZusatzDaten();
    void TabCtrlXlsCycleChange(int tab);
    void CBxXlsZielSuccessChange();
    void setCycleTabs(int count);
    void RBtXlsColRowClick();
    void EdtXlsNumExit(QLineEdit& edit);
    void updatePositionLimits();
    void BtnXlsZielVorlageClick();
    void BtnXlsZielFileClick();
    void BtnTxtZielFileClick();
    void Blink();

    // Keyboard target.
    void ShowKeybdCode(QLineEdit& edit, int code);
    void showKeybdCodes();
    bool EdtKeybdKeyPress(QLineEdit& edit, QKeyEvent& key);
    void CBxKeybdAscIIChange(int index);
    void BtnKeybdResetClick();
    void FillCbxMwKeybdOrderNumber();
    void CbxMwKeybdOrderSelect();
    void CBxMwKeybdInOrderClick();
    void GetMwKeybdOrder(tDevice& device);
    void setOrderTexts(std::vector<std::string> texts);

    // Box target.
    void FillCbxBoxCom();
    void CBxBoxComChange();
    void PnlBoxChnlDraw();

    std::unique_ptr<Ui::TargetTab> ui_;
    MessageBoxes& boxes_;
    TargetFileChooser& files_;
    EditDeviceContext* ctx_ = nullptr;

    std::array<QLineEdit*, 9> keybdEdits_{};
    std::array<QLabel*, kBoxChannelCount> PnlBoxChnl{};
    std::array<QLineEdit*, 6> positionEdits_{};
    QLineEdit* EdtKeybd = nullptr;  // the code field entered last
    KeybdEndCodes KeybdEnd{};
    bool MwKeybdInOrderSelected = false;
    int VisXlsCycle = 0;
    bool fillingCycle_ = false;
    QString CbxZielApplTmpItem;
    std::optional<BoxChannels> boxChannels_;
    TargetFileDialog DlgOpenXlsVorlage;
    TargetFileDialog DlgSaveXlsFile;
    TargetFileDialog DlgSaveTxtFile;

    // What the tab changes outside the device, kept to be put back when the
    // dialog is cancelled (the dialog restores the device itself).
    struct OrderSnapshot {
        std::uint64_t InstanceId;
        bool InOrder;
        int Number;
    };
    std::vector<OrderSnapshot> othersOrder_;
    std::array<std::string, 3> folders_;
    int excelExtIdx_ = 1;

    class QTimer* blink_ = nullptr;
};

}  // namespace quorix
