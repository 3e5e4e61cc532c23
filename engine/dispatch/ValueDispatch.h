#pragma once

// The target side of the data module's switchboard: a gauge's scanned value
// is handed to its output (spreadsheet, text file, keyboard, emulated box)
// and the caller learns how the delivery ended. Also the small services
// around the measuring cycle: dropping the oldest answer, the gauges whose
// last spreadsheet value can be taken back, the count of additional items,
// the name of a switch. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class tDevice;
class tDeviceSet;
class tValueTargets;
struct tCommandLineFlags;
struct tProgramSettings;

// Results of SendNewMw.
inline constexpr int kMwDelivered = 0;      // delivered, or nothing to deliver
inline constexpr int kMwCycleEnded = 1;     // the spreadsheet measuring cycle has ended
inline constexpr int kMwBookIdFailed = -1;  // the spreadsheet's book id could not be written
inline constexpr int kMwSwitchOff = 2;      // a switch answered "OFF"
// The target could not take the value (text file not written, typing
// failed or held, the box passed it to no one); it has reported why (the
// device's error text). Not a delivery: no "sent" sound.
inline constexpr int kMwNotDelivered = 3;
// The spreadsheet is busy with another call: the value is written after it
// (kXlsQueued); its result is reported on its row then.
inline constexpr int kMwQueued = 4;
// The spreadsheet measuring cycle has ended with no free cell left for the
// value: it was not written (kXlsCycleEndedNotWritten); the target has
// reported it as not written.
inline constexpr int kMwCycleEndedNotWritten = 5;

// WM_ERRORMSG number of a value its target did not take or that never
// reached it (the device's error text says why): the row shows it, and the
// main window keeps it on display until the gauge delivers again.
inline constexpr int kErrValueNotDelivered = 111;

class tValueDispatch {
  public:
    // Everything referred to must outlive the dispatch; the settings and
    // flags are read at every call.
    tValueDispatch(tDeviceSet& devices, const tProgramSettings& settings, const tCommandLineFlags& flags,
                   tValueTargets& targets);

    // Delivers the current value (ActMesswertStr) of a device to its target.
    int SendNewMw(int deviceIndex);
    // Skips the device's next target position (an empty value is delivered).
    // A skip that ends the spreadsheet measuring cycle is reported as
    // `CycleEnded`, as the value that ends it is by its caller.
    int Skip(int deviceIndex);
    // Told when a skip, or work the spreadsheet ran after the call that
    // asked for it had returned, ended a device's measuring cycle: the
    // operator gets what the value that ends a cycle gives. `valueWritten`
    // false: the value found no free cell and was not written.
    void SetCycleEnded(std::function<void(int deviceIndex, bool valueWritten)> handler) {
        cycleEnded_ = std::move(handler);
    }
    void CycleEnded(int deviceIndex, bool valueWritten) const {
        if (cycleEnded_) cycleEnded_(deviceIndex, valueWritten);
    }

    // Drops the oldest queued answer of a device; an index out of range does
    // nothing.
    void ClearLastMw(int deviceIndex);

    // The gauges with a spreadsheet target that the last key or switch
    // triggered together, so that their last cells can be taken back.
    const std::vector<int>& LstLastExcelDevices() const { return lastExcelDevices_; }
    // Empties that list and forgets every device's last spreadsheet step.
    void ClearLastExcelDevices();
    void AddLastExcelDevice(int deviceIndex);

    // Number of enabled additional items (0 to 5).
    int CntZusatzDaten() const;

    // Display name of the switch with identity `srchSerNr` (FTDI serial
    // number or steute address): its DeviceName when not blank, else the
    // identity itself; "---" when no switch has it.
    std::string GetNameToSerNr(std::string_view srchSerNr) const;

  private:
    tDeviceSet& devices_;
    const tProgramSettings& settings_;
    const tCommandLineFlags& flags_;
    tValueTargets& targets_;
    std::vector<int> lastExcelDevices_;
    std::function<void(int, bool)> cycleEnded_;
};

// Starts the measuring cycle of a device again: the book id moves to the
// older one, the switch position, the spreadsheet walk and the keyboard
// order's waiting value restart.
void ResetZyklus(tDevice& device);
// Every device's measuring cycle starts again (the main window's reset
// button, the device list's menu item); `caller` names the one that asked
// in the diagnostic log.
void ResetAllCycles(tDeviceSet& devices, std::string_view caller);

// An angle text (12°34'56" with its degree sign, apostrophe and double
// quote) in hours-minutes-seconds notation, "12:34:56"; other texts
// unchanged.
std::string AngleToTimeText(std::string_view text);

// The spreadsheet formula that shows a negative time: for "-1:02:03" the
// text =-"1:02:03". Only a signed h:mm:ss text (seconds may carry a
// fraction) becomes a formula, so no other text can put a formula of its
// own into a cell.
std::optional<std::string> NegativeTimeFormula(std::string_view text);

}  // namespace quorix
