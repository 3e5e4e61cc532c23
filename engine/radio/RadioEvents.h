#pragma once

// Radio events into devices. ANT channel events arrive on the ANT library's
// reader thread (this class is the sticks' AntEventSink); FM2, blue-DAT,
// steute and ANT link messages are handled on the main thread. Each turns
// into device state, queued answers and posted window messages.
//
// The device set: the reader thread only ever reaches devices through the
// set attached here, under a shared lock. Detach takes the lock exclusively,
// so once it returns no callback is inside a device or link of that set and
// none will be: the data module detaches before it frees any device or ANT
// link and attaches the new set (with its generation) after building it.
// Work the reader thread must not do (closing a device, changing the value
// layout the main thread reads) is handed to the main loop, where the device
// is looked up again by number and generation.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "engine/radio/AntPayload.h"
#include "engine/device/DeviceActions.h"
#include "links/ant/AntChannelEvent.h"
#include "links/ant/AntEventSink.h"

namespace quorix {

class Clock;
class MainLoop;
class MessagePoster;
class tAntDevice;
class tDevice;
class tDeviceContext;
class tDeviceSet;
struct WindowMessage;

// What the radio events need of the data module.
class tRadioEventHost {
  public:
    virtual ~tRadioEventHost() = default;

    // Setting: a gauge that reports going off is closed (read on the ANT thread).
    virtual bool RfAutoDisconnect() const = 0;
    // Translated error texts (read on the ANT thread and the main thread).
    virtual std::string StrErrMaxMin() const = 0;
    virtual std::string StrErrSenderOff() const = 0;

    // Main thread: stops the device's worker and closes the device with its
    // selection, for a gauge that went off.
    virtual void AutoDisconnect(tDevice& device) = 0;
    // Main thread: sends the part-number (daSetTeileNr) or serial-number
    // (daSetSerNr) write of the device once more, within the running command:
    // the failed sends stay counted (ANT_TryCount), so a gauge that never
    // confirms is written three times at most.
    virtual void ResendIdWrite(tDevice& device, tDeviceAction action) = 0;
    // ANT thread: an answer of the radio parameter exchange.
    virtual void HandleAntParamAnswer(tDevice& /*device*/, const tAntPayload& /*payload*/) {}
};

// Failed acknowledged transfers that are sent again before the link counts
// as disconnected, and how long that must last before it is logged.
inline constexpr int kAntMaxTxTries = 3;
inline constexpr std::uint64_t kAntUnconnectLogMs = 1500;
// A value within this time of a "no data" or of a value that ended a
// command is dropped as too early.
inline constexpr std::uint64_t kAntVerwerfenMs = 2000;
// Presses (and releases) of a foot switch closer together than this are one.
inline constexpr std::uint64_t kSteuteDebounceMs = 500;

// A blue-DAT event as the link layer hands it over: the event number and
// what the library holds for the channel at that moment.
struct tBlueDatEvent {
    std::int32_t Event = 0;
    // Events 3 and 4: the transmitter id; event 9: the value text.
    std::string Text;
    // Events 3, 4 and 12: the request timeout held for the channel.
    std::optional<int> RequestTimeout;
};

// What a blue-DAT event changes on the device's link; the caller applies it.
struct tBlueDatLinkUpdate {
    std::optional<std::string> Id;
    std::optional<std::uint64_t> LastValTick;
};

// blue-DAT events the device engine acts on.
enum tBlueDatEventCode : std::int32_t {
    bdeOpened = 1,
    bdeClosed = 2,
    bdePaired = 3,
    bdePairedAgain = 4,
    bdeTimeout = 8,
    bdeNewValues = 9,
    bdeSenderOn = 10,
    bdeSenderOff = 11,
    bdeConfigRead = 12,
};

// FM2 events the device engine acts on.
enum tFM2EventCode : std::int32_t {
    fmeOpened = 3,
    fmeClosed = 4,
    fmeNewId = 5,
    fmeIdAccepted = 7,
    fmeTimeout = 9,
    fmeNewValue = 10,
};

class tRadioEvents final : public AntEventSink {
  public:
    // All must outlive this object; `loop` runs the tasks handed to the main
    // thread (a task that runs after this object is gone does nothing).
    tRadioEvents(MessagePoster& poster, const Clock& clock, MainLoop& loop, tRadioEventHost& host,
                 const tDeviceContext& context);
    ~tRadioEvents() override;
    tRadioEvents(const tRadioEvents&) = delete;
    tRadioEvents& operator=(const tRadioEvents&) = delete;

