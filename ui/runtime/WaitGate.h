#pragma once

// The one gate of the main thread's nested waits.
//
// The program waits in many places by running the main loop inside a call:
// a rebuild joins workers and reads cables with retries, a value waits for
// the spreadsheet, a parameter page waits for its send, a modal dialog or
// message box runs its own loop. Whatever arrives meanwhile (a click, a
// key, a posted message, a termination signal, a udev or power event) is
// delivered inside that call, with the call's objects still on the stack
// below it.
//
// Every nested wait enters here (`Wait`), and every action that could free
// or rebuild what a wait holds asks here first (`ask`). Inside a wait the
// action never runs: it is deferred until the outermost wait has ended and
// then run once, in the order asked, from the main loop; or it is refused
// and the operator is told why. The program's end makes every wait give up
// at once (each wait's own bounded give-up path) and runs once the stack
// has unwound; a suspend makes the waits give up that only wait for the
// operator (a question, a settings dialog), since the machine sleeps soon.
//
// Without Qt: the loop that runs deferred work and the notice of a refusal
// are hooks. Main thread only.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorix {

class WaitGate {
  public:
    // What may be asked for while a wait runs.
    enum class Action {
        // The program's end by any road: close box, menu, signal, session end.
        End,
        // Suspend and resume of the machine.
        Power,
        // A rebuild of the device set: refresh, hardware watch, COM dialog OK.
        Rebuild,
        // The station file written ("Speichern").
        Save,
        // Another station file loaded ("Laden", "Speichern als").
        Load,
        // A device deleted.
        Delete,
        // A dialog opened on a device of the set (settings dialog, radio symbol).
        EditDevice,
        // A radio device added to the set.
        AddRadioDevice,
        // A settings dialog opened from a menu.
        OpenDialog,
        // The measuring cycle reset or stepped back.
        Cycle,
        // A scanned barcode loading its workbook.
        Barcode,
        // The radio links switched on or off (the main window's radio button).
        Radio,
        // A radio switch heard for the first time gets its row.
        NewSwitch,
    };
    enum class Admission { Now, Deferred, Refused };

    // What a wait holds, as far as the actions care.
    enum class Holds {
        // Nothing of the device set (a question, a settings dialog).
        Nothing,
        // Devices of the set: a rebuild, a value being written, a send.
        DeviceSet,
        // A dialog that shows one device and is closed as Cancel before a
        // rebuild or a suspend frees it.
        Dialog,
    };

    struct Hooks {
        // Runs work on the main loop once the event handled now is done.
        // Without it deferred work runs when the outermost wait ends.
        std::function<void(std::function<void()>)> post;
        // Tells the operator that `action` was refused; `waitingFor` names
        // the wait that is running (the outermost one's text).
        std::function<void(Action action, const std::string& waitingFor)> refused;
        std::function<void(const std::string&)> log;
    };

    // The gate of the calling thread's main loop.
    static WaitGate& main();

    WaitGate() = default;
    explicit WaitGate(Hooks hooks) : hooks_(std::move(hooks)) {}
    WaitGate(const WaitGate&) = delete;
    WaitGate& operator=(const WaitGate&) = delete;

    // Each sets one hook and returns the one set before (whoever goes puts
    // it back).
    using Post = std::function<void(std::function<void()>)>;
    using Refused = std::function<void(Action action, const std::string& waitingFor)>;
    Post setPost(Post post) { return std::exchange(hooks_.post, std::move(post)); }
    Refused setRefused(Refused refused) { return std::exchange(hooks_.refused, std::move(refused)); }
    void setLog(std::function<void(const std::string&)> log) { hooks_.log = std::move(log); }

    // A nested wait, for as long as it lives. `giveUp` ends the wait early
    // (a dialog rejected, a pending call abandoned); it is called when the
    // program ends, for `Holds::Dialog` also before a rebuild, and for every
    // wait that holds no device of the set before a suspend. `what` names
    // the wait for the operator and the log. A wait that `takesSetApart`
    // (the set cleared or built) keeps held work queued until it has ended:
    // held work names devices of the set, which are being freed or are not
    // there yet.
    class Wait {
      public:
        Wait(WaitGate& gate, std::string what, Holds holds = Holds::Nothing,
             std::function<void()> giveUp = {}, bool takesSetApart = false);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

      private:
        friend class WaitGate;
        WaitGate& gate_;
        std::size_t id_;
    };

    bool waiting() const { return !waits_.empty(); }
    // A wait holds devices of the set, or a dialog holds one.
    bool holds(Holds holds) const;
    // The running waits, outermost first.
    std::vector<std::string> waits() const;

