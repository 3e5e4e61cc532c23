#pragma once

#include <memory>

#include "foundation/Clock.h"
#include "foundation/MessageBoxes.h"
#include "ui/mainwindow/MeasureEndNotice.h"
#include "ui/mainwindow/RadioDialogs.h"

class QWidget;

namespace quorix {

class DeviceListWindow;
class InfoWindows;
class MainLifecycle;
class MainLoop;
class MainWindowEngine;
class QtMessageBoxes;
class tTranslator;

// Whom the main window and its parts talk to: the data module and the
// device list window of the moment (from the start-up), the radio dialogs,
// the end-of-cycle notice, the message boxes, the info window and the
// language. Each is the program's own (or a stand-in that does nothing)
// unless replaced; what is handed in is not owned.
class MainWindowPeers {
  public:
    MainWindowPeers(QWidget& window, MainLoop& loop, const Clock& clock, const MainLifecycle& lifecycle);
    ~MainWindowPeers();
    MainWindowPeers(const MainWindowPeers&) = delete;
    MainWindowPeers& operator=(const MainWindowPeers&) = delete;

    // None before the data module is made and after it has gone.
    MainWindowEngine* engine() const;
    // A stand-in that does nothing while there is none.
    DeviceListWindow& deviceList() const;

    // Until the device settings dialog is built in, the program's own
    // radio-connect and info windows.
    RadioDialogs& dialogs();
    void setRadioDialogs(RadioDialogs& dialogs) { dialogs_ = &dialogs; }
    // The device settings dialog is open on this device.
    bool dialogEdits(int device);

    MeasureEndNotice& notice() const;
    void setMeasureEndNotice(MeasureEndNotice& notice) { notice_ = &notice; }

    // The boxes in force at each call: those set, else Qt message boxes
    // over the window. Parts made before the boxes are set keep this.
    MessageBoxes& messageBoxes() { return *forwardBoxes_; }
    void setMessageBoxes(MessageBoxes& boxes) { boxes_ = &boxes; }

    // The program's info window, over the main window.
    InfoWindows& infoWindows();

    const tTranslator& translator() const { return *translator_; }
    void setTranslator(const tTranslator& translator);

  private:
    MessageBoxes& boxesInForce();

    QWidget& window_;
    MainLoop& loop_;
    const Clock& clock_;
    const MainLifecycle& lifecycle_;
    const tTranslator* translator_;
    MessageBoxes* boxes_ = nullptr;
    std::unique_ptr<QtMessageBoxes> ownBoxes_;
    std::unique_ptr<MessageBoxes> forwardBoxes_;
    std::unique_ptr<InfoWindows> infoWindows_;
    RadioDialogs* dialogs_ = nullptr;
    std::unique_ptr<RadioDialogs> ownDialogs_;
    MeasureEndNotice* notice_ = nullptr;
};

}  // namespace quorix
