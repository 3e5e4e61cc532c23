/*
 * Binds the blue-DAT receiver library to eight transmitter channels. The constructor loads the
 * library, claims the single process-wide callback slot and starts a worker thread. The main
 * thread then queues actions, and the worker takes them one at a time, advancing the search and
 * the pairing by one step per run of ThreadExecute. Library callbacks arrive on foreign threads
 * through three free entry functions that find the binding through gSlot, update the channel table
 * and post WM_BLUEDATMESSAGE. The running action and its channel change only under aktMutex_.
 * Destruction stops the worker before the callbacks are detached and the library is unloaded.
 */
#include "links/bluedat/EliasBlueDatLib.h"

#include <chrono>
#include <exception>
#include <shared_mutex>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {
namespace {

// The library's callbacks carry no context, so they find the binding here.
// A callback holds the slot shared while it runs; detaching takes it
// exclusively, which waits for running callbacks and keeps later ones out.
std::shared_mutex gSlotMutex;
// The binding that owns the library callbacks; while it is null the entry functions answer with
// their fallback values and reach no binding.
tEliasBlueDatLib* gSlot = nullptr;

// With no binding the answer is -1, the same answer the binding gives for a value it drops, so the
// value stays unacknowledged.
int EntryNewMeasurementValue(const char* szSerial, const char* szValue) {
    std::shared_lock lock(gSlotMutex);
    return gSlot ? gSlot->OnNewMeasurementValue(szSerial, szValue) : -1;
}

// With no binding a state change is answered 0, as the binding answers every state change.
int EntryTransmitterStateChanged(const char* szSerial, int iNewState) {
    std::shared_lock lock(gSlotMutex);
    return gSlot ? gSlot->OnTransmitterStateChanged(szSerial, iNewState) : 0;
}

int EntryReceiverStateChanged(int iNewState) {
    std::shared_lock lock(gSlotMutex);
    return gSlot ? gSlot->OnReceiverStateChanged(iNewState) : 0;
}

// Maps a null C string to an empty one, so the callbacks can build strings without checking each
// argument.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

}  // namespace

// A failed load or a slot held elsewhere does not stop construction: the channel table, the queue
// and the worker are set up in every case, and later actions end without library calls.
tEliasBlueDatLib::tEliasBlueDatLib(Setup setup) : setup_(std::move(setup)) {
    // Every step timing reads setup_.clock, so a binding built without a clock uses the system
    // clock.
    if (!setup_.clock) setup_.clock = &systemClock();
    // An exception while loading or registering is only logged; construction continues with the
    // channel table below.
    try {
        FrmDiag().Add("Load blueDAT DLL...");
        std::string error;
        // An empty path never tries a load; library_ stays null and the fixed error text is
        // logged.
        if (!setup_.libraryFile.empty())
            library_ = BlueDatLibrary::load(setup_.libraryFile, error);
        else
            error = "no library file configured";
        if (!library_) {
            // One line: a station without blue-DAT sees it at every start.
            FrmDiag().AddLog("Load blueDAT DLL Load FAILOR: " + error +
                             "; blue-DAT receivers are unavailable");
        } else {
            FrmDiag().Add("Load blueDAT DLL Load SUCCESS");
            // Each missing function is named once here; calling it later
            // only answers kUnavailable.
            for (const std::string& name : library_->missing())
                FrmDiag().AddLog("blueDAT: " + library_->file().string() + " lacks " + name +
                                 ", which stays unavailable");
            const auto& f = library_->functions();
            // Without the registration function no callbacks arrive and callbacksRegistered_ stays
            // false.
            if (f.RegisterCallBackFunctions) {
                bool slotFree = false;
                {
                    // The check and the claim happen under one exclusive lock, so of two bindings
                    // built at the same time only the first takes the slot.
                    std::unique_lock lock(gSlotMutex);
                    if (!gSlot) {
                        gSlot = this;
                        slotFree = true;
                    }
                }
                if (slotFree) {
                    // The slot is filled before registering, so a callback that arrives during
                    // registration already finds this binding. iResult_ keeps the registration
                    // result until the next Call overwrites it.
                    iResult_ = f.RegisterCallBackFunctions(
                        &EntryNewMeasurementValue, &EntryTransmitterStateChanged, &EntryReceiverStateChanged);
                    // Set whatever the registration returned, so DetachCallbacks always clears a
                    // slot this binding took.
                    callbacksRegistered_ = true;
                } else {
                    FrmDiag().AddLog(
                        "blueDAT: another binding holds the library callbacks; this one gets none");
                }
            }
        }
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Load blueDAT DLL EXCEPTION: ") + e.what());
    }
    channels_.ClearAllAssigments();
    // Queued before the thread exists, so the receiver check is the first action the worker takes.
    queue_.AddNextAction(tEB_Action::ebCtrlReceiver, 0);
    // The worker is started last, once the library, the slot and the queue are ready, because
    // ThreadExecute reads all of them.
    thread_ = std::make_unique<tTimerThread>("blueDAT", WorkerPriority::Normal);
    thread_->Start([this] { ThreadExecute(); });
}

