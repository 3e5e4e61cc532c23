#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/outputs/SpreadsheetRoad.h"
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
    // A skip, or spreadsheet work that ran after its caller had returned,
    // ended the device's measuring cycle: the same as a value that ends it.
    // `valueWritten` false: the value found no free cell left.
    void cycleEnded(int dev, bool valueWritten);

    // The road the engine's spreadsheet work takes. While work on it waits
    // for the spreadsheet, the values that arrive for a target that waits
    // for it too are held, and leave with the actions the gate put off
    // meanwhile, in the order they all came.
    tSpreadsheetRoad& spreadsheetRoad() { return road_; }
    // Some work further down the stack waits for the spreadsheet.
    bool onSpreadsheetRoad() const { return road_.Taken(); }
    // The pending spreadsheet call is given up (the program ends).
    void giveUpSpreadsheet();
    // The wait of the spreadsheet calls; it must outlive this.
    void setSpreadsheetWait(SpreadsheetWaitPump& wait);

  private:
    class Road final : public tSpreadsheetRoad {
      public:
        explicit Road(ValueMessages& values) : values_(values) {}
        bool Taken() const override { return depth_ > 0; }
        void After(std::function<void()> work) override;

      protected:
        void Enter() override;
        void Leave() override;

      private:
        ValueMessages& values_;
        int depth_ = 0;
        // The outermost work holds the device set while the windows' events
        // are handled: rebuilds, loads, deletes and suspends wait or are
        // refused at the gate; the program's end gives the call up.
        std::optional<WaitGate::Wait> wait_;
    };

    // A value of `dev` came (`held`: it waited on the road, one answer per
    // message, so it keeps its place among the others).
    void arrived(int dev, bool held);
    // Whether the gauge's value waits for work on the road: a spreadsheet
    // target does, and so does a switch, whose "ON " may skip a gauge's
    // spreadsheet cell.
    bool waitsForRoad(int dev) const;
    // Shows, delivers and reports the device's oldest answer; false when
    // the set changed meanwhile.
    bool takeAnswer(int dev);
    void showMainValue(const tDevice& device);
    void afterDelivery(int device, tDevice& d, int result);
    void cycleFinished(int dev, tDevice& device, bool valueWritten);
    // A value its target did not take stays visible in this window (the
    // device's error text and a red lamp) until a value is delivered again:
    // the operator looks here while working in the target application.
    void holdFailedDelivery(int device);
    void clearFailedDelivery(int device);
    // The devices whose last value was not delivered, of the set in force:
    // failures of an earlier set are forgotten here.
    std::vector<int>& failedDeliveries();
    void showFailedDelivery(int device);
    void showSpreadsheetWaiting(bool waiting);

    ValueWindow& window_;
    Widgets w_;
    MainWindowPeers& peers_;
    const MainLifecycle& lifecycle_;
    MessagePoster& poster_;
    SignalPlayer& sounds_;
    DiagLog& diag_;
    // The devices whose last value was not delivered, the latest last, and
    // the generation of the set their numbers name (read through
    // failedDeliveries()).
    std::vector<int> failedDeliveries_;
    std::uint64_t failedGeneration_ = 0;
    SpreadsheetWaitPump* spreadsheetWait_ = nullptr;
    Road road_{*this};
    std::size_t held_ = 0;       // values held on the road so far
    QString textBeforeWaiting_;  // the device label's text before "waiting" replaced it
    int valueWaiting_ = -1;      // the spreadsheet gauge whose value is on its way now
    int waitingRow_ = -1;        // the device row that says it waits for the spreadsheet
    // Held values name this; they are dropped once it is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorix
