#pragma once

// The radio devices of the device list: added from the menu (or, for a
// switch, by its first telegram), deleted after the operator's yes, and the
// main window's radio button that says whether their links are to be open.

#include <functional>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

class TFrmMainBig;

class RadioDeviceItems {
  public:
    explicit RadioDeviceItems(TFrmMainBig& window) : w_(window) {}
    RadioDeviceItems(const RadioDeviceItems&) = delete;
    RadioDeviceItems& operator=(const RadioDeviceItems&) = delete;

    // The main window's radio button: whether it is on, and switching it
    // (which sets the data module's radio selection with it).
    void setButton(std::function<bool()> isOn, std::function<void(bool on)> set) {
        buttonOn_ = std::move(isOn);
        setButton_ = std::move(set);
    }
    // Without the main window's button: the data module's selection.
    bool ButtonOn() const;
    void SetButton(bool on);

    // A new radio or Bluetooth device of this kind, selected, its settings
    // dialog opened.
    void Add(tInterfaceType_ kind);
    // Deletes the selected radio device after the operator's yes; all of
    // them with `all`.
    void Delete(bool all);
    // A telegram of a switch the set does not have: a new row for it.
    void AddSwitch(int address);
    static constexpr int kMaxNewSteuteSwitches = 32;

  private:
    TFrmMainBig& w_;
    std::function<bool()> buttonOn_;
    std::function<void(bool)> setButton_;
};

}  // namespace quorix