tEliasBlueDatLib::~tEliasBlueDatLib() {
    // From here on every run of ThreadExecute returns without taking or stepping an action.
    closing_ = true;
    if (thread_) thread_->Close(std::chrono::milliseconds(kCloseBoundMs), setup_.mainLoop);
    // Joins when the bounded wait gave up: nothing below is freed while the
    // worker could still use it.
    thread_.reset();
    // Order matters: the worker is gone first, then the callbacks are detached, whose exclusive
    // lock waits for running callbacks, and only then is the library unloaded, so no library
    // function runs after the unload.
    Close();
    DetachCallbacks();
    library_.reset();
}

void tEliasBlueDatLib::DetachCallbacks() {
    // Only a binding that took the slot touches it, so destroying a second binding leaves the
    // first one's callbacks in place.
    if (!callbacksRegistered_) return;
    {
        std::unique_lock lock(gSlotMutex);
        // The comparison keeps a slot that another binding holds.
        if (gSlot == this) gSlot = nullptr;
    }
    // The library stops calling; it returns once no callback of it runs.
    library_->functions().RegisterCallBackFunctions(nullptr, nullptr, nullptr);
    callbacksRegistered_ = false;
}

// A name counts only if the library is loaded, is not among its missing functions and appears in
// QUORIX_BLUEDAT_FUNCTIONS; a misspelt name gives false.
bool tEliasBlueDatLib::HasFunction(std::string_view name) const {
    if (!library_) return false;
    for (const std::string& missing : library_->missing())
        if (missing == name) return false;
// Expands to one string comparison per bound function name.
#define QUORIX_BLUEDAT_NAME(fn) \
    if (name == #fn) return true;
    QUORIX_BLUEDAT_FUNCTIONS(QUORIX_BLUEDAT_NAME)
#undef QUORIX_BLUEDAT_NAME
    return false;
}

// ---- queue -----------------------------------------------------------------

bool tEliasBlueDatLib::AddNextAction(tEB_Action action, std::uint8_t channel) {
    // Only channels 0..7 are accepted; a rejected channel queues nothing and does not wake the
    // worker.
    if (channel >= kChannels) return false;
    const bool added = queue_.AddNextAction(action, channel);
    // The worker is woken whether or not the queue took the action.
    wakeWorker();
    return added;
}

bool tEliasBlueDatLib::AddRemoveTransmitter(std::uint8_t channel, std::string_view id) {
    if (channel >= kChannels) return false;
    // The id goes into RemoveId rather than Id, so a pairing that rewrites Id before the removal
    // runs does not change which transmitter is removed.
    channels_.update(channel, [&](rBlueDatChannelPars& r) { r.RemoveId = std::string(id); });
    return AddNextAction(tEB_Action::ebRemoveTransmitter, channel);
}

bool tEliasBlueDatLib::InsertNextAction(tEB_Action action, std::uint8_t channel) {
    if (channel >= kChannels) return false;
    const bool inserted = queue_.InsertNextAction(action, channel);
    wakeWorker();
    return inserted;
}

void tEliasBlueDatLib::wakeWorker() {
    if (thread_) thread_->Wake();
}

// Each getter takes the lock on its own, so reading Th_AktAction and then TH_Channel can pair
// values from two different actions; the two-argument CancelAktAction compares both under one
// lock.
tEB_Action tEliasBlueDatLib::Th_AktAction() const {
    std::lock_guard lock(aktMutex_);
    return aktAction_;
}

std::uint8_t tEliasBlueDatLib::TH_Channel() const {
    std::lock_guard lock(aktMutex_);
    return aktChannel_;
}

// An action counts as running from the moment the worker takes it until EndAction, so this stays
// false through every step of a pairing.
bool tEliasBlueDatLib::ActionReady() const {
    return queue_.ActionReady() && Th_AktAction() == tEB_Action::ebNone;
}

bool tEliasBlueDatLib::IsNoAction() const {
    return queue_.IsNoAction() && Th_AktAction() == tEB_Action::ebNone;
}

// Clearing aktAction_ makes the worker take the next queued action on its next run; step_ is left
// as it is, because a newly taken action restarts it at 1.
void tEliasBlueDatLib::CancelAktAction() {
    {
        std::lock_guard lock(aktMutex_);
        aktAction_ = tEB_Action::ebNone;
    }
    // A search left on by the cancelled pairing is switched off by the worker.
    wakeWorker();
}

bool tEliasBlueDatLib::CancelAktAction(tEB_Action action, std::uint8_t channel) {
    {
        std::lock_guard lock(aktMutex_);
        // Both must match under one lock: if the worker has moved on to another action or channel,
        // the newer action keeps running and the call returns false.
        if (aktAction_ != action || aktChannel_ != channel) return false;
        aktAction_ = tEB_Action::ebNone;
    }
    wakeWorker();
    return true;
}

void tEliasBlueDatLib::EndAction() {
    // Ending from the worker also wakes the worker's wait, so the next queued action is taken
    // without waiting out kIdleBound.
    CancelAktAction();
}

// ---- channel table ---------------------------------------------------------

void tEliasBlueDatLib::SetChannelAssigned(int channelIdx, bool assigned, std::int32_t lstDeviceIndex) {
    // Only negative indexes are turned away here; the index is otherwise handed to the channel
    // table.
    if (channelIdx < 0) return;
    channels_.SetChannelAssigned(static_cast<std::size_t>(channelIdx), assigned, lstDeviceIndex);
}

void tEliasBlueDatLib::SetChannelPars(int channelIdx, std::int32_t lstDeviceIndex, std::uint16_t deviceId,
                                      std::string_view id, std::string_view deviceType, bool pairing,
                                      std::int32_t requestTimeout) {
    if (channelIdx < 0) return;
    channels_.update(static_cast<std::size_t>(channelIdx), [&](rBlueDatChannelPars& r) {
        r.LstDeviceIndex = lstDeviceIndex;
        r.DeviceID = deviceId;
        r.Id = std::string(id);
        r.DeviceType = std::string(deviceType);
        r.Pairing = pairing;
        r.RequestTimeout = requestTimeout;
    });
}

rBlueDatChannelPars tEliasBlueDatLib::ChannelPars(int channelIdx) const {
    // An index outside 0..7 yields a default-constructed record instead of reaching the table.
    if (channelIdx < 0 || channelIdx >= kChannels) return {};
    return channels_.get(static_cast<std::size_t>(channelIdx));
}

int tEliasBlueDatLib::ChannelOfSerial(std::string_view serial) const {
    // A free channel may still carry the Id of its last transmitter, and an
    // empty Id is no transmitter at all: neither may take a value.
    if (serial.empty()) return -1;
    // Scans all eight channels in order, and the lowest match wins: if channels 2 and 5 both held
    // the same assigned serial, 2 is returned.
    for (int c = 0; c < kChannels; ++c) {
        const rBlueDatChannelPars r = channels_.get(static_cast<std::size_t>(c));
        if (r.Assigned && !r.Id.empty() && r.Id == serial) return c;
    }
    return -1;
}

void tEliasBlueDatLib::Post(Event event, std::int32_t lParam, std::string payload) {
    // Without a poster the message is dropped. The generation is read when posting, so a message
    // posted after SetMessageGeneration carries the new value.
    if (setup_.poster)
        setup_.poster->post(WM_BLUEDATMESSAGE, event, lParam, std::move(payload), generation_.load());
}

void tEliasBlueDatLib::PostForChannel(Event event, std::uint8_t channel, std::string payload) {
    // LParam is the channel's LstDeviceIndex at the moment of posting, not at the moment the
    // action was queued.
    Post(event, ChannelPars(channel).LstDeviceIndex, std::move(payload));
}

// ---- worker ----------------------------------------------------------------

void tEliasBlueDatLib::ThreadExecute() {
    if (closing_) return;
    try {
        tEB_Action action = tEB_Action::ebNone;
        std::uint8_t channel = 0;
        bool taken = false;
        {
            // Taking the next action and making it current happen under one lock, so a cancel from
            // the main thread sees either the old running action or the new one.
            std::lock_guard lock(aktMutex_);
            if (aktAction_ == tEB_Action::ebNone) {
                const auto next = queue_.TakeNextAction();
                aktAction_ = next.action;
                aktChannel_ = next.channel;
                // taken marks a freshly started action; a multi-step action already running keeps
                // its step_.
                taken = next.action != tEB_Action::ebNone;
            }
            action = aktAction_;
            channel = aktChannel_;
        }
        // The search is switched off when an action has just been taken, even a new pairing that
        // switches it on again in step 1, or when the running action is no pairing.
        if (searchLeftOn_ && (taken || action != tEB_Action::ebWaitPairing)) {
            // A pairing was ended from outside while the search was on.
            Call(&BlueDatFunctions::SetSearchMode, 0);
            searchLeftOn_ = false;
            FrmDiag().Add("blueDAT: pairing ended");
        }
        if (action == tEB_Action::ebNone) {
            // Nothing queued: the worker sleeps until an action is queued or
            // cancelled (both wake it).
            if (thread_) thread_->IdleFor(kIdleBound);
            return;
        }
        if (taken) step_ = 1;
        RunStep(action, channel);
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("blueDAT worker: ") + e.what());
        // Any exception from a step ends the running action, so the queue moves on to the next
        // one.
        EndAction();
    }
}

