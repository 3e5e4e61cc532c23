#pragma once

// The value-target tab's spreadsheet positions: columns or rows, the
// measuring cycles (one tab each) with their sheet, start and end cells and
// what follows a full cycle, the cell the next value goes to, and the hint
// where the additional data go. Part of TargetTab; it works on the tab's form.

#include <array>

class QLineEdit;
class QWidget;

namespace Ui {
class TargetTab;
}

namespace quorix {

struct EditDeviceContext;
class tDevice;

class SpreadsheetCycles {
  public:
    // `tab` is the form's widget (the context of the connections).
    SpreadsheetCycles(Ui::TargetTab& ui, QWidget& tab);

    void Load(EditDeviceContext& ctx);
    void Store(tDevice& device);
    // Shows or hides the additional-data hint for the column or row typed.
    void CtrlZusatzDaten();

  private:
    bool colMode() const;
    bool colInNum() const;
    void SetXlsCycleTexts();
    void SetXlsCycle(int cycle);
    void GetXlsCycle(int cycle);
    void TabCtrlXlsCycleChange(int tab);
    void CBxXlsZielSuccessChange();
    void setCycleTabs(int count);
    void RBtXlsColRowClick();
    void EdtXlsNumExit(QLineEdit& edit);
    void updatePositionLimits();

    Ui::TargetTab& ui_;
    EditDeviceContext* ctx_ = nullptr;
    std::array<QLineEdit*, 6> positionEdits_{};
    int VisXlsCycle = 0;
    bool fillingCycle_ = false;
};

}  // namespace quorix
