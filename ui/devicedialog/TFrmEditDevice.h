#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/DeviceActions.h"
#include "foundation/MessageBoxes.h"
#include "ui/devicedialog/EditDeviceSection.h"
#include "ui/devicedialog/sections/QtTargetFileChooser.h"
#include "ui/widgets/WindowSizeMemory.h"

class QLabel;
class QWidget;

namespace Ui {
class TFrmEditDevice;
}

namespace quorix {

class BindingsTab;
class DeviceHeader;
class DeviceTypePictures;
class IdentityPanel;
class InfoWindows;
class ParamPages;
class MainLoop;
class MessageBoxes;
class TD;
class TMultiLang;
class tDevice;

// Where a part of the dialog goes: the header (description, type, name,
// radio panels), the identity panel, the function-bindings tab, the value
// target tab, or one of the eight device-parameter tabs (0 .. 7 in the tab
// order TShtErweitert .. TShtErweitertNotSupported).
struct EditDevicePlace {
    enum Kind { Header, Identity, Settings, Target, ParamTab };
    Kind kind = Header;
    int tab = 0;
    static EditDevicePlace Param(int n) { return {ParamTab, n}; }
};
inline constexpr int kEditDeviceParamTabs = 8;

// What the dialog is shown with.
struct EditDeviceEnv {
    QWidget* owner = nullptr;    // the device list window: the info window's owner
    TMultiLang* lang = nullptr;  // none, or no language chosen: source texts without "~"
    MessageBoxes* boxes = nullptr;
    InfoWindows* info = nullptr;           // none: no "please wait" window
    std::function<std::string()> iniName;  // the program INI (window place); none: not kept
    // The device list window's type names and pictures; none: the dialog
    // reads them from the program folder itself.
    const DeviceTypePictures* pictures = nullptr;
    // The connection picture of the device's row in the device list window;
    // while the dialog is open the header takes over each new picture.
    QLabel* rowPicture = nullptr;
};

class TFrmEditDevice;
// Makes the parts of another room of the dialog (header, identity panel,
// target tab, parameter pages) when a dialog is made: the maker creates its
// widget and hands it to AddSection.
using EditDevicePartMaker = std::function<void(TFrmEditDevice&)>;
// Registered once by the program (ui/app); every dialog made after gets the
// part. Returns a number for UnregisterEditDevicePart (tests).
int RegisterEditDevicePart(EditDevicePartMaker maker);
void UnregisterEditDevicePart(int id);

// The device settings dialog: one configured device, edited in place while
// the dialog is open. The shell holds the parts, fills them from the device
// when it shows, writes them back on OK and passes on what one part changed
// to the others. Cancel and the close box undo everything (ShowEditDevice).
class TFrmEditDevice final : public QDialog {
  public:
    TFrmEditDevice(TD& d, int deviceIndex, const EditDeviceEnv& env);
    ~TFrmEditDevice() override;

    // A part: `widget` goes into the place's container (and belongs to it),
    // `part` (usually the same object) hears the dialog's calls.
    void AddSection(EditDeviceSection& part, QWidget& widget, EditDevicePlace place);
    QWidget& Container(EditDevicePlace place) const;
    const std::vector<EditDeviceSection*>& Sections() const { return parts_; }

    EditDeviceContext& Context() { return ctx_; }
    tDevice& Device() const { return device_; }
    TD& Data() const { return d_; }
    Ui::TFrmEditDevice& ui() const { return *ui_; }
    // The parts every dialog has.
    DeviceHeader& Header() const { return *header_; }
    IdentityPanel& Identity() const { return *identity_; }
    BindingsTab& Bindings() const { return *bindings_; }
    ParamPages& Params() const { return *params_; }

    // Fills every part from the device (once, when the dialog shows) and
    // writes every part back: the parameter pages' first result writes the
    // settings Cancel can undo; OK (`commit`) writes everything.
    void InitData();
    void GetData(bool commit = false);

    // Forwarded by the main window while the dialog is open.
    void RefreshId(int device);
    void RefreshDeviceParams(int device, int result);
    void Notice(EditDeviceNotice notice, bool ok = false);

    // The device type when the dialog opened; Cancel writes it back.
    std::string DeviceTypeMem;
    // The parameter pages read the device anew at their next visit (a
    // changed set of parameter tabs, a pairing that reopened the link);
    // cleared by the first parameter result.
    bool InitialAdvancedRefresh = true;
    bool FillDeviceParams = true;
    QTimer TimerBlink;       // 660 ms, running: blinking hints of the parts
    QTimer TimerIntfAction;  // 100 ms, off: the pairing steps
    QTimer TimerQR;          // 200 ms, off: the scan edit

    void BtnOkClick();
    void BtnCancelClick();
    void BtnTestClick();
    // Leaving the header's name edit: a name another device has is said.
    void EdtdeviceNameExit(const QString& text);

    // Cancel, the close box and Escape: waits that run end.
    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    // The steps of making the dialog, in their order.
    void wireContext(int deviceIndex);
    void setUpPages();
    void setUpControls();
    void addOwnSections(MessageBoxes& boxes);
    void addParamPages(MessageBoxes& boxes);
    void FormShow();
    void FitOnScreen();
    void FormClose();
    void fanOut(const std::function<void(EditDeviceSection&)>& call);
    std::string translate(const std::string& source) const;

    TD& d_;
    tDevice& device_;
    EditDeviceEnv env_;
    // Declared before the parts that use them, so they outlive them.
    ScriptedMessageBoxes silentBoxes_;
    QtTargetFileChooser targetFiles_;
    std::unique_ptr<Ui::TFrmEditDevice> ui_;
    std::unique_ptr<DeviceTypePictures> ownPictures_;
    // The device-parameter pages' host (a child of the dialog).
    ParamPages* params_ = nullptr;
    EditDeviceContext ctx_;
    // Children of the form's containers (the form owns them).
    DeviceHeader* header_ = nullptr;
    IdentityPanel* identity_ = nullptr;
    BindingsTab* bindings_ = nullptr;
    QPointer<QLabel> rowPicture_;
    std::vector<EditDeviceSection*> parts_;
    WindowSizeMemory size_;
    bool shown_ = false;
    bool closed_ = false;
};

// True exactly while a device settings dialog exists.
bool EditDeviceOpen();
// The open dialog; none while no dialog is open.
TFrmEditDevice* FrmEditDevice();

// The one way the dialog is opened (the device list window's edit action):
// "please wait", the undo copy (DEVICE.TMP and in memory), the dialog
// modally; OK writes the parts back and the station file, anything else
// restores the device, the other devices and the data module's values the
// dialog changed. True when confirmed with OK.
bool ShowEditDevice(TD& d, int deviceIndex, const EditDeviceEnv& env);

}  // namespace quorix
