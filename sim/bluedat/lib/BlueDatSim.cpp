// The blue-DAT simulator library: the receiver library's 15 functions over a
// simulated radio, with callbacks from a thread of its own. Built as a shared
// library so the program loads it exactly as it loads the real one.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/bluedat/BlueDatApi.h"
#include "sim/bluedat/BlueDatSimApi.h"

// Exports each function under its plain C name with default visibility, so dlsym finds it by that
// name.
#define BDSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The state of one gauge in the air, keyed by serial in gauges_. acks counts SendAcknowledge
// calls, nextValue is what each RequestMeasurementValue delivers, and state holds what SetState
// stores and GetState reads.
struct Gauge {
    int switchOffTime = 0;
    bool on = false;
    int type = 1;
    bool announcing = false;
    int acks = 0;
    std::string nextValue = "0.000";
    std::map<std::string, std::string> state;
};

// One pending callback: Value uses serial and value, Transmitter uses serial and state, and
// Receiver uses state only.
struct Event {
    enum Kind { Value, Transmitter, Receiver } kind;
    std::string serial;
    std::string value;
    int state = 0;
};

// The one radio behind every exported function. Its fields are read and written under mutex_, and
// changed_ signals both a newly queued event and the end of a callback.
class Simulator {
  public:
    Simulator() : thread_([this] { run(); }) {}

    // Runs when the library is unloaded: the callback thread ends before the
    // code it runs goes away.
    ~Simulator() {
        {
            std::lock_guard lock(mutex_);
            // stop_ is set under the lock, so run() cannot miss it between testing its predicate
            // and going to sleep.
            stop_ = true;
        }
        changed_.notify_all();
        // If a callback is running, join waits for it to return first.
        thread_.join();
    }

    std::mutex mutex_;
    std::condition_variable changed_;

    // 0 makes every receiver function answer BLUEDAT_ERR_NO_RECEIVER through enter().
    int receivers_ = 1;
    bool search_ = false;
    // The serials found by the search, in the order found and without repeats;
    // GetNewTransmitterSerialnumber indexes into this.
    std::vector<std::string> found_;
    // A serial may be in list_ without being here; that is what separates -4 (no answer) from -2
    // (not in the list).
    std::map<std::string, Gauge> gauges_;
    std::set<std::string> list_;
    std::vector<std::string> calls_;
    // Maps a function name to the result it answers instead of doing its work; an entry lasts
    // until reset.
    std::map<std::string, int> forced_;
    int lastValueResult_ = 0;

    BlueDatOnNewMeasurementValue onValue_ = nullptr;
    BlueDatOnTransmitterStateChanged onTransmitter_ = nullptr;
    BlueDatOnReceiverStateChanged onReceiver_ = nullptr;

    // Callbacks stay registered. Pending events are dropped, but an event already taken by run()
    // is still delivered.
    void reset() {
        std::lock_guard lock(mutex_);
        receivers_ = 1;
        search_ = false;
        found_.clear();
        gauges_.clear();
        list_.clear();
        calls_.clear();
        forced_.clear();
        events_.clear();
        lastValueResult_ = 0;
    }

