#include "ui/runtime/WaitGate.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace quorix {

WaitGate& WaitGate::main() {
    // One per thread: the GUI thread's waits are the program's; a test or a
    // command-line mode that pumps on another thread has a gate of its own.
    thread_local WaitGate gate;
    return gate;
}

WaitGate::Wait::Wait(WaitGate& gate, std::string what, Holds holds, std::function<void()> giveUp,
                     bool takesSetApart)
    : gate_(gate), id_(gate.enter(std::move(what), holds, std::move(giveUp), takesSetApart)) {}

WaitGate::Wait::~Wait() {
    gate_.leave(id_);
}

std::size_t WaitGate::enter(std::string what, Holds holds, std::function<void()> giveUp, bool takesSetApart) {
    const std::size_t id = nextId_++;
    waits_.push_back({id, std::move(what), holds, std::move(giveUp), takesSetApart});
    return id;
}

void WaitGate::queue(Deferred d) {
    if (d.seq == 0) d.seq = nextId_++;
    // In the order first queued: work taken back from the main loop's queue
    // (see runPosted) is older than what was asked for since.
    const auto at = std::upper_bound(deferred_.begin(), deferred_.end(), d.seq,
                                     [](std::size_t seq, const Deferred& e) { return seq < e.seq; });
    deferred_.insert(at, std::move(d));
}

bool WaitGate::heldKeptBack() const {
    return std::any_of(waits_.begin(), waits_.end(), [](const Entry& e) { return e.takesSetApart; });
}

void WaitGate::leave(std::size_t id) {
    // Waits end in the reverse order of their start (they live on the
    // stack); looked up all the same, so a wrong order costs nothing worse
    // than a wrong name in the log.
    const auto it = std::find_if(waits_.begin(), waits_.end(), [id](const Entry& e) { return e.id == id; });
    if (it != waits_.end()) waits_.erase(it);
    if (waits_.empty())
        runDeferred();
    else
        releaseHeld();
}

void WaitGate::hold(const Wait& wait, std::function<void()> fn) {
    queue({Action::Cycle, std::move(fn), {}, wait.id_});
    // A wait that has ended already holds nothing.
    releaseHeld();
}

void WaitGate::releaseHeld() {
    // Only from the front: work queued after an action that waits for the
    // outermost wait stays behind it.
    std::size_t n = 0;
    const bool keptBack = heldKeptBack();
    while (n < deferred_.size()) {
        const std::size_t by = deferred_[n].heldBy;
        const bool running =
            by == 0 || keptBack ||
            std::any_of(waits_.begin(), waits_.end(), [by](const Entry& e) { return e.id == by; });
        if (running) break;
        ++n;
    }
    if (n == 0) return;
    std::vector<Deferred> released(
        std::make_move_iterator(deferred_.begin()),
        std::make_move_iterator(deferred_.begin() + static_cast<std::ptrdiff_t>(n)));
    deferred_.erase(deferred_.begin(), deferred_.begin() + static_cast<std::ptrdiff_t>(n));
    for (Deferred& d : released) run(std::move(d));
}

bool WaitGate::holds(Holds what) const {
    return std::any_of(waits_.begin(), waits_.end(), [what](const Entry& e) { return e.holds == what; });
}

std::vector<std::string> WaitGate::waits() const {
    std::vector<std::string> names;
    names.reserve(waits_.size());
    for (const Entry& e : waits_) names.push_back(e.what);
    return names;
}

