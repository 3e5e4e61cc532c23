/*
 * Turns radio link events into gauge state and window messages. `Attach` and `Detach` set the
 * device set and its generation under `setMutex_`; every handler reads them under a shared lock
 * and stamps its posts with that generation. ANT channel events arrive on the library thread and
 * are routed first by the gauge's current action, then by the answer kind in P2, to the id, type,
 * acknowledge, parameter and value handlers; work that belongs to the main thread goes through
 * `HandToMain`. The ANT, FM2, BlueDat and Steute messages are handled on the main thread, and
 * every handler wakes the gauge's worker when it returns.
 */
#include "engine/radio/RadioEvents.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceSet.h"
#include "engine/device/LedState.h"
#include "engine/valuetext/ParamValueFormat.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntLinkEvent.h"
#include "links/fm2/FM2Device.h"
#include "links/steute/SteuteDevice.h"

namespace quorix {
namespace {

// Codes carried as the wParam of the error and radio-symbol messages.
constexpr std::int32_t kErrDeviceError = 107;
constexpr std::int32_t kErrSenderOff = 105;
constexpr std::int32_t kFunkSymOff = 1;
constexpr std::int32_t kFunkSymConnected = 2;

std::string Bool(bool b) {
    return b ? "True" : "False";
}

// Whether an action is one of a short list.
bool In(tDeviceAction a, std::initializer_list<tDeviceAction> set) {
    return std::find(set.begin(), set.end(), a) != set.end();
}

// The worker of a radio gauge sleeps until something comes for it: once a
// frame of its receiver has been handled, whatever it changed (an answer
// queued, a command ended, the link up or down) is looked at by a pass.
struct WakeWorkerAfter {
    tDevice& device;
    // The wake comes from the destructor, so it fires on every way out, early returns included.
    ~WakeWorkerAfter() { device.WorkerWake.Notify(); }
};

// The 8 type characters a gauge reports and the device type they stand for.
struct AntTypeName {
    std::string_view reported;
    std::string_view deviceType;
};
// A reported name must match all 8 characters exactly; any other name keeps the device type as it
// was.
constexpr std::array<AntTypeName, 4> kAntTypes{{
    {"DN5300Wi", "Dornatrix 5300Wi"},
    {"DN5301Wi", "Dornatrix 5301Wi"},
    {"SV931WJT", "Stelvik 931 WJT"},
    {"SV929WJT", "Stelvik 929 WJT"},
}};

// A gauge's error character as it can be shown.
char Printable(std::uint8_t c) {
    // Control characters and DEL show as '?'.
    return c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
}

std::string LinePrefix(const tDevice& d) {
    return std::to_string(d.LstDeviceIndex) + ": ";
}

}  // namespace

// One ANT event's gauge, link, index and the generation read under the lock, so every post of that
// event carries the same stamp.
struct tRadioEvents::Target {
    tDevice& device;
    tAntDevice& link;
    std::int32_t index;
    std::uint64_t generation;
};

// `self_` holds a pointer to this object; tasks handed to the main loop keep only a weak copy, so
// they find nothing once the object and its `self_` are gone.
tRadioEvents::tRadioEvents(MessagePoster& poster, const Clock& clock, MainLoop& loop, tRadioEventHost& host,
                           const tDeviceContext& context)
    : poster_(poster),
      clock_(clock),
      loop_(loop),
      host_(host),
      context_(context),
      self_(std::make_shared<tRadioEvents*>(this)) {}

tRadioEvents::~tRadioEvents() {
    // Detaching first means no later event can find a set through a destroyed object.
    Detach();
}

void tRadioEvents::Attach(tDeviceSet& set, std::uint64_t generation) {
    std::unique_lock lock(setMutex_);
    set_ = &set;
    // Messages posted from now on carry this generation; any still carrying the old one find no
    // device.
    generation_ = generation;
}

void tRadioEvents::Detach() {
    std::unique_lock lock(setMutex_);
    // Only the set is cleared; the generation stays until the next `Attach`.
    set_ = nullptr;
}

void tRadioEvents::Post(std::uint32_t msg, std::int32_t wParam, std::int32_t device,
                        std::uint64_t generation) {
    poster_.post(msg, wParam, device, {}, generation);
}

void tRadioEvents::HandToMain(std::int32_t index, std::uint64_t generation,
                              std::function<void(tDevice&)> work) {
    std::weak_ptr<tRadioEvents*> weak = self_;
    // The work runs later on the main loop and finds its gauge afresh by index and generation, so
    // a set that is detached or replaced meanwhile drops it; the worker is woken after the work.
    loop_.post([weak, index, generation, work = std::move(work)] {
        const auto self = weak.lock();
        if (!self) return;
        tRadioEvents& events = **self;
        WindowMessage m;
        m.lParam = index;
        m.generation = generation;
        if (tDevice* d = events.DeviceOf(m)) {
            const WakeWorkerAfter wake{*d};
            work(*d);
        }
    });
}

tDevice* tRadioEvents::DeviceOf(const WindowMessage& message) const {
    std::shared_lock lock(setMutex_);
    if (set_ == nullptr || message.lParam < 0 || message.lParam >= set_->Count()) return nullptr;
    // Generation 0 matches any set; any other must be the current one. The pointer is handed out
    // after the lock is released.
    if (message.generation != 0 && message.generation != generation_) return nullptr;
    return &set_->At(message.lParam);
}

std::string tRadioEvents::CleanRadioId(std::string_view id) {
    std::string out;
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters and DEL are dropped, and printable characters are kept in order.
        if (u >= 0x20 && u != 0x7F) out += c;
    }
    return out;
}