    // Under the lock.
    void queue(Event event) {
        // Callers hold mutex_. The notify wakes run() and any waitIdle, whose predicate now fails
        // until the event has been delivered.
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    int registerCallbacks(BlueDatOnNewMeasurementValue onValue,
                          BlueDatOnTransmitterStateChanged onTransmitter,
                          BlueDatOnReceiverStateChanged onReceiver) {
        std::unique_lock lock(mutex_);
        calls_.emplace_back("RegisterCallBackFunctions");
        onValue_ = onValue;
        onTransmitter_ = onTransmitter;
        onReceiver_ = onReceiver;
        // Passing three null pointers is how a caller unregisters.
        if (!onValue && !onTransmitter && !onReceiver) {
            // Events meant for the old callbacks go nowhere; the caller may
            // free what they use once this returns.
            events_.clear();
            // Waits out a delivery in progress, but not on the callback thread itself: there the
            // running callback is the caller, and the wait would never end.
            if (std::this_thread::get_id() != thread_.get_id())
                changed_.wait(lock, [this] { return !callbackRunning_; });
        }
        return BLUEDAT_OK;
    }

    // Returns true at once when nothing is queued and nothing runs, and false on timeout. A
    // callback that queues another event keeps it waiting longer.
    bool waitIdle(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return events_.empty() && !callbackRunning_; });
    }

  private:
    // Takes events in queue order and delivers each one before taking the next, so callbacks never
    // overlap.
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || !events_.empty(); });
            if (stop_) return;
            Event event = std::move(events_.front());
            events_.pop_front();
            // The pointers are copied under the lock, so an event goes to the callbacks registered
            // when it left the queue, even if registration changes during the call.
            const auto onValue = onValue_;
            const auto onTransmitter = onTransmitter_;
            const auto onReceiver = onReceiver_;
            // Lets waitIdle and registerCallbacks see a delivery in progress while the lock is
            // released.
            callbackRunning_ = true;
            // The callback may call back into the library.
            lock.unlock();
            // An event with no callback registered leaves result at 0.
            int result = 0;
            switch (event.kind) {
                case Event::Value:
                    if (onValue) result = onValue(event.serial.c_str(), event.value.c_str());
                    break;
                case Event::Transmitter:
                    if (onTransmitter) result = onTransmitter(event.serial.c_str(), event.state);
                    break;
                case Event::Receiver:
                    if (onReceiver) result = onReceiver(event.state);
                    break;
            }
            lock.lock();
            // Only a Value event that reached a callback updates lastValueResult_; a Value event
            // with no callback keeps the earlier result.
            if (event.kind == Event::Value && onValue) lastValueResult_ = result;
            callbackRunning_ = false;
            // Wakes waitIdle and a registerCallbacks waiting for callbackRunning_ to clear.
            changed_.notify_all();
        }
    }

    std::deque<Event> events_;
    bool callbackRunning_ = false;
    bool stop_ = false;
    // Last member: started once everything above exists.
    std::thread thread_;
};

// The instance is built on the first call to any exported function, once even when several threads
// call at the same time. Its destructor runs when the library is unloaded or the process exits.
Simulator& sim() {
    static Simulator instance;
    return instance;
}

// Maps a null pointer to the empty string, so a null serial and "" name the same gauge and the
// same list entry.
std::string str(const char* s) {
    return s ? std::string(s) : std::string();
}

// The common head of a receiver function, under the lock: logs the call and
// answers a forced result or -15 without a receiver. Returns true when the
// function may go on.
bool enter(const std::string& name, const std::string& args, int& result) {
    // The call is logged before any check, so calls answered with a forced result or with -15
    // appear in the log too.
    Simulator& s = sim();
    s.calls_.push_back(name + "(" + args + ")");
    // A forced result is checked before the receiver count. Forcing 0 makes a function answer 0
    // even with no receiver, and it skips that function's own work.
    if (auto it = s.forced_.find(name); it != s.forced_.end()) {
        result = it->second;
        return false;
    }
    if (s.receivers_ <= 0) {
        result = BLUEDAT_ERR_NO_RECEIVER;
        return false;
    }
    return true;
}

// A transmitter the receiver can talk to: in its list and in the air.
Gauge* listed(const std::string& serial, int& result) {
    // The list is checked first: a gauge in the air but not listed gives -2, and a listed serial
    // that is not in the air gives -4.
    Simulator& s = sim();
    if (!s.list_.count(serial)) {
        result = BDSIM_ERR_NOT_IN_LIST;
        return nullptr;
    }
    auto it = s.gauges_.find(serial);
    if (it == s.gauges_.end()) {
        result = BDSIM_ERR_NO_ANSWER;
        return nullptr;
    }
    return &it->second;
}

// Every caller passes length > 0. At most length-1 bytes are copied and a terminator always
// follows; "A1B2" into length 3 gives "A1" and a zero.
void copyOut(const std::string& text, char* buffer, int length) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

}  // namespace

// ---- the receiver library --------------------------------------------------

BDSIM_EXPORT int RegisterCallBackFunctions(BlueDatOnNewMeasurementValue onValue,
                                           BlueDatOnTransmitterStateChanged onTransmitter,
                                           BlueDatOnReceiverStateChanged onReceiver) {
    // Takes the lock inside registerCallbacks, because that function may have to wait on it.
    return sim().registerCallbacks(onValue, onTransmitter, onReceiver);
}

BDSIM_EXPORT int GetSearchMode(void) {
    // Each receiver function holds mutex_ for its whole body, and enter() and listed() rely on
    // that lock being held.
    std::lock_guard lock(sim().mutex_);
    int r = 0;
    if (!enter("GetSearchMode", "", r)) return r;
    return sim().search_ ? 1 : 0;
}

