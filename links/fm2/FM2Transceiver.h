#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/Clock.h"
#include "foundation/MessagePoster.h"
#include "links/common/ActionQueue.h"
#include "links/common/ChannelTable.h"
#include "links/common/LinkWorker.h"
#include "links/fm2/FM2Action.h"
#include "links/fm2/FM2ChannelPars.h"
#include "links/fm2/FM2LineBuffer.h"
#include "links/fm2/FM2LineProtocol.h"
#include "links/ftdi/FtDevice.h"

namespace quorix {

class MainLoop;

// One FM2 radio transceiver on its FTDI cable: up to 32 radio gauges
// (senders), one per channel. Its worker reads the transceiver's lines,
// runs the queued actions one at a time (pairing, sender configuration,
// value requests) and reports to the main window with WM_FM2MESSAGE,
// WParam = event, LParam = the device number of the channel. The value or
// sender Id the event is about travels in the message's payload, so the main
// thread never has to read a channel that a later line may have changed.
//
// Lifetime: the cable (tFT_Device) belongs to the data module's FTDI device
// list, the poster, clock and main loop to their owners; all of them must
// outlive the transceiver. The destructor waits for the worker to end.
class tFM2Transceiver {
  public:
    static constexpr std::size_t kChannels = 32;
    static constexpr std::uint32_t kBaudRate = 4800;
    static constexpr std::uint32_t kReadTimeoutMs = 1;
    static constexpr std::uint32_t kWriteTimeoutMs = 1;
    static constexpr auto kCloseBound = std::chrono::milliseconds(2000);
    // The longest sleep of an idle worker without a wake-up.
    static constexpr auto kIdleBound = std::chrono::milliseconds(1000);

    // WParam of WM_FM2MESSAGE.
    enum Event : std::int32_t {
        evNewId = 5,         // pairing: a new sender Id, stored in the channel (payload: the Id)
        evIdOccupied = 6,    // pairing: another channel has this Id (payload: the Id)
        evIdOk = 7,          // sender configuration: the channel's own sender (payload: the Id)
        evWrongId = 8,       // sender configuration: another sender answered (payload: its Id)
        evNoConfigLine = 9,  // pairing or sender configuration: no sender came within 30 s
        evNewValue = 10,     // a value line for the channel's sender (payload: the value text)
    };

    // The device engine takes an FTDI cable for a transceiver when its
    // description holds this mark.
    static constexpr std::string_view kDescriptionMark = "ELIAS";
    static bool IsTransceiverDescription(std::string_view description);

    // Sets up the empty queue and the 32 free channels, then Init().
    tFM2Transceiver(std::int32_t _TransRecIndex, tFT_Device& _FT_Device, MessagePoster& poster,
                    const Clock& clock = systemClock(), MainLoop* mainLoop = nullptr);
    ~tFM2Transceiver();
    tFM2Transceiver(const tFM2Transceiver&) = delete;
    tFM2Transceiver& operator=(const tFM2Transceiver&) = delete;

    // Opens the cable at 4800 8N1 unless it is open, and starts the worker
    // (also when the cable did not open: commands then time out).
    void Init();
    // Stops the worker (bounded wait, pumping the main loop) and closes the
    // cable. When the worker has not ended within the bound the cable stays
    // open until the destructor has waited for the worker, so the worker
    // never uses a closed cable.
    void Close();

    tFT_Device& FTDevice;
    const std::int32_t TransRecIndex;
    const bool NewCreated = true;
    const std::uint64_t CreateStartTick;
    bool InitOk = false;
    bool IsOpen() const { return isOpen_.load(); }
    bool ThreadRunning() const { return Thread && Thread->ThreadRunning(); }
    // Passes of the worker so far (diagnostics and tests).
    std::uint64_t WorkerPasses() const { return Thread ? Thread->Passes() : 0; }

