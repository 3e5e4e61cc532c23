#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "links/ant/AntAction.h"
#include "links/ant/AntChannelPars.h"
#include "links/common/ActionQueue.h"
#include "links/common/ChannelTable.h"
#include "links/common/LinkWorker.h"
#include "platform/ant/AntLibrary.h"
#include "platform/ant/AntNetworkKey.h"

namespace quorix {

class AntEventSink;
class Clock;
class MainLoop;
class MessagePoster;

// One ANT USB stick: its own loaded copy of the ANT library, the library
// callbacks, eight channels and an action queue worked by the stick's worker.
// Gauge commands go out as acknowledged messages and state data as broadcast
// messages; channel events go to the data module (AntEventSink) and as
// WM_ANTMESSAGE to the main window.
//
// Threads: the main thread creates, initialises, closes and frees the stick;
// the main thread and device workers queue actions; the stick's worker runs
// them and makes the library calls; the library's reader thread delivers
// responses and events. No lock of the stick is held during a library call
// or while the data module is called, so a callback may queue and send.
//
// Create, Init, Close and destroy only on the main thread, never from a
// library callback.
class tAntUSBStick {
  public:
    static constexpr int kChannels = 8;
    static constexpr std::uint16_t kBaudRate = 57600;
    // The longest wait for one response of the open sequence.
    static constexpr std::uint64_t kResponseTimeoutMs = 3300;
    // A running action without an end is ended after this time.
    static constexpr std::uint64_t kActionTimeoutMs = 1000;
    // The longest sleep of an idle worker without a wake-up.
    static constexpr std::uint64_t kIdleBoundMs = 1000;

    using Queue = tActionQueue<tAntAction, 20>;

    // What a stick is built with. The poster, the clock and the sink (when
    // given) must outlive the stick; the main loop, when given, is pumped
    // while Close waits for the worker.
    struct Setup {
        std::filesystem::path libraryFolder;
        MessagePoster* poster = nullptr;
        const Clock* clock = nullptr;
        AntEventSink* events = nullptr;
        MainLoop* mainLoop = nullptr;
        // The private key of ANT network 1, a setting of the installation.
        // Without one the stick stays closed.
        std::optional<AntNetworkKey> networkKey;
    };

    // Loads the library copy of the stick (libquorix_ant.so for stick 0,
    // libquorix_antN.so for the others, copied from the first when missing).
    // A missing library leaves the stick without functions; Init then fails.
    tAntUSBStick(int usbStickIndex, Setup setup);
    ~tAntUSBStick();
    tAntUSBStick(const tAntUSBStick&) = delete;
    tAntUSBStick& operator=(const tAntUSBStick&) = delete;

    // Opens the stick, registers the callbacks, asks for the serial number,
    // starts the worker, resets the channels and sets the network key. False
    // (with a log line) without the library or the key, or when the library
    // could not open the stick.
    bool Init();
    // Unassigns and closes every channel, stops the worker (at most 2000 ms),
    // closes the library. Repeatable.
    void Close();

    int USBStickIndex() const { return usbStickIndex_; }
    bool LibraryLoaded() const { return library_ != nullptr; }
    // The worker runs (main thread).
    bool ThreadRunning() const { return thread_ && thread_->ThreadRunning(); }
    // The stick has answered with its serial number.
    bool IsOpen() const { return isOpen_.load(); }
    // Passes of the worker so far (diagnostics and tests). Main thread.
    std::uint64_t WorkerPasses() const { return thread_ ? thread_->Passes() : 0; }
    bool InitOk() const { return initOk_.load(); }
    bool TxComplete() const { return txComplete_.load(); }
    // "1A-2B-3C-4D"; empty until the stick answered.
    std::string sSerialNo() const;
    std::array<std::uint8_t, 4> bSerialNo() const;

    // The action queue (the worker is its only taker).
    bool AddNextAction(tAntAction action, std::uint8_t channel, std::span<const std::uint8_t> bytes = {});
    bool InsertNextAction(tAntAction action, std::uint8_t channel, std::span<const std::uint8_t> bytes = {});
    int NextActionPtr() const { return queue_.NextActionPtr(); }
    // The ring is empty and no action runs.
    bool ActionReady() const;
    // Nothing waits in the last written or the priority slot and no action runs.
    bool IsNoAction() const;
    int PendingActionCount() const { return queue_.PendingActionCount(); }
    tAntAction AktAction() const;
    // Ends the running action (the settings dialog ends a pairing wait so).
    void CancelAktAction();

