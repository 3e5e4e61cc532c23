#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/device/DeviceSet.h"
#include "engine/outputs/SpreadsheetRoad.h"

namespace quorix {

// Result of SendNewMw.
inline constexpr int kSendDelivered = 0;      // delivered, or nothing to deliver
inline constexpr int kSendCycleFinished = 1;  // the spreadsheet measuring cycle has ended
inline constexpr int kSendBookIdFailed = -1;  // the spreadsheet's book id could not be written
inline constexpr int kSendSwitchOff = 2;      // a switch answered "OFF"
inline constexpr int kSendNotDelivered = 3;   // the target did not take the value (its row says why)
inline constexpr int kSendQueued = 4;         // written once the spreadsheet's call in progress has ended
// The spreadsheet measuring cycle has ended with no free cell left for the
// value: not written (its row says so).
inline constexpr int kSendCycleFinishedNotWritten = 5;
// Negative results: the spreadsheet did not take the value.

// The signal sounds the operator chose.
struct SignalSounds {
    bool onValue = true;   // after every delivered value
    std::string valueWav;  // played when it exists, else a beep
    bool onCycleEnd = true;
    std::string cycleEndWav;
};

// Radio links as the main window's radio symbol shows them.
struct RadioOverview {
    bool anyRadio = false;    // an open ANT device or any FM2 device
    bool allReached = false;  // every radio device answers
    bool trying = false;      // an ANT device is in its third connection try
};

// What the main window's message handlers and buttons call in the data
// module and its value dispatch. The data module implements it; every call
// comes on the main thread. Device numbers are valid for the current device
// set when the window calls (the message guards have checked them).
class MainWindowEngine {
  public:
    virtual ~MainWindowEngine() = default;

    // The devices the message's device numbers index.
    virtual tDeviceSet& Devices() = 0;

    // Turns the device's oldest answer into its value text ActMesswertStr
    // (a switch's "ON " triggers the gauges bound to it); true when a gauge
    // got an action. The text is UTF-8 and is shown as it stands
    // (docs/valuetext.md).
    virtual bool ScanNewMwStr(int device) = 0;
    // Removes the device's oldest answer.
    virtual void ClearLastMw(int device) = 0;
    // Delivers the device's current value to its target; one of kSend*.
    virtual int SendNewMw(int device) = 0;
    // A request key with this virtual key code was pressed; true when a
    // gauge got an action.
    virtual bool KeyboardAnforderung(std::uint16_t virtualKey) = 0;

    virtual SignalSounds Sounds() const = 0;
    // The text of a general spreadsheet failure.
    virtual std::string GeneralErrorTxt() const = 0;

    // The radio links and the request timers, for the buttons.
    virtual RadioOverview Radio() const { return {}; }
    // No radio device is selected to be open.
    virtual bool CtrlAllFunksOff() const { return false; }
    virtual void SetRfOpenSelected(bool /*on*/) {}
    virtual bool RfOpenSelected() const { return false; }
    // A gauge runs a request timer started by the timer button.
    virtual bool CtrlOneButtonTimerActive() const { return false; }
    // Takes the last spreadsheet value back.
    virtual void DelLastExcelMw() {}
    // The road the spreadsheet work takes (the window's, beside its wait
    // gate); it must outlive the engine or be taken away first (null).
    virtual void SetSpreadsheetRoad(tSpreadsheetRoad* /*road*/) {}
    // Told when a skip, or spreadsheet work run after its caller returned,
    // ended a device's measuring cycle (`valueWritten` false: the value that
    // ended it found no free cell); none: nobody is told.
    virtual void SetCycleEndedHandler(std::function<void(int device, bool valueWritten)> /*handler*/) {}
    virtual bool ShowHelp(std::uint32_t /*context*/) { return false; }
    // Incoming inspection: opens the template a scanned code names, from
    // the folder of the templates with their extension.
    virtual void LoadExcelTable(const std::string& /*barcode*/) {}
    virtual std::string IncomeInspectFolder() const { return {}; }
    virtual std::string IncomeInspectExt() const { return {}; }

    // Link events handed to the device they name.
    virtual void HandleAntMessage(int /*device*/, int /*event*/) {}
    // `payload`: what the message carries (a transmitter id, a value text).
    virtual void HandleFM2Message(int /*device*/, int /*event*/, std::string_view /*payload*/) {}
    virtual void HandleBlueDatMessage(int /*device*/, int /*event*/, std::string_view /*payload*/) {}
    // A steute switch's telegram (its state byte and address).
    virtual void HandleSteuteMessage(int /*stateByte*/, int /*address*/) {}
    // The blue-DAT transmitter of the device was switched on or off.
    virtual void SetBlueDatOn(int /*device*/, bool /*on*/) {}
    // The translated "the device does not answer" text.
    virtual std::string StrErrGeraetOff() const { return "Geraet antwortet nicht"; }
};

}  // namespace quorix
