#pragma once

#include <functional>
#include <string>

#include "engine/device/DeviceActions.h"

namespace quorix {

class MessageBoxes;
class tDevice;
class tDeviceDescr;

// What the parts of the device settings dialog share while it is open. The
// dialog owns it; the parts read and write it.
struct EditDeviceContext {
    // The device being edited (one of the data module's devices) and its number.
    tDevice* Device = nullptr;
    int DeviceIndex = -1;
    // True until every part has been filled from the device: handlers that
    // would write back do nothing while it is set.
    bool Init = true;
    // The Cancel button was pressed: waits that are running end.
    bool Cancel = false;

    // Set by the dialog. A part that changed the device's type or description
    // calls TypeChanged (every part then hears DeviceTypeChanged); one that
    // changed the radio connection calls ConnectionChanged.
    std::function<void()> TypeChanged;
    std::function<void()> ConnectionChanged;

    // ---- Added with the dialog shell --------------------------------------
    // A text built in code, in the dialog's language block.
    std::function<std::string(const std::string& source)> Translate;
    // Where the parts' messages go.
    MessageBoxes* Boxes = nullptr;
    // Start/stop by button and keyboard output exclude each other while the
    // request runs by timer. The target part keeps ChosenTarget (the
    // tMwZielAppl shown; -1 while no target part told) and calls
    // TargetChanged; the bindings part keeps StartStopByButton and calls
    // BindingsChanged. Every part hears both (the virtuals below).
    int ChosenTarget = -1;
    bool StartStopByButton = false;
    std::function<void()> TargetChanged;
    std::function<void()> BindingsChanged;
    // Every part writes its controls back into the device now (the
    // parameter pages at their first result); Cancel undoes this too.
    std::function<void()> GetData;
    // Set while OK's GetData runs. Only then may a part make changes that
    // reach beyond the device's settings, which Cancel could not take back:
    // the port or the link (a new description's line settings, the
    // Bluetooth port), PORTS.INI, a radio pairing, the program's settings.
    bool Committing = false;

    // Added for the header (description, type and radio): what it changes in
    // parts of the dialog it does not hold. Each is set by the dialog; unset
    // ones are skipped.
    // The description's request mode: with one the request type box is
    // enabled; without one it is disabled, set to "~Keine" and its change
    // handler runs.
    std::function<void(bool hasRequestMode)> RequestModeChanged;
    // The description's device class: a gauge shows PnlMessgeraet, a switch
    // PnlSchalter and hides the target tab, no class hides both panels.
    std::function<void(int deviceClass)> DeviceClassChanged;
    // The description the header shows: the one chosen there (the device
    // takes it only on OK), else the device's own. Set by the header.
    std::function<const tDeviceDescr*()> ChosenDescription;
    // The request type box: its item index and whether it shows "~Keine".
    std::function<int()> RequestTypeIndex;
    std::function<bool()> RequestTypeNone;
    // The one request time-out field (on the settings tab, at most 35
    // minutes): its text as the operator left it, normalised to what is sent
    // and stored; and what the header's radio flows put into it.
    std::function<std::string()> RequestTimeoutText;
    std::function<void(const std::string&)> SetRequestTimeoutText;
    // A pairing (re)opened the link: the parameter pages read anew on their
    // next visit (InitialAdvancedRefresh, FillDeviceParams).
    std::function<void()> ParamsRefreshNeeded;
};

// One part of the device settings dialog (the header with description, type
// and radio pairing; the identity panel; the function rows; the value target;
// the device-parameter pages). The dialog fills every part from the device
// when it shows, writes every part back on OK, and passes on what changed and
// the messages the main window forwards while the dialog is open.
// What the main window tells the dialog while radio messages arrive: the
// edited device's name, transmitter id or request time-out changed, its
// number is taken, the request time-out was sent (ok or not), a blue-DAT
// transmitter went into its configuration mode.
enum class EditDeviceNotice {
    DeviceName,
    ConnectSerNr,
    RequestTimeout,
    IdOccupied,
    SendRequestResult,
    BlueDatGotoConfig,
};

class EditDeviceSection {
  public:
    virtual ~EditDeviceSection() = default;

    // Fills the part's controls from the device (once, when the dialog shows).
    virtual void InitData(EditDeviceContext& ctx) = 0;
    // Writes the controls back into the device: on OK, and while the dialog
    // is open when the first parameter result arrives.
    virtual void GetData(EditDeviceContext& ctx) = 0;
    // The device's type or description is a new one (already in the device).
    virtual void DeviceTypeChanged(EditDeviceContext& /*ctx*/) {}
    // The radio connection of the device changed.
    virtual void ConnectionChanged(EditDeviceContext& /*ctx*/) {}
    // Forwarded window messages: a new identity, a parameter result.
    virtual void RefreshId(EditDeviceContext& /*ctx*/, int /*device*/) {}
    virtual void RefreshDeviceParams(EditDeviceContext& /*ctx*/, int /*device*/, int /*result*/) {}
    // The dialog closes; `accepted` is true for OK. Running flows end here.
    virtual void Closing(EditDeviceContext& /*ctx*/, bool /*accepted*/) {}

    // ---- Added with the dialog shell --------------------------------------
    // The target part chose another target (ctx.ChosenTarget), or the
    // bindings part changed the start/stop row (ctx.StartStopByButton).
    virtual void TargetChanged(EditDeviceContext& /*ctx*/) {}
    virtual void BindingsChanged(EditDeviceContext& /*ctx*/) {}
    // OK was pressed (the focused field was left first): false keeps the
    // dialog open (a request time-out the transmitter refused, parameters
    // the operator still wants to send and then cancelled).
    virtual bool CanClose(EditDeviceContext& /*ctx*/) { return true; }
    // A message of the main window about the edited device; `ok` only for
    // SendRequestResult.
    virtual void Notice(EditDeviceContext& /*ctx*/, EditDeviceNotice /*notice*/, bool /*ok*/) {}
};

}  // namespace quorix