    // Main thread. The set (and every device and link in it) must stay
    // alive until Detach; `generation` is stamped on every message posted
    // for its devices.
    void Attach(tDeviceSet& set, std::uint64_t generation);
    // Main thread. Returns once no callback uses the set.
    void Detach();

    // ---- AntEventSink (ANT library thread) --------------------------------
    bool ExtANTProtocolEventProcess(std::uint8_t stickIndex, std::uint8_t channel,
                                    std::uint8_t messageCode) override;
    bool ExtANTChannelEventProcess(std::int32_t lstDeviceIndex, std::uint8_t eventCode,
                                   std::span<const std::uint8_t> rxBuffer) override;

    // ---- Main thread ------------------------------------------------------
    // The device a link message is for: its number in LParam, within the
    // attached set and of its generation (an unstamped message, generation
    // 0, is taken as current); nullptr otherwise.
    tDevice* DeviceOf(const WindowMessage& message) const;

    // WM_ANTMESSAGE (WParam the link event). Nothing for a device that is not
    // an ANT gauge with its link.
    void HandleAntMessage(tDevice& device, std::int32_t event);
    // WM_FM2MESSAGE: WParam the event, the payload the sender's Id (event 5)
    // or the value text (event 10).
    void HandleFM2Message(tDevice& device, std::int32_t event, std::string_view payload);
    // WM_BLUEDATMESSAGE.
    tBlueDatLinkUpdate HandleBlueDatMessage(tDevice& device, const tBlueDatEvent& event);
    // WM_STEUTEMESSAGE: WParam the switch state byte, LParam its address.
    void HandleSteuteMessage(std::int32_t stateByte, std::int32_t address);

    // The value text of a decoded ANT value, laid out as the device sends
    // values on (sign, padded integer part, "." as separator).
    static std::string AntValueText(const tDevice& device, const tAntDecodedValue& value);
    // A radio id as a device name: control characters dropped.
    static std::string CleanRadioId(std::string_view id);

  private:
    // The reader thread's view of one event: the device, its link, the
    // generation; valid while the shared lock is held.
    struct Target;

    void OnTxCompleted(const Target& t);
    void OnTxFailed(const Target& t);
    void ANT_HandleAktAntwort(const Target& t, const tAntPayload& p);
    void OnIdAnswer(const Target& t, const tAntPayload& p);
    void OnDeviceTypeAnswer(const Target& t, const tAntPayload& p);
    void OnValue(const Target& t, const tAntPayload& p, tDeviceAction aktAtEntry);
    // Runs `work` on the main thread for the device of this number and
    // generation, if it still exists then.
    void HandToMain(std::int32_t index, std::uint64_t generation, std::function<void(tDevice&)> work);
    void Post(std::uint32_t msg, std::int32_t wParam, std::int32_t device, std::uint64_t generation);

    MessagePoster& poster_;
    const Clock& clock_;
    MainLoop& loop_;
    tRadioEventHost& host_;
    const tDeviceContext& context_;

    mutable std::shared_mutex setMutex_;
    tDeviceSet* set_ = nullptr;
    std::uint64_t generation_ = 0;

    // Tasks handed to the main loop hold a weak reference: they do nothing
    // once this object is gone.
    std::shared_ptr<tRadioEvents*> self_;
};

}  // namespace quorix
