#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "links/common/ActionQueue.h"
#include "links/bluedat/BlueDatAction.h"
#include "links/bluedat/BlueDatChannelPars.h"
#include "links/common/ChannelTable.h"
#include "links/common/LinkWorker.h"
#include "platform/bluedat/BlueDatLibrary.h"

namespace quorix {

class Clock;
class MainLoop;
class MessagePoster;

// The binding of the blue-DAT receiver library: eight channels (one
// transmitter each), an action queue worked by the binding's worker, and the
// three library callbacks, which arrive on the library's own threads and only
// update the channel table and post WM_BLUEDATMESSAGE (WParam = event,
// LParam = the channel's device number, payload as listed at Event).
//
// The library interface has no context pointer, so its callbacks reach the
// one binding that registered them; while one binding lives, another one
// built beside it runs without callbacks (and says so in the log).
//
// Threads: the main thread creates, opens, closes and destroys the binding
// and queues actions; the worker runs them and makes the library calls
// (waits are steps of the running action, never a blocking loop); the
// library's threads deliver the callbacks. No lock of the binding is held
// during a library call. Never destroy the binding from inside a callback.
class tEliasBlueDatLib {
  public:
    static constexpr int kChannels = 8;
    // A pairing, with the configuration of its transmitter, ends after this.
    static constexpr std::uint64_t kPairingTimeoutMs = 30000;
    // Transmitters found by the search are polled at this interval.
    static constexpr std::uint64_t kPollIntervalMs = 1000;
    // The switch-off time written when the device has none chosen (0).
    static constexpr std::int32_t kDefaultSwitchOffTime = 5;
    // The result of a call to a function the library lacks.
    static constexpr int kUnavailable = -1000;
    // The type text of the gauge that needs its value format selected.
    static constexpr std::string_view kParserGaugeType = "Lentovaris 25HKe VT40";
    static constexpr std::uint64_t kCloseBoundMs = 2000;
    // The longest the worker sleeps with nothing queued. Queueing and
    // cancelling wake it, so the bound only keeps the wait finite; a short
    // one would wake an idle station every time it ran out.
    static constexpr std::chrono::milliseconds kIdleBound{60000};

    // WParam of WM_BLUEDATMESSAGE.
    enum Event : std::int32_t {
        evReceiverCheck = 0,  // the receiver check ended; LParam -1, payload the receiver count
        evPaired = 3,         // pairing took a transmitter whose switch-off time is right (payload: Id)
        evPairedConfig = 4,   // pairing took a transmitter; its switch-off time is written next (payload: Id)
        evTimeout = 8,        // pairing or its configuration did not finish (payload: Id, may be empty)
        evNewValue = 9,       // a value arrived (payload: the value text)
        evTransmitterOn = 10,  // payload: Id
        evTransmitterOff = 11,
        evTransmitterConfig = 12,  // the transmitter reported configuration mode
        evConfigWritten = 13,      // the switch-off time was written and the transmitter went off
    };

    // What the binding is built with. The poster and the clock must outlive
    // the binding; the main loop, when given, is pumped while the destructor
    // waits for the worker.
    struct Setup {
        // The library file; empty or missing leaves blue-DAT unavailable.
        std::filesystem::path libraryFile;
        MessagePoster* poster = nullptr;
        const Clock* clock = nullptr;
        MainLoop* mainLoop = nullptr;
        // Told on the library's callback thread that a receiver was plugged
        // in or pulled out (the count changed): nothing else hears of it, as
        // the library keeps the receiver to itself. It may only hand over.
        std::function<void()> receiversChanged;
    };

    // Loads and binds the library, registers the callbacks, starts the worker,
    // frees the channels and queues the receiver check.
    explicit tEliasBlueDatLib(Setup setup);
    // Stops the worker (bounded wait, pumping the main loop, then joined),
    // closes, stops the callbacks and unloads the library.
    ~tEliasBlueDatLib();
    tEliasBlueDatLib(const tEliasBlueDatLib&) = delete;
    tEliasBlueDatLib& operator=(const tEliasBlueDatLib&) = delete;

    void Init() { isOpen_ = true; }
    // The library stays loaded.
    void Close() { isOpen_ = false; }
    bool IsOpen() const { return isOpen_.load(); }
    bool LibraryLoaded() const { return library_ != nullptr; }
    // The library is loaded and has `name` (one of the 15 bound functions).
    bool HasFunction(std::string_view name) const;
    bool CallbacksRegistered() const { return callbacksRegistered_; }
    bool ThreadRunning() const { return thread_ && thread_->ThreadRunning(); }

    // Receivers plugged in: set by the receiver check, then kept by the
    // library's receiver callback.
    int ReceiverCount() const { return receiverCount_.load(); }
    // Transmitters found by the last poll of the search.
    int TransmitterCount() const { return transmitterCount_.load(); }
    // Result of the last library call.
    int iResult() const { return iResult_.load(); }

