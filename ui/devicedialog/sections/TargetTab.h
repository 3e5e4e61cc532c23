#pragma once

// The value-target tab of the device settings dialog: where a gauge's values
// go (nothing, the spreadsheet, a text file, keystrokes, an emulated box)
// and the settings of that target. The dialog places it in its tab
// TShtZiel and drives it through EditDeviceSection. The tab holds the form
// and the choice of target; each target's settings are a part beside it
// (SpreadsheetFiles, SpreadsheetCycles, TextFileTarget, KeybdTarget,
// BoxTarget), and TargetTabUndo keeps what Cancel puts back. The rules they
// follow live in the Qt-free classes beside them.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/BoxTarget.h"
#include "ui/devicedialog/sections/KeybdTarget.h"
#include "ui/devicedialog/sections/SpreadsheetCycles.h"
#include "ui/devicedialog/sections/SpreadsheetFiles.h"
#include "ui/devicedialog/sections/TargetTabUndo.h"
#include "ui/devicedialog/sections/TextFileTarget.h"

namespace Ui {
class TargetTab;
}

namespace quorix {

class MessageBoxes;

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
    void CBxZielApplChange();
    int zielAppl() const;

    // The form first: the parts work on it.
    std::unique_ptr<Ui::TargetTab> ui_;
    EditDeviceContext* ctx_ = nullptr;
    QString CbxZielApplTmpItem;
    SpreadsheetFiles spreadsheetFiles_;
    SpreadsheetCycles spreadsheetCycles_;
    TextFileTarget textFile_;
    KeybdTarget keybd_;
    BoxTarget box_;
    TargetTabUndo undo_;
};

}  // namespace quorix