WaitGate::Admission WaitGate::Policy(Action action, bool waiting, bool holdsDialog) {
    if (!waiting) return Admission::Now;
    switch (action) {
        // Once the waits have given up and the stack has unwound.
        case Action::End:
        // In the order they came; a rebuild asked for several times counts once.
        case Action::Power:
        case Action::Rebuild:
        // A reset or a step back landing in a value's write would shift the
        // walk under it; afterwards it acts on the cycle as the operator saw it.
        case Action::Cycle:
        // Links opened or closed, a switch's row added, once the set stands.
        case Action::Radio:
        case Action::NewSwitch:
            return Admission::Deferred;
        // Afterwards the station written is the whole set; a dialog open
        // holds the device's edits, which are not saved under it.
        case Action::Save:
            return holdsDialog ? Admission::Refused : Admission::Deferred;
        // A file the operator chose, a device named by its number in the
        // set that is there now, a dialog that would block the wait below
        // it: each is asked for again by the operator once the wait is over.
        case Action::Load:
        case Action::Delete:
        case Action::EditDevice:
        case Action::AddRadioDevice:
        case Action::OpenDialog:
        case Action::Barcode:
            return Admission::Refused;
    }
    return Admission::Refused;
}

WaitGate::Admission WaitGate::ask(Action action, std::function<void()> fn, std::string once) {
    const Admission a = admit(action);
    switch (a) {
        case Admission::Now:
            if (fn) fn();
            break;
        case Admission::Deferred: {
            const bool queued =
                !once.empty() && std::any_of(deferred_.begin(), deferred_.end(),
                                             [&](const Deferred& d) { return d.once == once; });
            if (!queued) queue({action, std::move(fn), std::move(once)});
            log(std::string("Deferred until the wait has ended: ") + ActionName(action));
            if (action == Action::End) {
                ending_ = true;
                giveUp([](Holds) { return true; });
            } else if (action == Action::Power) {
                // The machine sleeps soon after it has told us: a question or
                // a dialog left open would hold the suspend's steps until the
                // operator is back. They end as Cancel; what holds the set
                // (a rebuild, a value's write) keeps its own bound.
                giveUp([](Holds h) { return h != Holds::DeviceSet; });
            } else if (action == Action::Rebuild) {
                // Its work frees the device a dialog shows: the dialog goes first.
                giveUp([](Holds h) { return h == Holds::Dialog; });
            }
            break;
        }
        case Admission::Refused:
            refuses(action);
            break;
    }
    return a;
}

bool WaitGate::later(Action action, std::function<void()> again, std::string once) {
    if (!waiting()) return false;
    ask(action, std::move(again), std::move(once));
    return true;
}

bool WaitGate::refuses(Action action) {
    if (!waiting()) return false;
    log(std::string("Refused while waiting for ") + waits_.front().what + ": " + ActionName(action));
    if (hooks_.refused) hooks_.refused(action, waits_.front().what);
    return true;
}

void WaitGate::giveUp(bool (*which)(Holds)) {
    // Each give-up only asks its wait to end; none frees anything. Taken
    // from a copy: a give-up may end a wait (and so change the list) at once.
    std::vector<std::function<void()>> calls;
    for (const Entry& e : waits_)
        if (e.giveUp && which(e.holds)) calls.push_back(e.giveUp);
    // Innermost first: an outer dialog's loop ends only after the inner ones.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) (*it)();
}

void WaitGate::runDeferred() {
    // The end's give-up is over with the outermost wait: a question the end
    // asks itself is a wait of its own and must not return at once.
    ending_ = false;
    if (deferred_.empty()) return;
    for (Deferred& d : std::exchange(deferred_, {})) run(std::move(d));
}

void WaitGate::run(Deferred d) {
    // Kept until it runs, so the end can still do what it must.
    const std::size_t id = nextId_++;
    posted_.emplace_back(id, std::move(d));
    if (hooks_.post)
        hooks_.post([this, id] { runPosted(id); });
    else
        runPosted(id);
}

