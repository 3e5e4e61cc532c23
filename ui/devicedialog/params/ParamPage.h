#pragma once

// The base of the device-parameter pages: a tab sheet of the device settings
// dialog that fills its controls from the context's copy of the parameter
// image and reads them back. Helpers for the numeric edits, the red mark of
// wrong values and the lock boxes live here.

#include <QWidget>

#include <string>

#include "engine/device/Device.h"
#include "ui/devicedialog/params/ParamPageContext.h"
#include "ui/devicedialog/params/ParamTabs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace quorix {

class TNumEdit;

class ParamPage : public QWidget {
  public:
    ParamPage(ParamTab tab, ParamPageContext& ctx, QWidget* parent);
    // Closing a page moves the focus out of its edits: what that raises is
    // no change of the operator's any more.
    ~ParamPage() override { destroying_ = true; }

    ParamTab Tab() const { return tab_; }

    // The page refresh for a parameter result of device `deviceIndex`
    // (WParam `par`): fills the controls when it is the dialog's device and
    // clears the refresh flags.
    virtual void Refresh(int deviceIndex, int par) = 0;
    // Reads the page into the copy and checks it; with `formatNew` the edits
    // show the formatted texts. False while a refresh fills the page.
    virtual bool GetAndCtrl(bool formatNew) = 0;
    // After the page set changed (the generic page hides its tolerance part
    // for a gauge that has none).
    virtual void Prepare() {}

    // Red for a wrong value, the window colour otherwise.
    static void Mark(QWidget& edit, bool wrong);
    static bool IsMarked(const QWidget& edit);
    // A tab whose sheet holds a wrong value, while another one shows: its
    // caption turns red, so that a disabled "~Senden" always has a reason
    // in sight.
    static void MarkTab(QTabWidget& tabs, int index, bool wrong);
    static bool IsTabMarked(const QTabWidget& tabs, int index);

    // The numeric edits of the page and of its parts (PresetRecords): an
    // image text shown in and read from an edit in the gauge's format.
    void SetupEdit(TNumEdit& edit, const rFormat& format) const;
    void ShowValue(TNumEdit& edit, const std::string& text, const rFormat& format) const;
    std::string ReadValue(const TNumEdit& edit, const rFormat& format, bool trim) const;
    // The edit shows the image text formatted.
    void ShowFormatted(TNumEdit& edit, const std::string& text, const rFormat& format) const;
    bool Inch() const;

  protected:
    QString Translate(const char* source) const;
    tDevice& Dev() const { return *ctx_.Device; }
    bool ForDialogDevice(int deviceIndex) const { return deviceIndex == ctx_.DeviceIndex; }
    // The frame every page refresh shares after filling: the first result
    // runs the dialog's GetData; the refresh flags clear.
    void FinishFrame(bool runsGetData);

    // Lock boxes directly inside `container` with a Tag of 0 or more.
    void RefreshLocks(QWidget& container, bool hiddenToo) const;
    void ReadLocks(QWidget& container, bool hiddenToo, std::string& sperrBytes) const;
    // Unchecks every check box directly inside `container`, then reads the page.
    void ResetBoxes(QWidget& container);

    // The index of the checked radio button of a group made of radio buttons.
    static int RadioIndex(const QGroupBox& group);
    static void SetRadioIndex(QGroupBox& group, int index);

    // Key-up of numeric edits reads the page; leaving them too when `onExit`.
    void BindEdit(TNumEdit& edit, bool onExit = false);
    void Changed(bool formatNew) {
        if (!destroying_ && ctx_.GetAndCtrl) ctx_.GetAndCtrl(formatNew);
    }
    // The handlers of lock boxes and radio groups that wait while a refresh
    // is expected.
    void ChangedUnlessFilling() {
        if (!ctx_.State.FillDeviceParams) Changed(false);
    }

    ParamPageContext& ctx_;

  private:
    ParamTab tab_;
    bool destroying_ = false;
};

}  // namespace quorix
