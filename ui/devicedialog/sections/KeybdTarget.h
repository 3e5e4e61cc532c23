#pragma once

// The value-target tab's keystrokes: the end keys after a value, a column
// and a row (three groups with a repeat count each), the decimal separator,
// column or row stepping, and the gauge's place in the keyboard order of
// the station. Part of TargetTab; it works on the tab's form.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/devicedialog/sections/KeybdCodes.h"

class QEvent;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace Ui {
class TargetTab;
}

namespace quorix {

class MessageBoxes;
class tDevice;

class KeybdTarget {
  public:
    // `tab` is the form's widget: it filters the code fields' events
    // (KeyEvent) and is the context of the connections. `boxes` tells the
    // operator about a key that cannot be typed; `focusNext` moves the focus
    // on after a code was taken.
    KeybdTarget(Ui::TargetTab& ui, QWidget& tab, MessageBoxes& boxes, std::function<void()> focusNext);

    void Load(const tDevice& device);
    // The codes and counts, and the keyboard order (which renumbers the
    // other gauges in it).
    void Store(tDevice& device);

    // An event the tab filtered: none when `watched` is no code field,
    // otherwise whether the event was taken.
    std::optional<bool> KeyEvent(QObject* watched, QEvent& event);

  private:
    std::int16_t& codeOf(const QLineEdit& edit);
    void ShowKeybdCode(QLineEdit& edit, int code);
    void showKeybdCodes();
    bool EdtKeybdKeyPress(QLineEdit& edit, QKeyEvent& key);
    void CBxKeybdAscIIChange(int index);
    void BtnKeybdResetClick();
    void FillCbxMwKeybdOrderNumber(const tDevice& device);
    void CbxMwKeybdOrderSelect(const tDevice& device);
    void CBxMwKeybdInOrderClick();
    void GetMwKeybdOrder(tDevice& device);
    std::vector<std::string> orderTexts() const;
    void setOrderTexts(std::vector<std::string> texts);

    Ui::TargetTab& ui_;
    MessageBoxes& boxes_;
    std::function<void()> focusNext_;
    std::array<QLineEdit*, 9> keybdEdits_{};
    std::array<QLineEdit*, 3> countEdits_{};
    QLineEdit* EdtKeybd = nullptr;  // the code field entered last
    KeybdEndCodes KeybdEnd{};
    bool MwKeybdInOrderSelected = false;
};

}  // namespace quorix