void tEliasBlueDatLib::RunStep(tEB_Action action, std::uint8_t channel) {
    // The receiver check runs even without the library and then reports zero receivers.
    if (action == tEB_Action::ebCtrlReceiver) {
        CtrlReceiver();
        EndAction();
        return;
    }
    if (!library_) {
        // Without the library every action ends without a call.
        EndAction();
        return;
    }
    const rBlueDatChannelPars pars = ChannelPars(channel);
    const bool removal = action == tEB_Action::ebRemoveTransmitter;
    // A removal prefers the id it was queued with and falls back to the channel's current Id when
    // none was stored.
    const std::string& id = removal && !pars.RemoveId.empty() ? pars.RemoveId : pars.Id;
    // The search and the pairing are not listed: the search addresses no transmitter, and the
    // pairing finds one.
    const bool needsId = action == tEB_Action::ebAddTransmitter ||
                         action == tEB_Action::ebRemoveTransmitter ||
                         action == tEB_Action::ebSetRequestTime || action == tEB_Action::ebAnforderung ||
                         action == tEB_Action::ebShutDown;
    if (needsId && id.empty()) {
        // The Id was cleared after the action was queued: there is no
        // transmitter to address.
        FrmDiag().Add(std::string("blueDAT: ") + BlueDatActionName(action) + " on channel " +
                      std::to_string(channel) + " without a transmitter, skipped");
        EndAction();
        return;
    }
    switch (action) {
        case tEB_Action::ebAddTransmitter: {
            // The result is only logged; the value format is selected whether or not the add
            // succeeded.
            const int r = Call(&BlueDatFunctions::AddTransmitter, id.c_str());
            FrmDiag().Add("blueDAT: AddTransmitter " + std::to_string(r));
            SelectValueFormat(id, pars.DeviceType);
            EndAction();
            return;
        }
        case tEB_Action::ebRemoveTransmitter:
            // The receiver takes a removal only with its search switched
            // over around it; the order is the receiver's.
            Call(&BlueDatFunctions::SetSearchMode, 0);
            Call(&BlueDatFunctions::SetSearchMode, 1);
            Call(&BlueDatFunctions::RemoveTransmitter, id.c_str());
            Call(&BlueDatFunctions::SetSearchMode, 0);
            Call(&BlueDatFunctions::SetSearchMode, 1);
            Call(&BlueDatFunctions::SetSearchMode, 0);
            // Done with this transmitter; a removal queued meanwhile for
            // another one keeps its id.
            channels_.update(channel, [&](rBlueDatChannelPars& r) {
                if (r.RemoveId == id) r.RemoveId.clear();
            });
            EndAction();
            return;
        case tEB_Action::ebSetRequestTime: {
            // A RequestTimeout of 0 means no time was chosen: 0 writes kDefaultSwitchOffTime (5),
            // and 12 writes 12.
            const std::int32_t seconds =
                pars.RequestTimeout == 0 ? kDefaultSwitchOffTime : pars.RequestTimeout;
            const int r = Call(&BlueDatFunctions::SetSwitchOffTime, id.c_str(), seconds);
            FrmDiag().Add("blueDAT: SetSwitchOffTime " + std::to_string(seconds) + " " + std::to_string(r));
            EndAction();
            return;
        }
        case tEB_Action::ebAnforderung: {
            const int r = Call(&BlueDatFunctions::RequestMeasurementValue, id.c_str(), 0);
            FrmDiag().Add("blueDAT: RequestMeasurementValue " + std::to_string(r));
            EndAction();
            return;
        }
        case tEB_Action::ebShutDown: {
            const int r = Call(&BlueDatFunctions::ShutDownTransmitter, id.c_str());
            FrmDiag().Add("blueDAT: ShutDownTransmitter " + std::to_string(r));
            EndAction();
            return;
        }
        case tEB_Action::ebSearch:
            SearchStep();
            return;
        case tEB_Action::ebWaitPairing:
            PairingStep(channel);
            return;
        // These actions have no work here and end at once. ebCtrlReceiver is handled before the
        // switch and never reaches this case.
        case tEB_Action::ebNone:
        case tEB_Action::ebWait:
        case tEB_Action::ebDoSenderConfig:
        case tEB_Action::ebOpenChannel:
        case tEB_Action::ebCloseChannel:
        case tEB_Action::ebCtrlReceiver:
            EndAction();
            return;
    }
}