void WaitGate::runPosted(std::size_t id) {
    const auto it =
        std::find_if(posted_.begin(), posted_.end(), [id](const auto& p) { return p.first == id; });
    // Run already by the end.
    if (it == posted_.end()) return;
    Deferred d = std::move(it->second);
    posted_.erase(it);
    // Held work checks for a wait itself, but never runs while the set is
    // taken apart or built: back into the queue, in its place, until then.
    // An action is asked again when it runs: work run before it may have
    // started a wait of its own meanwhile.
    if (d.heldBy != 0) {
        if (heldKeptBack()) {
            queue(std::move(d));
            return;
        }
        if (d.fn) d.fn();
        return;
    }
    // The action runs in the place it was asked in: deliverHeld tells what
    // was asked after it by this.
    struct Running {
        std::size_t& seq;
        std::size_t before;
        ~Running() { seq = before; }
    } running{runningSeq_, std::exchange(runningSeq_, d.seq)};
    ask(d.action, std::move(d.fn), std::move(d.once));
}

void WaitGate::deliverHeld() {
    const auto freesSet = [](const Deferred& d) {
        return d.action == Action::Rebuild || d.action == Action::Power || d.action == Action::End;
    };
    // Asked after the action running now, which frees the set: 0 when it was
    // not deferred (then everything queued is older than it).
    const std::size_t since = runningSeq_;
    const auto askedAfter = [since](const Deferred& d) { return since != 0 && d.seq > since; };
    // Work run here may wait for the spreadsheet again, and values held
    // meanwhile are queued anew: a few rounds take those too, and a steady
    // stream of values cannot hold the set's rebuild off for ever.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds && !waiting(); ++round) {
        // In their order, up to the last held work that may leave.
        std::vector<std::size_t> ids;
        std::size_t leaving = 0;
        for (const auto& [id, d] : posted_) {
            if (d.heldBy != 0) {
                ids.push_back(id);
                leaving = ids.size();
                continue;
            }
            if (askedAfter(d)) {
                // A value measured after a reset or a step back belongs to
                // the walk that step leaves behind: it does not overtake it.
                if (d.action == Action::Cycle) break;
                continue;
            }
            if (!freesSet(d)) ids.push_back(id);
        }
        if (leaving == 0) return;
        ids.resize(leaving);
        for (std::size_t id : ids) runPosted(id);
    }
}

void WaitGate::beforeEnd() {
    // Posted work is older than what is still deferred.
    std::vector<Deferred> left;
    for (auto& p : std::exchange(posted_, {})) left.push_back(std::move(p.second));
    for (Deferred& d : std::exchange(deferred_, {})) left.push_back(std::move(d));
    for (Deferred& d : left) {
        if (d.heldBy != 0) {
            log("Not done before the end: a value held behind a spreadsheet wait");
        } else if (d.action == Action::Save && d.fn) {
            log("Run before the end: " + std::string(ActionName(d.action)));
            // The end goes on whatever the save met.
            try {
                d.fn();
            } catch (const std::exception& e) {
                log(std::string("Failed before the end: ") + e.what());
            }
        } else if (d.action != Action::End) {
            log("Not done before the end: " + std::string(ActionName(d.action)));
        }
    }
}

void WaitGate::log(const std::string& text) const {
    if (hooks_.log) hooks_.log(text);
}

const char* ActionName(WaitGate::Action action) {
    switch (action) {
        case WaitGate::Action::End:
            return "end of the program";
        case WaitGate::Action::Power:
            return "suspend or resume";
        case WaitGate::Action::Rebuild:
            return "rebuild of the device set";
        case WaitGate::Action::Save:
            return "save of the station";
        case WaitGate::Action::Load:
            return "load of a station";
        case WaitGate::Action::Delete:
            return "delete of a device";
        case WaitGate::Action::EditDevice:
            return "dialog on a device";
        case WaitGate::Action::AddRadioDevice:
            return "radio device added";
        case WaitGate::Action::OpenDialog:
            return "settings dialog";
        case WaitGate::Action::Cycle:
            return "measuring cycle reset or step back";
        case WaitGate::Action::Barcode:
            return "barcode";
        case WaitGate::Action::Radio:
            return "radio links switched";
        case WaitGate::Action::NewSwitch:
            return "radio switch added";
    }
    return "action";
}

}  // namespace quorix