BDSIM_EXPORT int SetSearchMode(int iOn) {
    std::lock_guard lock(sim().mutex_);
    int r = 0;
    if (!enter("SetSearchMode", std::to_string(iOn), r)) return r;
    Simulator& s = sim();
    // Turning the search on when it was off restarts found_ with the gauges already announcing, in
    // serial order since gauges_ is a map. Turning it on while already on, or turning it off,
    // keeps found_, so the count still reports the last search.
    if (iOn && !s.search_) {
        // A new search forgets what the last one found.
        s.found_.clear();
        for (const auto& [serial, gauge] : s.gauges_)
            if (gauge.announcing) s.found_.push_back(serial);
    }
    s.search_ = iOn != 0;
    return BLUEDAT_OK;
}

BDSIM_EXPORT int GetNewTransmitterCount(void) {
    std::lock_guard lock(sim().mutex_);
    int r = 0;
    if (!enter("GetNewTransmitterCount", "", r)) return r;
    return static_cast<int>(sim().found_.size());
}

BDSIM_EXPORT int GetNewTransmitterSerialnumber(int iIndex, char* szBuffer, int iBufferLen) {
    std::lock_guard lock(sim().mutex_);
    int r = 0;
    if (!enter("GetNewTransmitterSerialnumber", std::to_string(iIndex), r)) return r;
    Simulator& s = sim();
    // An index equal to the count is out of range: with 2 found, only 0 and 1 are valid.
    if (!szBuffer || iBufferLen <= 0 || iIndex < 0 || iIndex >= static_cast<int>(s.found_.size()))
        return BDSIM_ERR_BAD_ARGUMENT;
    copyOut(s.found_[static_cast<std::size_t>(iIndex)], szBuffer, iBufferLen);
    return BLUEDAT_OK;
}

BDSIM_EXPORT int AddTransmitter(const char* szSerial) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("AddTransmitter", serial, r)) return r;
    // A null or empty serial is rejected only after the call is logged. The gauge need not be in
    // the air, and adding a serial twice changes nothing because list_ is a set.
    if (serial.empty()) return BDSIM_ERR_BAD_ARGUMENT;
    sim().list_.insert(serial);
    return BLUEDAT_OK;
}

BDSIM_EXPORT int RemoveTransmitter(const char* szSerial) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("RemoveTransmitter", serial, r)) return r;
    // erase returns the number removed, so a serial that was not listed answers -2.
    return sim().list_.erase(serial) ? BLUEDAT_OK : BDSIM_ERR_NOT_IN_LIST;
}

BDSIM_EXPORT int SendAcknowledge(const char* szSerial, int iLedCode) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    // The LED code is only written to the log.
    if (!enter("SendAcknowledge", serial + "," + std::to_string(iLedCode), r)) return r;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    // Counts acknowledges whether the gauge is on or off; BDSim_AckCount reads this count back.
    ++gauge->acks;
    return BLUEDAT_OK;
}

BDSIM_EXPORT int RequestMeasurementValue(const char* szSerial, int iLedCode) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("RequestMeasurementValue", serial + "," + std::to_string(iLedCode), r)) return r;
    // "00" addresses the receiver itself.
    if (serial == "00") return BLUEDAT_OK;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    if (!gauge->on) return BDSIM_ERR_NO_ANSWER;
    // The value reaches the value callback later, on the callback thread. The same nextValue is
    // sent on every request until BDSim_SetNextValue changes it.
    sim().queue({Event::Value, serial, gauge->nextValue, 0});
    return BLUEDAT_OK;
}

BDSIM_EXPORT int ShutDownTransmitter(const char* szSerial) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("ShutDownTransmitter", serial, r)) return r;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    if (!gauge->on) return BDSIM_ERR_NO_ANSWER;
    gauge->on = false;
    // The OFF event is queued only when the gauge was on; a second shutdown answers -4 and reports
    // nothing.
    sim().queue({Event::Transmitter, serial, {}, BLUEDAT_TRANSMITTER_OFF});
    return BLUEDAT_OK;
}