// Only the two no-receiver errors and kUnavailable count as zero receivers; any other result,
// other errors included, counts as one receiver. The result replaces whatever count the receiver
// callbacks had kept.
void tEliasBlueDatLib::CtrlReceiver() {
    int count = 0;
    if (library_) {
        const int r = Call(&BlueDatFunctions::RequestMeasurementValue, "00", 0);
        FrmDiag().Add("blueDAT: CtrlReceiver " + std::to_string(r));
        count = (r == BLUEDAT_ERR_NO_RECEIVER || r == BLUEDAT_ERR_RECEIVER_GONE || r == kUnavailable) ? 0 : 1;
    }
    receiverCount_ = count;
    Post(evReceiverCheck, -1, std::to_string(count));
}

void tEliasBlueDatLib::SelectValueFormat(const std::string& id, const std::string& deviceType) {
    // Any other device type makes no call.
    if (deviceType != kParserGaugeType) return;
    const int r = Call(&BlueDatFunctions::SetState, id.c_str(), "ParserProtocol", "Zorv Rivulan VT 40");
    FrmDiag().Add("blueDAT: SetState ParserProtocol " + std::to_string(r));
}

// Takes three worker runs: step 1 switches the search on, step 2 waits one poll interval and reads
// the serial numbers into charBuffer_, and step 3 switches the search off. Each read overwrites
// the buffer, and only the count is kept, in transmitterCount_.
void tEliasBlueDatLib::SearchStep() {
    const std::uint64_t now = setup_.clock->nowMs();
    switch (step_) {
        case 1:
            Call(&BlueDatFunctions::SetSearchMode, 1);
            thTick_ = now;
            step_ = 2;
            return;
        case 2: {
            // With the search switched on at tick 5000, a run at 5600 returns without a call, and
            // a run at 6000 polls.
            if (now - thTick_ < kPollIntervalMs) return;
            thTick_ = now;
            const int n = Call(&BlueDatFunctions::GetNewTransmitterCount);
            transmitterCount_ = n > 0 ? n : 0;
            // At most BLUEDAT_SERIAL_BUFFER serials are read, and a negative count, an error,
            // reads none.
            for (int i = 0; i < n && i < BLUEDAT_SERIAL_BUFFER; ++i) {
                charBuffer_.fill(0);
                Call(&BlueDatFunctions::GetNewTransmitterSerialnumber, i, charBuffer_.data(),
                     static_cast<int>(charBuffer_.size()));
                // Terminates the text even if the library filled the whole buffer.
                charBuffer_.back() = 0;
            }
            step_ = 3;
            return;
        }
        // Covers step 3 and any other value.
        default:
            Call(&BlueDatFunctions::SetSearchMode, 0);
            EndAction();
            return;
    }
}

