#pragma once

// The device list window's menu reaches the settings dialogs and the main
// window's radio button through hooks: both rooms lie above or beside the
// window's own. The program entry (and the tests of the menu) connect them
// here.

namespace quorix {

class MessageBoxes;
class TFrmMainBig;
class TFrmQuorixMain;
class TMultiLang;
class tFilePicker;

struct DeviceListWiring {
    // The language engine the dialogs translate themselves with.
    TMultiLang* lang = nullptr;
    // Where the dialogs' messages go; none: Qt message boxes.
    MessageBoxes* boxes = nullptr;
    // The open-file dialog of the settings dialogs; none: QFileDialog.
    tFilePicker* files = nullptr;
    // The main window whose radio button a station load switches; none:
    // the data module's radio selection alone.
    TFrmQuorixMain* mainWindow = nullptr;
};

// Gives the window the settings dialogs of ui/settings (each over the data
// module that exists when the item is chosen, owned by the window) and the
// main window's radio button. Not the device settings dialog: that one is
// wired with the dialog itself.
void WireDeviceListDialogs(TFrmMainBig& window, const DeviceListWiring& wiring);

}  // namespace quorix
