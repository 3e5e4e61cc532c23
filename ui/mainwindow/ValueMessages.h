#pragma once

#include <QString>
#include <optional>
#include <set>
#include <string>

#include "foundation/MessagePoster.h"
#include "ui/runtime/WaitGate.h"

class QLabel;

namespace quorix {

class DiagLog;
class LedLamp;
class MainLifecycle;
class MainWindowPeers;
class SignalPlayer;
class SpreadsheetWaitPump;
class tDevice;

// What the value messages show and ask in the main window beyond its value,
// device label and lamp.
class ValueWindow {
  public:
    virtual ~ValueWindow() = default;
    // The start steps run: answers are of no use yet.
    virtual bool starting() const = 0;
    // The first value ends the blinking hint.
    virtual void firstValueArrived() = 0;
    // A finished measuring cycle brings the window to the front (not out of
    // the tray).
    virtual void comeToFront() = 0;
    // The notice text of a finished cycle, in the window's language.
    virtual std::string measureEndText() const = 0;
    // The measurement-finished notice is to show at the next control tick.
    virtual void measureEndNoticeDue() = 0;
};

// The main window's value display: new answers shown and delivered to their
// targets (with the signal sounds), errors and lamp states, a delivery that
// failed held on display, and the wait for the spreadsheet.
class ValueMessages {
  public:
    struct Widgets {
        QLabel& value;
        QLabel& device;
        LedLamp& lamp;
    };
    ValueMessages(ValueWindow& window, Widgets widgets, MainWindowPeers& peers,
                  const MainLifecycle& lifecycle, MessagePoster& poster, SignalPlayer& sounds, DiagLog& diag);
    ~ValueMessages();
    ValueMessages(const ValueMessages&) = delete;
    ValueMessages& operator=(const ValueMessages&) = delete;

    // WM_NEWMW, with the data module there.
    void newValue(const WindowMessage& m);
    // WM_ERRORMSG.
    void error(const WindowMessage& m);
    // WM_LEDSTATE.
    void ledState(const WindowMessage& m);

    // Work that may wait for the spreadsheet runs in this scope: values that
    // arrive meanwhile stay queued and are taken up once it ends.
    class SpreadsheetRoad {
      public:
        explicit SpreadsheetRoad(ValueMessages& values);
        ~SpreadsheetRoad();
        SpreadsheetRoad(const SpreadsheetRoad&) = delete;
        SpreadsheetRoad& operator=(const SpreadsheetRoad&) = delete;

      private:
        ValueMessages& values_;
        // The delivery holds its device while the windows' events are
        // handled: rebuilds, loads, deletes and suspends wait or are
        // refused at the gate; the program's end gives the call up.
        WaitGate::Wait wait_;
    };
    // Some work further down the stack waits for the spreadsheet.
    bool onSpreadsheetRoad() const { return spreadsheetRoad_ > 0; }
    // The pending spreadsheet call is given up (the program ends).
    void giveUpSpreadsheet();
    // The wait of the spreadsheet calls; it must outlive this.
    void setSpreadsheetWait(SpreadsheetWaitPump& wait);

  private:
    // Shows, delivers and reports the device's oldest answer; false when
    // the set changed meanwhile.
    bool takeAnswer(int dev);
    void showMainValue(const tDevice& device);
    void afterDelivery(int device, tDevice& d, int result);
    void cycleFinished(int dev, tDevice& device);
    // A value its target did not take stays visible in this window (the
    // device's error text and a red lamp) until a value is delivered again:
    // the operator looks here while working in the target application.
    void holdFailedDelivery(int device);
    void clearFailedDelivery();
    void showSpreadsheetWaiting(bool waiting);

    ValueWindow& window_;
    Widgets w_;
    MainWindowPeers& peers_;
    const MainLifecycle& lifecycle_;
    MessagePoster& poster_;
    SignalPlayer& sounds_;
    DiagLog& diag_;
    std::optional<int> failedDelivery_;  // the device whose last value was not delivered
    SpreadsheetWaitPump* spreadsheetWait_ = nullptr;
    int spreadsheetRoad_ = 0;     // depth of work that may wait for the spreadsheet
    std::set<int> putOffValues_;  // gauges whose values arrived meanwhile
    QString textBeforeWaiting_;   // the device label's text before "waiting" replaced it
};

}  // namespace quorix