// ---- pairing ---------------------------------------------------------------
//
// Step 1 starts the search, step 2 polls it once a second, step 3 waits for
// the operator to switch the new transmitter on, step 4 for it to go off
// after its switch-off time was written. The pairing stays the running action
// through all of them, so the dialog sees it and can end it, and each step
// returns at once, so stopping the worker never waits for a pairing.

bool tEliasBlueDatLib::PairingTimedOut(std::uint64_t now) const {
    // The time runs from step 1 over the whole pairing, configuration included, and must be
    // exceeded: with a start of 10000, 40000 continues and 40001 times out.
    if (now - timeoutStartTick_ <= kPairingTimeoutMs) return false;
    FrmDiag().Add("!! TIMEOUT !!");
    return true;
}

void tEliasBlueDatLib::PairingFailed(std::uint8_t channel) {
    // The search is switched off here and searchLeftOn_ cleared, so ThreadExecute does not switch
    // it off a second time. The payload is the channel's current Id, which is empty when nothing
    // was taken.
    Call(&BlueDatFunctions::SetSearchMode, 0);
    searchLeftOn_ = false;
    EndAction();
    PostForChannel(evTimeout, channel, ChannelPars(channel).Id);
}

void tEliasBlueDatLib::PairingStep(std::uint8_t channel) {
    const std::uint64_t now = setup_.clock->nowMs();
    switch (step_) {
        case 1: {
            answer_.clear();
            timeoutStartTick_ = now;
            Call(&BlueDatFunctions::SetSearchMode, 0);
            Call(&BlueDatFunctions::SetSearchMode, 1);
            // Set as soon as the search is on, so a pairing cancelled from here on has the search
            // switched off by the worker's next run.
            searchLeftOn_ = true;
            const std::string id = ChannelPars(channel).Id;
            // The channel's previous transmitter is removed first, so the same transmitter can be
            // found again as new; the search is cycled off and on after it.
            if (!id.empty()) {
                Call(&BlueDatFunctions::RemoveTransmitter, id.c_str());
                Call(&BlueDatFunctions::SetSearchMode, 0);
                Call(&BlueDatFunctions::SetSearchMode, 1);
            }
            step_ = 2;
            return;
        }
        case 2:
            PairingPoll(channel, now);
            return;
        case 3: {
            const rBlueDatChannelPars pars = ChannelPars(channel);
            // IsOn is set by OnTransmitterStateChanged on a library thread; TakeTransmitter
            // cleared it, so only a switch-on reported after the take leads on.
            if (pars.IsOn) {
                const std::int32_t seconds =
                    pars.RequestTimeout == 0 ? kDefaultSwitchOffTime : pars.RequestTimeout;
                const int r = Call(&BlueDatFunctions::SetSwitchOffTime, pars.Id.c_str(), seconds);
                FrmDiag().Add("blueDAT: SetSwitchOffTime " + std::to_string(seconds) + " " +
                              std::to_string(r));
                // Only a negative result counts as failure; 0 and above count as written.
                if (r < 0) {
                    // Reporting the configuration as done would have the
                    // operator confirm a switch-off time the transmitter
                    // never took; a timeout lets the pairing be repeated.
                    FrmDiag().AddLog("blueDAT: the switch-off time of " + pars.Id +
                                     " could not be written (" + std::to_string(r) + ")");
                    PairingFailed(channel);
                    return;
                }
                // Its result is only logged, because step 4 waits for the off report either way.
                const int off = Call(&BlueDatFunctions::ShutDownTransmitter, pars.Id.c_str());
                FrmDiag().Add("blueDAT: ShutDownTransmitter " + std::to_string(off));
                step_ = 4;
                return;
            }
            if (PairingTimedOut(now)) PairingFailed(channel);
            return;
        }
        default: {
            const rBlueDatChannelPars pars = ChannelPars(channel);
            // The off report clears IsOn, which is what marks the configuration as finished.
            if (!pars.IsOn) {
                EndAction();
                PostForChannel(evConfigWritten, channel, pars.Id);
                return;
            }
            if (PairingTimedOut(now)) PairingFailed(channel);
            return;
        }
    }
}