    // The action queue; the worker is its only taker.
    bool AddNextAction(tEB_Action action, std::uint8_t channel);
    bool InsertNextAction(tEB_Action action, std::uint8_t channel);
    // Queues taking transmitter `id` off the receiver. The removal keeps the
    // id it was queued with, so that a transmitter forgotten right after its
    // channel closed is still removed.
    bool AddRemoveTransmitter(std::uint8_t channel, std::string_view id);
    int NextActionPtr() const { return queue_.NextActionPtr(); }
    // The ring is empty and no action runs.
    bool ActionReady() const;
    // Nothing waits in the last written or the priority slot and no action runs.
    bool IsNoAction() const;
    int PendingActionCount() const { return queue_.PendingActionCount(); }
    tEB_Action Th_AktAction() const;
    std::uint8_t TH_Channel() const;
    // Ends the running action, whatever it is.
    void CancelAktAction();
    // Ends the running action only when it is `action` on `channel`.
    bool CancelAktAction(tEB_Action action, std::uint8_t channel);

    // The channel table.
    void SetChannelAssigned(int channelIdx, bool assigned, std::int32_t lstDeviceIndex);
    void ClearAllAssigments() { channels_.ClearAllAssigments(); }
    void SetChannelPars(int channelIdx, std::int32_t lstDeviceIndex, std::uint16_t deviceId,
                        std::string_view id, std::string_view deviceType, bool pairing,
                        std::int32_t requestTimeout);
    // A copy of one channel; a free record for a channel outside 0..7.
    rBlueDatChannelPars ChannelPars(int channelIdx) const;

    // Stamped on every message, so that a message from a device set that has
    // since been rebuilt can be told apart.
    void SetMessageGeneration(std::uint64_t generation) { generation_ = generation; }

    // The library callbacks, reached through the registered entry points.
    int OnNewMeasurementValue(const char* szSerial, const char* szValue);
    int OnTransmitterStateChanged(const char* szSerial, int iNewState);
    int OnReceiverStateChanged(int iNewState);

  private:
    void ThreadExecute();
    void RunStep(tEB_Action action, std::uint8_t channel);
    void EndAction();
    void CtrlReceiver();
    void SearchStep();
    void PairingStep(std::uint8_t channel);
    void PairingPoll(std::uint8_t channel, std::uint64_t now);
    void TakeTransmitter(std::uint8_t channel, const std::string& serial);
    // True (after the timeout line) when the pairing time is over.
    bool PairingTimedOut(std::uint64_t now) const;
    void PairingFailed(std::uint8_t channel);
    void SelectValueFormat(const std::string& id, const std::string& deviceType);
    // The first assigned channel whose transmitter is `serial`; -1 when none.
    int ChannelOfSerial(std::string_view serial) const;
    void Post(Event event, std::int32_t lParam, std::string payload);
    void PostForChannel(Event event, std::uint8_t channel, std::string payload);
    void DetachCallbacks();
    // Ends the worker's idle sleep: an action was queued or cancelled.
    void wakeWorker();

    // A library call; kUnavailable without the library or the function.
    template <typename Fn, typename... Args>
    int Call(Fn BlueDatFunctions::*function, Args... args) {
        if (!library_) return kUnavailable;
        const Fn fn = library_->functions().*function;
        if (!fn) return kUnavailable;
        const int result = fn(args...);
        iResult_ = result;
        return result;
    }

    Setup setup_;
    std::unique_ptr<BlueDatLibrary> library_;
    bool callbacksRegistered_ = false;

    std::atomic<bool> isOpen_{false};
    std::atomic<bool> closing_{false};
    std::atomic<int> receiverCount_{0};
    std::atomic<int> transmitterCount_{0};
    std::atomic<int> iResult_{0};
    std::atomic<std::uint64_t> generation_{0};

    tActionQueue<tEB_Action> queue_;
    tChannelTable<rBlueDatChannelPars, kChannels> channels_{queue_.lock()};

    // The running action and its channel, changed together so that ending
    // "this action on this channel" never hits the action after it.
    mutable std::mutex aktMutex_;
    tEB_Action aktAction_ = tEB_Action::ebNone;
    std::uint8_t aktChannel_ = 0;

    // The worker's own state.
    int step_ = 0;
    std::uint64_t thTick_ = 0;
    std::uint64_t timeoutStartTick_ = 0;
    std::string answer_;
    std::array<char, BLUEDAT_SERIAL_BUFFER> charBuffer_{};
    // The receiver's search was switched on by a pairing that may have been
    // ended from outside; the worker switches it off again.
    bool searchLeftOn_ = false;

    // Last member: stopped before anything it uses goes away.
    std::unique_ptr<tTimerThread> thread_;
};

}  // namespace quorix