    // Channel table.
    void SetChannelAssigned(int channelIdx, bool assigned, std::int32_t lstDeviceIndex);
    void ClearAllAssigments();
    void SetChannelPars(int channelIdx, std::int32_t lstDeviceIndex, std::uint16_t deviceId,
                        std::uint8_t typeId, std::uint8_t transId, bool pairing, std::uint8_t rfFreq,
                        double msgFreq);
    void SetTxBytes(int channelIdx, std::span<const std::uint8_t> bytes);
    // True when a byte of the broadcast payload changed.
    bool SetBcTxBytes(int channelIdx, std::span<const std::uint8_t> bytes);
    // A copy of one channel record.
    rAntChannelPars ChannelPars(int channelIdx) const;

    // The library callbacks of this stick (reader thread). Public for the
    // entry points of the stick table.
    bool ANTProtocolEventProcess(std::uint8_t channel, std::uint8_t messageCode);
    bool ANTChannelEventProcess(std::uint8_t channel, std::uint8_t messageCode);

    // The device-set generation stamped on every WM_ANTMESSAGE from now on,
    // so that an event of a channel's former device never reaches a device
    // of a later set under the same number (any thread).
    void SetMessageGeneration(std::uint64_t generation) { generation_ = generation; }
    std::uint64_t MessageGeneration() const { return generation_.load(); }

    // The channel period for a message rate: 32768 / rate rounded to the
    // nearest integer (ties to even); a rate of 0 (or one the radio cannot
    // run) counts as 4 Hz.
    static std::uint16_t ChannelPeriod(double msgFreq);

  private:
    struct Response {
        std::uint8_t msgId = 0;
        std::uint8_t code = 0;
    };

    void ThreadExecute();
    void RunAction(tAntAction action, std::uint8_t channel);
    void OpenSequence(std::uint8_t channel);
    void SetChannelIdAction(std::uint8_t channel);
    void SendAcknowledged(tAntAction action, std::uint8_t channel);
    void SendNullData(std::uint8_t channel);
    void SendBroadcast(std::uint8_t channel, bool fromWorker);

    // Ends the running action only when it runs on `channel`, and wakes the
    // worker for the next one. Reader thread.
    void EndActionOfChannel(std::uint8_t channel);
    // Ends the running action without waking the worker: for the worker
    // itself, which looks at the queue before it sleeps.
    void EndAction();
    // The worker's pause after a pass that ran an action: asleep until woken
    // when a transfer waits for its outcome or nothing more is queued.
    void IdleAfterAction();
    // Ends the worker's sleep (an action queued or ended). Any thread.
    void WakeWorker();
    // The worker's pause after this pass lasts up to `ms` unless woken.
    // Worker thread only.
    void IdleFor(std::uint64_t ms);
    void ClearResponse(std::uint8_t channel);
    // Waits for the channel's response to `msgId`: true when it came with
    // code 0; false on another code, on timeout or when the stick closes.
    bool WaitForResponse(std::uint8_t channel, std::uint8_t msgId, std::uint64_t timeoutMs);
    void Post(std::int32_t event, std::uint8_t channel);
    std::int32_t DeviceOf(std::uint8_t channel) const;

    const int usbStickIndex_;
    Setup setup_;
    std::unique_ptr<AntLibrary> library_;

    Queue queue_;
    tChannelTable<rAntChannelPars, kChannels> channels_{queue_.lock()};

    // The running action and its channel, changed together.
    mutable std::mutex aktMutex_;
    tAntAction aktAction_ = tAntAction::aaNone;
    std::uint8_t aktChannel_ = 0;
    std::uint64_t actionStartTick_ = 0;

    // Last response per channel, written by the reader thread and waited for
    // by the worker.
    std::mutex responseMutex_;
    std::condition_variable responseCv_;
    std::array<Response, kChannels> responses_{};

    mutable std::mutex serialMutex_;
    std::array<std::uint8_t, 4> serialBytes_{};
    std::string serialText_;

    std::atomic<bool> isOpen_{false};
    std::atomic<bool> initOk_{false};
    std::atomic<bool> txComplete_{true};
    std::atomic<bool> closing_{false};
    std::atomic<std::uint64_t> generation_{0};

    // Written by the library just before a callback and read inside it, both
    // on the reader thread.
    std::array<std::uint8_t, 20> responseBuf_{};
    std::array<std::array<std::uint8_t, 20>, kChannels> rxBuffers_{};

    // Declared last: destroyed (joined) before anything it uses.
    std::unique_ptr<tTimerThread> thread_;
};

}  // namespace quorix