void tEliasBlueDatLib::PairingPoll(std::uint8_t channel, std::uint64_t now) {
    // Between polls only the timeout is checked.
    if (now - thTick_ >= kPollIntervalMs) {
        thTick_ = now;
        const int n = Call(&BlueDatFunctions::GetNewTransmitterCount);
        transmitterCount_ = n > 0 ? n : 0;
        for (int i = 0; i < n && i < BLUEDAT_SERIAL_BUFFER; ++i) {
            charBuffer_.fill(0);
            // A failed read skips that index and moves on to the next one.
            if (Call(&BlueDatFunctions::GetNewTransmitterSerialnumber, i, charBuffer_.data(),
                     static_cast<int>(charBuffer_.size())) < 0)
                continue;
            charBuffer_.back() = 0;
            const std::string serial(charBuffer_.data());
            if (serial.empty()) continue;
            const int holder = ChannelOfSerial(serial);
            // A serial that another assigned channel holds is skipped, so one transmitter never
            // feeds two channels; a serial this channel already holds is taken again.
            if (holder >= 0 && holder != channel) {
                FrmDiag().Add("blueDAT: " + serial + " belongs to channel " + std::to_string(holder));
                continue;
            }
            // The first acceptable serial is taken, and the rest of this poll is ignored.
            TakeTransmitter(channel, serial);
            return;
        }
    }
    if (PairingTimedOut(now)) PairingFailed(channel);
}