std::string tRadioEvents::AntValueText(const tDevice& device, const tAntDecodedValue& value) {
    tParamDevice p;
    p.Kind = device.InterfaceType_;
    p.TypeID = device.TypeID;
    p.DeviceType = device.DeviceType.Get();
    p.Is34843485 = Is34843485(p.DeviceType);
    p.Format.ValUnit = value.Unit;
    p.Format.Decimals = value.Decimals;
    p.Format.DecSep = '.';
    // The value's own decimals and unit drive the layout, with '.' as the separator; any ',' left
    // in the result becomes '.'.
    std::string text = FormatValueString(true, value.Text, device.AntFormat, p, '.').Text;
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// ---- ANT library thread -----------------------------------------------------

bool tRadioEvents::ExtANTProtocolEventProcess(std::uint8_t, std::uint8_t, std::uint8_t) {
    // Protocol events are not used; each one is answered with true.
    return true;
}

bool tRadioEvents::ExtANTChannelEventProcess(std::int32_t lstDeviceIndex, std::uint8_t eventCode,
                                             std::span<const std::uint8_t> rxBuffer) {
    // Only a finished send, a failed send and received data are handled; every other event is
    // acknowledged unseen.
    if (eventCode != aceTransferTxCompleted && eventCode != aceTransferTxFailed &&
        eventCode != aceRxAcknowledged)
        return true;
    try {
        // The shared lock is held for the whole event, so `Attach` and `Detach` wait until it has
        // been handled.
        std::shared_lock lock(setMutex_);
        if (set_ == nullptr || lstDeviceIndex < 0 || lstDeviceIndex >= set_->Count()) return true;
        tDevice& d = set_->At(lstDeviceIndex);
        tAntDevice* link = d.AntDevice_;
        // A gauge without a link, or with a link that has no stick, ignores the event.
        if (link == nullptr || link->AntUsbStick() == nullptr) return true;
        // It is declared after the lock, so the worker is woken while the lock is still held.
        const WakeWorkerAfter wake{d};
        const Target t{d, *link, lstDeviceIndex, generation_};
        switch (eventCode) {
            case aceTransferTxCompleted:
                OnTxCompleted(t);
                break;
            case aceTransferTxFailed:
                OnTxFailed(t);
                break;
            default: {
                // Any data answers these commands.
                tDeviceAction akt = d.AktAction.load();
                // The compare-exchange clears the action only if it is still the one read; an
                // action set meanwhile by another thread stays.
                if (In(akt,
                       {daNullen, daNullenAnalog, daPreset, daAbsolut, daSetTeileNr, daSetSerNr, daTest}))
                    d.AktAction.compare_exchange_strong(akt, daNone);
                // The handler reads the action again, so an action cleared above is seen as none.
                ANT_HandleAktAntwort(t, AntPayloadOf(rxBuffer));
                break;
            }
        }
    } catch (...) {
        // The library's thread must not see an exception; the event is lost.
    }
    return true;
}

void tRadioEvents::OnTxCompleted(const Target& t) {
    tDevice& d = t.device;
    tAntDevice& link = t.link;
    // Every completed send resets the try count; the rest runs only on the first completed send
    // after the link was down.
    d.FunkConnectionTry = 0;
    if (link.IsConnected.load()) return;
    if (d.DoReadFirmware) {
        d.Firmware = 0;
        d.NextAction = daGetVersion;
    }
    link.UnConnectTick = 0;
    // CONNECT is logged only when the loss was logged, and that mark is reset here.
    if (link.UnconnectLogged.exchange(false)) FrmDiag().AddLog(LinePrefix(d) + "CONNECT");
    if (d.IdReaded) {
        // The broadcast holds the part number in bytes 0 to 3 and the serial number in bytes 4 to
        // 7, each least significant byte first, with bytes 8 and 9 zero; only the first 8 bytes
        // are logged.
        std::array<std::uint8_t, 10> bc{};
        const auto teile = AntLe32Bytes(d.IdTeileNr);
        const auto serien = AntLe32Bytes(d.IdSerienNr);
        std::copy(teile.begin(), teile.end(), bc.begin());
        std::copy(serien.begin(), serien.end(), bc.begin() + 4);
        link.SetBroadCastBuf(bc);
        FrmDiag().Add(LinePrefix(d) + "ANT-Id Broadcast send: " + std::to_string(d.IdTeileNr) + " " +
                      std::to_string(d.IdSerienNr));
        FrmDiag().Add(LinePrefix(d) + "BC-Data: " + AntHexBytes(std::span(bc).first(8)));
    }
    link.IsConnected = true;
    Post(WM_FUNKSYM, kFunkSymConnected, t.index, t.generation);
}

void tRadioEvents::OnTxFailed(const Target& t) {
    tDevice& d = t.device;
    tAntDevice& link = t.link;
    const std::uint64_t now = clock_.nowMs();
    // Sends are repeated while tries are left; the failure that uses the last try falls straight
    // through to the checks below.
    if (d.FunkConnectionTry < kAntMaxTxTries) {
        link.RepeatSendBytes();
        d.AnforderStartTick = now;
        ++d.FunkConnectionTry;
    }
    if (d.FunkConnectionTry < kAntMaxTxTries) return;
    // The time of loss is stamped only on the change from connected, so later failures keep the
    // first time.
    if (link.IsConnected.exchange(false)) link.UnConnectTick = now;
    const std::uint64_t since = link.UnConnectTick.load();
    // The loss is logged once, and only after `kAntUnconnectLogMs` have passed since it;
    // `OnTxCompleted` clears the mark.
    if (!link.UnconnectLogged.load() && since != 0 && now > since + kAntUnconnectLogMs) {
        FrmDiag().AddLog(LinePrefix(d) + "UNCONNECT TX FAILED");
        link.UnconnectLogged = true;
    }
}

void tRadioEvents::ANT_HandleAktAntwort(const Target& t, const tAntPayload& p) {
    tDevice& d = t.device;
    const tDeviceAction akt = d.AktAction.load();
    // The current action gets the first look. A frame it does not consume falls to the dispatch on
    // P2 below, so an error or value frame still counts during a start or during an id request not
    // yet sent.
    switch (akt) {
        case daGetId:
            if (d.Ant_I_Sended) return OnIdAnswer(t, p);
            break;
        case daGetDeviceType:
            return OnDeviceTypeAnswer(t, p);
        case daStart:
        case daStop:
        case daPause:
            if (p[2] == kAntAckStart) {
                d.SetStateTxt(akt == daStart ? "START" : akt == daStop ? "STOP" : "PAUSE");
                d.AktAction = daNone;
                Post(WM_STATEMSG, 0, t.index, t.generation);
                return;
            }
            break;
        case daMax:
        case daMin:
        case daDif:
        case daNor:
            if (p[2] == kAntAckMaxMin) {
                d.SetStateTxt(akt == daMax ? "Max" : akt == daMin ? "Min" : akt == daDif ? "Dif" : "Nor");
                d.AktAction = daNone;
                Post(WM_STATEMSG, 0, t.index, t.generation);
                return;
            }
            break;
        case daGetDeviceParams:
        case daGetChangedDeviceParams:
        case daSetDeviceParams:
            // Parameter exchanges take every frame, whatever P2 holds.
            host_.HandleAntParamAnswer(d, p);
            return;
        default:
            break;
    }

    switch (p[2]) {
        // The main thread stops the worker and closes the gauge, but only when automatic
        // disconnect is set.
        case kAntGoesOff:
            // Stopping the worker and closing are the main thread's.
            if (host_.RfAutoDisconnect())
                HandToMain(t.index, t.generation, [this](tDevice& dev) { host_.AutoDisconnect(dev); });
            break;
        case kAntError: {
            std::string text = "Error ";
            text += Printable(p[3]);
            // Error '3' during a max/min request is shown with the host's max/min text instead.
            if (p[3] == '3' && d.CanMaxMinAnforder() && d.MaxMinAnforder) text = host_.StrErrMaxMin();
            d.SetErrorTxt(std::move(text));
            Post(WM_ERRORMSG, kErrDeviceError, t.index, t.generation);
            break;
        }
        case kAntVersion:
            d.Firmware = p[3];
            if (d.CanVersion()) d.sFirmware = std::to_string(d.Firmware);
            FrmDiag().Add(LinePrefix(d) + "ANT Version 0x" + std::to_string(d.Firmware));
            d.FirmwareOk = true;
            d.DoReadFirmware = false;
            // P4 holds the option bits; an id read is queued next if the gauge has an id.
            d.GeraeteOption = p[4];
            if (d.CanId() != ciNone) d.NextAction = daGetId;
            d.AktAction = daNone;
            break;
        case kAntValueBcd:
        case kAntValueInt:
            OnValue(t, p, akt);
            break;
        default:
            break;
    }
}

void tRadioEvents::OnIdAnswer(const Target& t, const tAntPayload& p) {
    tDevice& d = t.device;
    // P0 to P3 and P4 to P7 are each read least significant byte first.
    d.IdTeileNr = AntLe32(p, 0);
    d.IdSerienNr = AntLe32(p, 4);
    // The gauge's identity goes back to it as the channel's broadcast.
    std::array<std::uint8_t, 10> bc{};
    // The 8 payload bytes fill the broadcast's first 8 bytes; bytes 8 and 9 stay zero.
    std::copy(p.begin(), p.end(), bc.begin());
    t.link.SetBroadCastBuf(bc);
    FrmDiag().Add(LinePrefix(d) + "ANT-Id : " + std::to_string(d.IdTeileNr) + " " +
                  std::to_string(d.IdSerienNr));
    FrmDiag().Add(LinePrefix(d) + "BC-Data: " + AntHexBytes(p));
    if (d.CanDeviceType())
        d.NextAction = daGetDeviceType;
    else
        d.SetPars(context_);
    d.AktAction = daNone;
    // A value held back for a wrong identity is queued and announced now that the identity has
    // been read.
    if (d.ANT_DoPostMwMem) {
        FrmDiag().Add(LinePrefix(d) + "ID OK, MW SAVED");
        AddAntwort(d, d.sMwMem, true);
        Post(WM_NEWMW, 0, t.index, t.generation);
        Post(WM_LEDSTATE, lsYELLOW, t.index, t.generation);
        d.LedStartTick = clock_.nowMs();
        d.ANT_DoPostMwMem = false;
    }
    d.IdReaded = true;
    Post(WM_REFRESHID, 0, t.index, t.generation);
    // Cleared so that a later frame during an id request is not taken as its answer before a new
    // request goes out.
    d.Ant_I_Sended = false;
}

void tRadioEvents::OnDeviceTypeAnswer(const Target& t, const tAntPayload& p) {
    tDevice& d = t.device;
    // All 8 payload bytes become the text, zero bytes included, so only an exact 8-character name
    // matches a row.
    const std::string reported(p.begin(), p.end());
    d.ReadedDeviceType = reported;
    for (const auto& row : kAntTypes)
        if (reported == row.reported) d.DeviceType = std::string(row.deviceType);
    d.SetPars(context_);
    d.AktAction = daNone;
}

void tRadioEvents::OnValue(const Target& t, const tAntPayload& p, tDeviceAction aktAtEntry) {
    tDevice& d = t.device;
    tAntDevice& link = t.link;
    // With a max/min request the first of the two values is not final.
    const bool final = !d.MaxMinAnforder || !d.MaxMinFirstVal;
    // Only a final value ends a value request.
    if (final && In(aktAtEntry, {daAnforder1, daAnforder2, daAnforder3})) d.AktAction = daNone;

    const std::uint64_t now = clock_.nowMs();
    const bool toggle = AntValueToggle(p);
    const bool wrongId = AntWrongId(p);
    const bool changed = toggle != link.LastNewValFlag.load();
    const std::uint64_t lastValTick = link.LastValTick.load();
    // A value is late when the wait time has passed since the last one, or when the clock reads
    // earlier than the last one.
    const bool late = now > lastValTick + d.AntwortWaitTicks(true) || now < lastValTick;
    // A final value consumes the request flag; the first value of a max/min pair leaves it for the
    // second.
    const bool asked = final ? link.GetNewVal.exchange(false) : link.GetNewVal.load();
    const std::string flags = std::string(toggle ? "1" : "0") + " (GetNewVal=" + Bool(asked) +
                              " or NeuesFlagOderFlagEgal=" + Bool(changed) +
                              " or LangeGenugVorbei=" + Bool(late) + ")";

    // A frame is taken when it was asked for, when its toggle bit differs from the last final one,
    // or when it is late; otherwise it is only logged.
    if (asked || changed || late) {
        // Only a final value updates the toggle, so the second value of a max/min pair is also
        // compared with the last final frame.
        if (final) link.LastNewValFlag = toggle;
        link.LastValTick = now;
        if (!asked) d.CycleStopped = false;

        const tAntDecodedValue value = p[2] == kAntValueBcd ? ANTDecodeBcd(p) : ANTDecodeInt(p);
        const std::string text = AntValueText(d, value);
        // The layout the main thread shows the values with follows the
        // gauge; it is the main thread's to change.
        HandToMain(t.index, t.generation, [value](tDevice& dev) {
            dev.ValueFormat.Update([&](tValueFormat& f) {
                f.Decimals = value.Decimals;
                f.ValUnit = value.Unit;
            });
        });

        // Within `kAntVerwerfenMs` of the last final answer to an action, a value is discarded,
        // though its toggle and time have already been recorded above.
        if (now > d.VerwerfenStartTick + kAntVerwerfenMs) {
            d.LastFunkConnectTick = now;
            d.FunkConnectionCtrl = -1;
            link.WasAnforderung = true;
            // Only a final answer to an action opens that discard window.
            if (aktAtEntry != daNone && final) d.VerwerfenStartTick = now;
            if (wrongId) {
                // Held until the identity has been read again.
                FrmDiag().Add(LinePrefix(d) + "MW OK, WRONG ID");
                d.sMwMem = text;
                d.ANT_DoPostMwMem = true;
            } else {
                FrmDiag().Add(LinePrefix(d) + "MW OK, Flag:" + flags);
                AddAntwort(d, text, final);
                Post(WM_NEWMW, 0, t.index, t.generation);
                Post(WM_LEDSTATE, lsYELLOW, t.index, t.generation);
                if (final) d.LedStartTick = now;
            }
        } else {
            FrmDiag().Add(LinePrefix(d) + "MW nicht übernommen: ZU FRÜH");
        }
        // A wrong identity queues a new id read even when the value itself was discarded as too
        // early.
        if (wrongId) d.NextAction = daGetId;
    } else {
        FrmDiag().Add(LinePrefix(d) + "MW nicht übernommen 2, Flag:" + flags);
    }
    // Reset on every frame, so the next value of a max/min request counts as final.
    d.MaxMinFirstVal = false;
    d.AnforderStartTick = 0;
}

// ---- main thread ---------------------------------------------------------------

void tRadioEvents::HandleAntMessage(tDevice& d, std::int32_t event) {
    const WakeWorkerAfter wake{d};
    // Only an ANT gauge has a channel: an event that names another device
    // (one left over from an earlier set, or unstamped) must not open or
    // close it.
    if (d.InterfaceType_ != itANT_ || d.AntDevice_ == nullptr) {
        FrmDiag().Add(LinePrefix(d) + "ANT event " + std::to_string(event) +
                      " for a device without ANT link dropped");
        return;
    }
    switch (event) {
        case aeChannelOpened:
            d.IsOpen = true;
            break;
        case aeChannelClosed:
            d.IsOpen = false;
            break;
        // Only a failed id write counts. It is resent while fewer than `kAntMaxTxTries` tries have
        // been made, then the action is dropped.
        case aeAckSendFailed: {
            const tDeviceAction akt = d.AktAction.load();
            if (akt != daSetTeileNr && akt != daSetSerNr) break;
            ++d.ANT_TryCount;
            if (d.ANT_TryCount < kAntMaxTxTries) {
                d.LastFunkConnectTick = clock_.nowMs();
                host_.ResendIdWrite(d, akt);
                d.AnforderStartTick = clock_.nowMs();
            } else {
                d.AktAction = daNone;
            }
            break;
        }
        default:
            break;
    }
}

void tRadioEvents::HandleFM2Message(tDevice& d, std::int32_t event, std::string_view payload) {
    const WakeWorkerAfter wake{d};
    tFM2Device* link = d.FM2Device;
    bool connected = false;
    switch (event) {
        case fmeOpened:
            d.IsOpen = true;
            break;
        case fmeClosed:
            d.IsOpen = false;
            break;
        case fmeNewId:
            if (d.FM2_Pairing) {
                if (link != nullptr) link->Id = std::string(payload);
                // The gauge is renamed to the cleaned id only while it still bears its port's
                // name, so a name the user gave stays.
                if (d.DeviceName == d.PortName()) d.DeviceName = CleanRadioId(payload);
                d.FM2_Pairing = false;
            }
            // Any new id marks the link as connected, whether pairing or not.
            if (link != nullptr) link->WasConnected = true;
            connected = true;
            break;
        case fmeIdAccepted:
            if (link != nullptr) link->WasConnected = true;
            connected = true;
            break;
        case fmeTimeout:
            d.FM2_Pairing = false;
            break;
        case fmeNewValue:
            d.AktAction = daNone;
            AddAntwort(d, std::string(payload), true);
            if (link != nullptr) link->LastValTick = clock_.nowMs();
            Post(WM_NEWMW, 0, d.LstDeviceIndex, generation_);
            Post(WM_LEDSTATE, lsYELLOW, d.LstDeviceIndex, generation_);
            Post(WM_FUNKSYM, kFunkSymConnected, d.LstDeviceIndex, generation_);
            connected = true;
            d.SenderOn = true;
            break;
        default:
            break;
    }
    // A connection event posts error code 0 to clear a shown error.
    if (connected) Post(WM_ERRORMSG, 0, d.LstDeviceIndex, generation_);
}

tBlueDatLinkUpdate tRadioEvents::HandleBlueDatMessage(tDevice& d, const tBlueDatEvent& e) {
    const WakeWorkerAfter wake{d};
    // The id and the time of the last values are returned for the caller to apply to the link;
    // fields not set stay empty.
    tBlueDatLinkUpdate update;
    bool connected = false;
    const std::int32_t index = d.LstDeviceIndex;
    switch (e.Event) {
        case bdeOpened:
            d.IsOpen = true;
            break;
        case bdeClosed:
            d.IsOpen = false;
            break;
        case bdePaired:
        case bdePairedAgain:
            if (d.BlueDat_Pairing) {
                update.Id = e.Text;
                if (e.RequestTimeout) d.RequestTimeout = *e.RequestTimeout;
                if (d.DeviceName == d.PortName()) d.DeviceName = CleanRadioId(e.Text);
                d.BlueDat_Pairing = false;
            }
            connected = true;
            break;
        case bdeTimeout:
            d.BlueDat_Pairing = false;
            break;
        case bdeNewValues: {
            update.LastValTick = clock_.nowMs();
            d.AktAction = daNone;
            // One reading may carry several values: every part before a ";"
            // is followed by more of the same answer. They are queued as one
            // answer, so the main thread never sees it half queued.
            std::vector<std::string> parts;
            std::string_view rest = e.Text;
            // "1.2;3.4;5" gives three parts and "" one empty part; one new-value message is posted
            // for each part.
            for (std::size_t semi = rest.find(';'); semi != std::string_view::npos; semi = rest.find(';')) {
                parts.emplace_back(rest.substr(0, semi));
                rest.remove_prefix(semi + 1);
            }
            parts.emplace_back(rest);
            AddAntwortParts(d, parts, true);
            for (std::size_t i = 0; i < parts.size(); ++i) Post(WM_NEWMW, 0, index, generation_);
            Post(WM_LEDSTATE, lsYELLOW, index, generation_);
            Post(WM_FUNKSYM, kFunkSymConnected, index, generation_);
            connected = true;
            d.SenderOn = true;
            break;
        }
        case bdeSenderOn:
            Post(WM_LEDSTATE, lsYELLOW, index, generation_);
            Post(WM_FUNKSYM, kFunkSymConnected, index, generation_);
            Post(WM_ERRORMSG, 0, index, generation_);
            break;
        case bdeSenderOff:
            Post(WM_LEDSTATE, lsYELLOW, index, generation_);
            Post(WM_FUNKSYM, kFunkSymOff, index, generation_);
            d.SetErrorTxt(host_.StrErrSenderOff());
            Post(WM_ERRORMSG, kErrSenderOff, index, generation_);
            break;
        case bdeConfigRead:
            if (e.RequestTimeout) d.RequestTimeout = *e.RequestTimeout;
            break;
        default:
            break;
    }
    if (connected) Post(WM_ERRORMSG, 0, index, generation_);
    return update;
}

void tRadioEvents::HandleSteuteMessage(std::int32_t stateByte, std::int32_t address) {
    tDevice* found = nullptr;
    {
        std::shared_lock lock(setMutex_);
        if (set_ == nullptr) return;
        // The first gauge whose Steute link has the address takes the event; the lock is released
        // before the event is handled.
        for (int i = 0; i < set_->Count() && found == nullptr; ++i) {
            tDevice& d = set_->At(i);
            if (d.SteuteDevice != nullptr && d.SteuteDevice->Adr == address) found = &d;
        }
    }
    if (found == nullptr) return;
    tDevice& d = *found;
    const WakeWorkerAfter wake{d};
    const std::uint64_t now = clock_.nowMs();
    // Bit 4 set means switched on.
    if ((stateByte & 0x10) != 0) {
        // An ON within `kSteuteDebounceMs` of the last ON is ignored. Taking an ON zeroes the OFF
        // time, so the next OFF is not held back by an earlier OFF, and the same holds the other
        // way round.
        if (now > d.LastSwitchOnTick + kSteuteDebounceMs) {
            AddAntwort(d, "ON ", true);
            d.LastSwitchOnTick = now;
            d.LastSwitchOffTick = 0;
        }
    } else if (now > d.LastSwitchOffTick + kSteuteDebounceMs) {
        AddAntwort(d, "OFF", true);
        d.LastSwitchOnTick = 0;
        d.LastSwitchOffTick = now;
    }
    // The new-value message is posted even when debouncing queued nothing.
    Post(WM_NEWMW, 0, d.LstDeviceIndex, generation_);
}

}  // namespace quorix