    // The action queue. Adds for a channel outside 0..31 are refused.
    bool AddNextAction(tFM2Action action, std::uint8_t channel);
    bool InsertNextAction(tFM2Action action, std::uint8_t channel);
    int NextActionPtr() const { return queue_.NextActionPtr(); }
    bool ActionReady() const { return queue_.ActionReady(); }
    // Ignores the running action.
    bool IsNoAction() const { return queue_.IsNoAction(); }
    // The running action and its channel.
    tFM2Action Th_AktAction() const { return queue_.AktAction(); }
    std::uint8_t TH_Channel() const;
    // Ends the running action at once, whatever it is (the device settings
    // dialog ends a pairing wait this way).
    void CancelAktAction();
    // Ends the running action only when it is `action` on `channel`; true
    // when it did.
    bool CancelAktAction(tFM2Action action, std::uint8_t channel);

    // The channel table.
    bool SetChannelAssigned(std::size_t _ChannelIdx, bool _Assigned, std::int32_t _LstDeviceIndex);
    void ClearAllAssigments() { channels_.ClearAllAssigments(); }
    // Stores everything of a channel but `Assigned`.
    bool SetChannelPars(std::size_t _ChannelIdx, std::int32_t _LstDeviceIndex, std::uint16_t _DeviceID,
                        std::string_view _Id, bool _Pairing, std::int32_t _RequestTimeout);
    bool SetChannelRequestTimeout(std::size_t _ChannelIdx, std::int32_t _RequestTimeout);
    // A copy of one channel; a free record for a channel outside 0..31.
    rFM2ChannelPars ChannelPars(std::size_t _ChannelIdx) const;

    static void CalcRequestTime(std::int32_t Time, std::uint8_t& T1, std::uint8_t& T2) {
        CalcFM2RequestTime(Time, T1, T2);
    }

    // Stamped on every message, so that a message from a device set that has
    // since been rebuilt can be told apart.
    void SetMessageGeneration(std::uint64_t generation) { generation_ = generation; }

  private:
    // One pass of the worker; everything below runs on the worker only.
    void ThreadExecute();
    void pass();
    // Moves what the cable has into the line buffer; true when bytes came.
    bool readInput();
    tFM2Action currentAction();
    void finish(tFM2Action action);
    void stepIdle();
    void stepCommand(tFM2Action action, const FM2ActionRow& row);
    void stepConfigWait(tFM2Action action, const FM2ActionRow& row);
    // Before a command goes out: values already received are delivered,
    // anything else is stale and dropped.
    void settleBeforeCommand();
    void handleConfigLine(tFM2Action action, const std::string& id);
    void queueSenderConfig(std::uint8_t channel, std::int32_t requestTimeout);
    // Hands a value line to every assigned channel of its sender; false
    // when no channel has that sender.
    bool deliverValue(const std::string& line, const FM2Line& parsed);
    void dropLine(std::string_view why, const std::string& line);
    void post(Event event, std::int32_t lstDeviceIndex, std::string payload);
    void closeCable();

    MessagePoster& poster_;
    const Clock& clock_;
    MainLoop* mainLoop_;
    std::atomic<bool> isOpen_{false};
    std::atomic<std::uint64_t> generation_{0};
    bool closePending_ = false;  // main thread only

    tActionQueue<tFM2Action> queue_;
    tChannelTable<rFM2ChannelPars, kChannels> channels_{queue_.lock()};
    // Held while the running action changes hands, so that cancelling "this
    // action on this channel" can never hit the action after it.
    mutable std::mutex aktMutex_;
    std::uint8_t thChannel_ = 0;  // written by the worker under aktMutex_

    // The worker's own state.
    tFM2LineBuffer lines_;
    std::string answer_;  // answer lines of the running command, each with its CR
    bool waitForAnswer_ = false;
    std::uint64_t timeoutStartTick_ = 0;

    // Last member: it is stopped before anything it uses goes away.
    std::unique_ptr<tTimerThread> Thread;
};

}  // namespace quorix