void tEliasBlueDatLib::TakeTransmitter(std::uint8_t channel, const std::string& serial) {
    // Id is written before AddTransmitter, so values that arrive right after the add find this
    // channel, provided it is assigned.
    channels_.update(channel, [&](rBlueDatChannelPars& r) { r.Id = serial; });
    FrmDiag().Add("blueDAT:");
    FrmDiag().Add(serial);
    answer_.clear();
    Call(&BlueDatFunctions::AddTransmitter, serial.c_str());
    Call(&BlueDatFunctions::SetSearchMode, 0);
    searchLeftOn_ = false;
    rBlueDatChannelPars pars;
    // IsOn is cleared and the record copied in one update, so step 3 reacts only to a switch-on
    // reported after this point.
    channels_.update(channel, [&](rBlueDatChannelPars& r) {
        r.IsOn = false;
        pars = r;
    });
    SelectValueFormat(serial, pars.DeviceType);
    const int current = Call(&BlueDatFunctions::GetSwitchOffTime, serial.c_str());
    // A device without a chosen time gets the default one, so a transmitter
    // that already has it needs no configuration either.
    const bool right =
        current == pars.RequestTimeout || (pars.RequestTimeout == 0 && current == kDefaultSwitchOffTime);
    if (right) {
        EndAction();
        Post(evPaired, pars.LstDeviceIndex, serial);
        return;
    }
    Post(evPairedConfig, pars.LstDeviceIndex, serial);
    // Step 3 keeps the timeout clock that started in step 1.
    step_ = 3;
}