BDSIM_EXPORT int SetSwitchOffTime(const char* szSerial, int iSeconds) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("SetSwitchOffTime", serial + "," + std::to_string(iSeconds), r)) return r;
    // A negative time is rejected before the list lookup, so -3 takes precedence over -2 and -4.
    if (iSeconds < 0) return BDSIM_ERR_BAD_ARGUMENT;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    // The time can be changed only while the gauge is on; GetSwitchOffTime reads it in either
    // state.
    if (!gauge->on) return BDSIM_ERR_NO_ANSWER;
    gauge->switchOffTime = iSeconds;
    return BLUEDAT_OK;
}

BDSIM_EXPORT int GetSwitchOffTime(const char* szSerial) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("GetSwitchOffTime", serial, r)) return r;
    Gauge* gauge = listed(serial, r);
    return gauge ? gauge->switchOffTime : r;
}

BDSIM_EXPORT int GetTransmitterType(const char* szSerial) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("GetTransmitterType", serial, r)) return r;
    Gauge* gauge = listed(serial, r);
    // No function in this library changes type, so every gauge answers 1.
    return gauge ? gauge->type : r;
}

BDSIM_EXPORT int GetState(const char* szSerial, const char* szKey, char* szBuffer, int iBufferLen) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("GetState", serial + "," + str(szKey), r)) return r;
    // The buffer is checked before the list. An unknown key answers success with an empty string.
    if (!szBuffer || iBufferLen <= 0) return BDSIM_ERR_BAD_ARGUMENT;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    const auto it = gauge->state.find(str(szKey));
    copyOut(it == gauge->state.end() ? std::string() : it->second, szBuffer, iBufferLen);
    return BLUEDAT_OK;
}

BDSIM_EXPORT int SetState(const char* szSerial, const char* szKey, const char* szValue) {
    std::lock_guard lock(sim().mutex_);
    const std::string serial = str(szSerial);
    int r = 0;
    if (!enter("SetState", serial + "," + str(szKey) + "," + str(szValue), r)) return r;
    Gauge* gauge = listed(serial, r);
    if (!gauge) return r;
    // Stores the value even while the gauge is off, creating the key or overwriting it.
    gauge->state[str(szKey)] = str(szValue);
    return BLUEDAT_OK;
}

// ---- control ---------------------------------------------------------------

BDSIM_EXPORT void BDSim_Reset(void) {
    sim().reset();
}

BDSIM_EXPORT void BDSim_SetReceiverCount(int count) {
    std::lock_guard lock(sim().mutex_);
    // Negative counts become 0. No event is queued, unlike PlugReceiver and UnplugReceiver.
    sim().receivers_ = std::max(count, 0);
}

BDSIM_EXPORT void BDSim_PlugReceiver(void) {
    std::lock_guard lock(sim().mutex_);
    ++sim().receivers_;
    sim().queue({Event::Receiver, {}, {}, BLUEDAT_RECEIVER_ADDED});
}

BDSIM_EXPORT void BDSim_UnplugReceiver(void) {
    std::lock_guard lock(sim().mutex_);
    // The count never drops below 0.
    sim().receivers_ = std::max(sim().receivers_ - 1, 0);
    // Reported every time, as the receiver's driver does, even when the
    // count had already reached 0.
    sim().queue({Event::Receiver, {}, {}, BLUEDAT_RECEIVER_REMOVED});
}

BDSIM_EXPORT void BDSim_AddGauge(const char* serial, int switchOffTime) {
    std::lock_guard lock(sim().mutex_);
    // operator[] creates a new gauge, switched off, or changes only the time of an existing one
    // and keeps its other fields.
    Gauge& gauge = sim().gauges_[str(serial)];
    gauge.switchOffTime = switchOffTime;
}

BDSIM_EXPORT void BDSim_Announce(const char* serial) {
    std::lock_guard lock(sim().mutex_);
    Simulator& s = sim();
    const std::string id = str(serial);
    // Creates the gauge if it is not in the air yet. The flag stays set until reset, so every
    // later search finds the gauge again.
    s.gauges_[id].announcing = true;
    // During a search the gauge is found at once, and only once.
    if (s.search_ && std::find(s.found_.begin(), s.found_.end(), id) == s.found_.end())
        s.found_.push_back(id);
}

namespace {

// An unknown serial is ignored and no gauge is created. Only ON and OFF change the on flag; CONFIG
// and other states leave it as it is.
void setState(const char* serial, int state) {
    std::lock_guard lock(sim().mutex_);
    Simulator& s = sim();
    const std::string id = str(serial);
    auto it = s.gauges_.find(id);
    if (it == s.gauges_.end()) return;
    if (state == BLUEDAT_TRANSMITTER_ON) it->second.on = true;
    if (state == BLUEDAT_TRANSMITTER_OFF) it->second.on = false;
    // The state changes either way, but it is reported only with a receiver plugged in and the
    // transmitter in the list.
    if (s.receivers_ > 0 && s.list_.count(id)) s.queue({Event::Transmitter, id, {}, state});
}

}  // namespace

