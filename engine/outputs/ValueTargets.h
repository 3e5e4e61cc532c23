#pragma once

// Where a gauge's value goes once it has been scanned: a spreadsheet cell,
// keystrokes into the focused application, a line of a text file, or an
// emulated interface box. The value dispatch calls these in the main thread;
// each target reads the value from the device (ActMesswertStr and its part
// flag) and leaves the device's queue alone.

#include <string_view>

namespace quorix {

class tDevice;

// The spreadsheet side, implemented by the spreadsheet output.
class tExcelTarget {
  public:
    virtual ~tExcelTarget() = default;

    // Results: 0 written (or nothing to write), 1 the measuring cycle of the
    // device has ended, -1 the workbook's book id could not be written.
    virtual int SendMwToExcel(tDevice& device, int deviceIndex) = 0;
    // Incoming inspection: the value goes to the active cell of the workbook
    // a scanned code opened. Same results.
    virtual int SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) = 0;
};

// Every target of a value.
class tValueTargets : public tExcelTarget {
  public:
    // Appends the value's line to the device's text file. False when the
    // line could not be written (the target has reported it).
    virtual bool SaveMwInTextFile(tDevice& device, int deviceIndex) = 0;
    // Types the value (or keeps it for its turn in the fixed order). False
    // when typing failed for a character or key.
    virtual bool SendMwToKeybd(tDevice& device, int deviceIndex) = 0;
    // Sends the value to the device's emulated box. False when the box did
    // not pass it on (switched off, no client on its port, a client that
    // does not read); the device's error text then says so.
    virtual bool SendMwToBox(tDevice& device, int deviceIndex) = 0;
    // A foot switch answered "ON ": the boxes bound to that switch request
    // their channels.
    virtual void BoxSwitchAnforderung(std::string_view switchId) = 0;
};

}  // namespace quorix