    // What becomes of `action` asked for while waits holding `set` and
    // `dialog` run (both false: no wait).
    static Admission Policy(Action action, bool waiting, bool holdsDialog);

    // Runs `fn` now, defers it, or refuses it (the operator is told).
    // `once`: a deferred action with the same non-empty key is queued once.
    Admission ask(Action action, std::function<void()> fn, std::string once = {});
    // "Run now or after the wait" for a handler that asks again itself:
    // while a wait runs, `again` is deferred (or `action` refused) and true
    // says the caller returns; without a wait false, and the caller goes on.
    bool later(Action action, std::function<void()> again, std::string once = {});
    // For an action that cannot be put off (it asks the operator first, or
    // names what it works on by what is there now): true, and the operator
    // is told, while any wait runs.
    bool refuses(Action action);
    // Work put off only by `wait` (a value that arrived while another one
    // waited for the spreadsheet): queued with the deferred actions, in the
    // order it came, and run from the main loop once `wait` has ended and
    // nothing queued before it waits any longer. One queue, so a value and an
    // action asked for after it never swap.
    void hold(const Wait& wait, std::function<void()> fn);
    // The device set is about to be freed (a rebuild, a load, a delete, a
    // suspend): held work that is free to go runs now, while the devices it
    // names still exist, together with what was queued before the action
    // that frees the set, in their order. Of what was asked after that
    // action only held work leaves early (values and skips measured before
    // the set goes); the operator's actions (a save, a radio click, a reset)
    // keep their place behind it and act on the set as it is then, and held
    // work asked after a step of the measuring cycle waits behind that step.
    // Actions that free or end the set themselves (a rebuild, a power event,
    // the end) stay queued, in their order, behind it. Nothing runs while a
    // wait runs (the set is in use below); held work then goes once the
    // waits have ended and finds the set changed.
    void deliverHeld();
    // What `ask` would answer now, without running or queueing anything.
    Admission admit(Action action) const { return Policy(action, waiting(), holds(Holds::Dialog)); }

    // The program's end was asked for inside a wait: every running wait has
    // given up, and one that starts before the outermost has ended returns
    // at once.
    bool ending() const { return ending_; }

    // The program's end has begun, and the display may be gone by then (a
    // shutdown ends the X server beside the program; Qt ends the process
    // from inside the first round of window events after its connection
    // broke). Every wait from here on takes only the work posted to the main
    // thread (the workers' messages, main-loop tasks), no window events,
    // and no dialog opens.
    void holdWindowEvents(bool held = true) { windowEventsHeld_ = held; }
    bool windowEventsHeld() const { return windowEventsHeld_; }

    // The program ends now (no wait runs): what was put off and has not run
    // yet never will. A save the operator asked for runs here, before the
    // end frees the station; anything else is logged as not done.
    void beforeEnd();

  private:
    struct Entry {
        std::size_t id;
        std::string what;
        Holds holds;
        std::function<void()> giveUp;
        bool takesSetApart = false;
    };
    struct Deferred {
        Action action;
        std::function<void()> fn;
        std::string once;
        // Held by this wait only (see hold); 0: until every wait has ended.
        std::size_t heldBy = 0;
        // The order it was first queued in.
        std::size_t seq = 0;
    };
    std::size_t enter(std::string what, Holds holds, std::function<void()> giveUp, bool takesSetApart);
    void queue(Deferred d);
    // A wait runs that takes the set apart: held work stays queued.
    bool heldKeptBack() const;
    void leave(std::size_t id);
    // Gives up the waits that hold what `holds` admits.
    void giveUp(bool (*which)(Holds));
    void runDeferred();
    // Lets the held work at the front of the queue go whose wait has ended.
    void releaseHeld();
    void run(Deferred d);
    void runPosted(std::size_t id);
    void log(const std::string& text) const;

    Hooks hooks_;
    std::vector<Entry> waits_;
    std::vector<Deferred> deferred_;
    // Deferred work handed to the main loop and not run yet, by its number.
    std::vector<std::pair<std::size_t, Deferred>> posted_;
    std::size_t nextId_ = 1;
    // The place in the queue of the deferred action running now (0: none):
    // what was asked after it is younger than the set's rebuild it starts.
    std::size_t runningSeq_ = 0;
    bool ending_ = false;
    bool windowEventsHeld_ = false;
};

// The text that names an action for the log.
const char* ActionName(WaitGate::Action action);

}  // namespace quorix