BDSIM_EXPORT void BDSim_SwitchOn(const char* serial) {
    setState(serial, BLUEDAT_TRANSMITTER_ON);
}

BDSIM_EXPORT void BDSim_SwitchOff(const char* serial) {
    setState(serial, BLUEDAT_TRANSMITTER_OFF);
}

BDSIM_EXPORT void BDSim_EnterConfig(const char* serial) {
    setState(serial, BLUEDAT_TRANSMITTER_CONFIG);
}

BDSIM_EXPORT void BDSim_SendState(const char* serial, int state) {
    setState(serial, state);
}

BDSIM_EXPORT int BDSim_SendValue(const char* serial, const char* value) {
    std::lock_guard lock(sim().mutex_);
    Simulator& s = sim();
    const std::string id = str(serial);
    // Neither logged nor subject to forced results, and it does not ask whether the gauge is in
    // the air or switched on.
    if (s.receivers_ <= 0) return BLUEDAT_ERR_NO_RECEIVER;
    if (!s.list_.count(id)) return BDSIM_ERR_NOT_IN_LIST;
    s.queue({Event::Value, id, str(value), 0});
    return BLUEDAT_OK;
}

BDSIM_EXPORT void BDSim_SetNextValue(const char* serial, const char* value) {
    std::lock_guard lock(sim().mutex_);
    // Creates the gauge, switched off, when the serial is not in the air yet.
    sim().gauges_[str(serial)].nextValue = str(value);
}

BDSIM_EXPORT int BDSim_AckCount(const char* serial) {
    std::lock_guard lock(sim().mutex_);
    const auto it = sim().gauges_.find(str(serial));
    // An unknown serial reads as 0 acknowledges, while BDSim_SwitchOffTime answers -1 for one.
    return it == sim().gauges_.end() ? 0 : it->second.acks;
}

BDSIM_EXPORT int BDSim_SwitchOffTime(const char* serial) {
    std::lock_guard lock(sim().mutex_);
    const auto it = sim().gauges_.find(str(serial));
    return it == sim().gauges_.end() ? -1 : it->second.switchOffTime;
}

BDSIM_EXPORT int BDSim_InList(const char* serial) {
    std::lock_guard lock(sim().mutex_);
    return sim().list_.count(str(serial)) ? 1 : 0;
}

BDSIM_EXPORT int BDSim_SearchMode(void) {
    std::lock_guard lock(sim().mutex_);
    return sim().search_ ? 1 : 0;
}

BDSIM_EXPORT int BDSim_CallbacksRegistered(void) {
    std::lock_guard lock(sim().mutex_);
    return sim().onValue_ || sim().onTransmitter_ || sim().onReceiver_ ? 1 : 0;
}

BDSIM_EXPORT int BDSim_LastValueCallbackResult(void) {
    std::lock_guard lock(sim().mutex_);
    return sim().lastValueResult_;
}

BDSIM_EXPORT int BDSim_CallLog(char* buffer, int length) {
    std::lock_guard lock(sim().mutex_);
    std::string text;
    // Each call is followed by a newline, so a non-empty text ends with one.
    for (const std::string& call : sim().calls_) text += call + "\n";
    // The full length is returned even when the copy is cut short, so the caller can call again
    // with that length plus one.
    if (buffer && length > 0) copyOut(text, buffer, length);
    return static_cast<int>(text.size());
}

BDSIM_EXPORT void BDSim_ClearCallLog(void) {
    std::lock_guard lock(sim().mutex_);
    sim().calls_.clear();
}

BDSIM_EXPORT void BDSim_ForceResult(const char* function, int result) {
    std::lock_guard lock(sim().mutex_);
    // Keyed by the exact function name, such as "SetSearchMode"; a later call for the same name
    // replaces the result.
    sim().forced_[str(function)] = result;
}

BDSIM_EXPORT int BDSim_WaitIdle(int timeoutMs) {
    // Takes no lock here, because waitIdle takes it and releases it while waiting.
    return sim().waitIdle(timeoutMs) ? 1 : 0;
}