// ---- library callbacks (library threads) -----------------------------------

int tEliasBlueDatLib::OnNewMeasurementValue(const char* szSerial, const char* szValue) {
    // Every exception is caught here, so none of them reaches the library's thread.
    try {
        const std::string serial = text(szSerial);
        std::string value = text(szValue);
        FrmDiag().Add("blueDAT MW " + serial + ": " + value);
        const int channel = ChannelOfSerial(serial);
        if (channel < 0) {
            // Acknowledging would tell a transmitter that nobody listens to
            // that its value arrived.
            FrmDiag().AddLog("blueDAT MW " + serial + ": no channel has this transmitter, value dropped");
            return -1;
        }
        std::int32_t device = kChannelFree;
        channels_.update(static_cast<std::size_t>(channel), [&](rBlueDatChannelPars& r) {
            r.Mw = value;
            device = r.LstDeviceIndex;
        });
        Post(evNewValue, device, std::move(value));
        // The acknowledge result is this callback's answer to the library; without SendAcknowledge
        // it is kUnavailable. This call writes iResult_ from the library thread.
        return Call(&BlueDatFunctions::SendAcknowledge, serial.c_str(), 1);
    } catch (...) {
        return -1;
    }
}

int tEliasBlueDatLib::OnTransmitterStateChanged(const char* szSerial, int iNewState) {
    try {
        const std::string serial = text(szSerial);
        const int channel = ChannelOfSerial(serial);
        Event event = evReceiverCheck;
        // Any state other than the three known ones is logged and answered 0 without a post, even
        // for a transmitter on a known channel.
        switch (iNewState) {
            case BLUEDAT_TRANSMITTER_ON:
                FrmDiag().Add("blueDAT: On");
                event = evTransmitterOn;
                break;
            case BLUEDAT_TRANSMITTER_OFF:
                FrmDiag().Add("blueDAT: Off");
                event = evTransmitterOff;
                break;
            case BLUEDAT_TRANSMITTER_CONFIG:
                FrmDiag().Add("blueDAT: Cnf");
                event = evTransmitterConfig;
                break;
            default:
                FrmDiag().Add("blueDAT: " + std::to_string(iNewState));
                return 0;
        }
        // A transmitter on no assigned channel is logged but posts nothing.
        if (channel < 0) return 0;
        std::int32_t device = kChannelFree;
        channels_.update(static_cast<std::size_t>(channel), [&](rBlueDatChannelPars& r) {
            // Only on and off change IsOn; a configuration report leaves it unchanged.
            if (event == evTransmitterOn) r.IsOn = true;
            if (event == evTransmitterOff) r.IsOn = false;
            device = r.LstDeviceIndex;
        });
        Post(event, device, serial);
        return 0;
    } catch (...) {
        return 0;
    }
}

int tEliasBlueDatLib::OnReceiverStateChanged(int iNewState) {
    try {
        if (iNewState == BLUEDAT_RECEIVER_ADDED) {
            receiverCount_.fetch_add(1);
        } else if (iNewState == BLUEDAT_RECEIVER_REMOVED) {
            int count = receiverCount_.load();
            // Never goes below zero: the loop retries when another thread changed the count
            // between load and exchange, and stops at 0, so a removal at 0 keeps 0.
            while (count > 0 && !receiverCount_.compare_exchange_weak(count, count - 1)) {
            }
        }
        FrmDiag().Add("blueDAT: ReceiverStateChanged " + std::to_string(iNewState));
        // Runs on the library thread while the entry function holds the slot lock shared, so
        // destroying the binding from this handler would block in DetachCallbacks.
        if ((iNewState == BLUEDAT_RECEIVER_ADDED || iNewState == BLUEDAT_RECEIVER_REMOVED) &&
            setup_.receiversChanged)
            setup_.receiversChanged();
        return 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace quorix
