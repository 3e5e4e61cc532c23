#include "ui/devicedialog/sections/PairingFlows.h"

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "links/fm2/FM2Device.h"
#include "links/fm2/FM2Transceiver.h"
#include "ui/devicedialog/sections/DeviceTypeLists.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {

// Language block: FrmEditDevice
namespace {
const char* const kMsgNoAntStick = "~Kein Tarvoplug gefunden!";
const char* const kMsgNoFM2TR = "~Kein FM2 gefunden!";
const char* const kMsgNoBlueDatTR = "~Kein blueDAT-Empfänger gefunden!";
const char* const kMsgTimeout = "~Timeout";
const char* const kTxtBitteWarten = "~Bitte warten.";
const char* const kMsgNotAssigned = "~Gerät nicht zugewiesen";
const char* const kMsgIdOccupied = "~Gerätenummer bereits vergeben";
const char* const kMsgBlueLed = "~Falls blaue LED aktiv, Sender mit 5 s Tastendruck ausschalten";
const char* const kTxtLongPress = "~Taste am Sender lange drücken";
const char* const kTxtShortPress = "~Taste am Sender kurz drücken";
const char* const kUnknownId = "UNKNOWN";
}  // namespace

PairingFlows::PairingFlows(TD& d, tDevice& device, PairingHost& host, RadioHeaderValues& header,
                           const bool& cancel)
    : d_(d), device_(device), host_(host), header_(header), cancel_(cancel), seq_(d.DeviceClock()) {}

bool PairingFlows::HardwarePresent() {
    if (device_.AntDevice_ != nullptr && device_.AntDevice_->AntUsbStick() == nullptr) {
        host_.ShowMessage(kMsgNoAntStick);
        return false;
    }
    if (device_.FM2Device != nullptr && device_.FM2Device->FM2Transceiver() == nullptr) {
        host_.ShowMessage(kMsgNoFM2TR);
        return false;
    }
    if (device_.BlueDatDevice != nullptr) {
        auto lib = device_.BlueDatDevice->EliasBlueDatLib();
        if (!lib || lib->ReceiverCount() <= 0) {
            host_.ShowMessage(kMsgNoBlueDatTR);
            return false;
        }
    }
    return true;
}

bool PairingFlows::Click() {
    // A click while a flow waits would start a second one inside it.
    if (seq_.Running()) return false;
    if (device_.AntDevice_ == nullptr && device_.FM2Device == nullptr && device_.BlueDatDevice == nullptr)
        return false;
    if (!HardwarePresent()) return false;
    seq_.Clear();
    // The focused edit's text is taken over after the click has been handled.
    seq_.Pause(kIntfActionDelayMs);
    seq_.Do([this] { host_.TakeOverHeader(); });
    if (device_.AntDevice_ != nullptr)
        BuildAnt();
    else if (device_.FM2Device != nullptr)
        BuildFM2();
    else
        BuildBlueDat();
    seq_.Do([this] { host_.HeaderChanged(); });
    seq_.Start();
    return true;
}

bool PairingFlows::Step() {
    const bool running = seq_.Step();
    if (!running && infoShown_) {
        infoShown_ = false;
        host_.InfoRelease();
    }
    return running;
}

// ---- ANT -------------------------------------------------------------------

void PairingFlows::BuildAnt() {
    seq_.Do([this] {
        tDeviceLinkEnv& env = d_.LinkEnv();
        if (device_.IsOpen.load()) {
            DeviceClose(device_, true, env);
            AntHandleConnection();
            return;
        }
        if (!AntGetData()) {
            AntHandleConnection();
            seq_.Stop();
            return;
        }
        if (device_.TypeID == 0) {
            host_.MarkTypeBox(true);
            host_.ShowMessage(kMsgNotAssigned);
            host_.MarkTypeBox(false);
            AntHandleConnection();
            seq_.Stop();
            return;
        }
        const bool keepPairing =
            device_.AntDevice_->WasPaired() && header_.NewDeviceNoVisible && !d_.Flags.EverPairing;
        device_.ANT_Pairing = !keepPairing;
        host_.ParamsRefreshNeeded();
        DeviceOpen(device_, d_.Messplatz(), false, env);
        d_.StartThread(device_.LstDeviceIndex);
        AntHandleConnection();
        host_.HeaderChanged();
        host_.ShowFunkConnect(1, "", "");
        AntHandleConnection();
    });
}

bool PairingFlows::AntGetData() {
    tAntDevice* link = device_.AntDevice_;
    if (link == nullptr) return false;
    const int messplatz = d_.Messplatz();
    bool refused = false;
    for (int i = 0; i < d_.LstDevices.Count() && !refused; ++i) {
        tDevice& other = d_.LstDevices.At(i);
        if (&other == &device_ || other.AntDevice_ == nullptr) continue;
        if (other.AntDevice_->WasPaired() && other.ANT_SavedMessplatz == messplatz &&
            other.ANT_DeviceNo_ == header_.DeviceNo) {
            host_.MarkNumberEdit(true);
            host_.ShowMessage(kMsgIdOccupied);
            host_.MarkNumberEdit(false);
            header_.DeviceNo = device_.ANT_DeviceNo_;
            host_.HeaderChanged();
            if (!header_.Closing) host_.FocusNumberEdit();
            refused = true;
        }
    }
    // A refused number keeps the stored one; the ECO mode, channel and type
    // the operator changed are taken all the same.
    if (!refused && (header_.DeviceNo != device_.ANT_DeviceNo_ || device_.ANT_SavedMessplatz != messplatz))
        link->SetWasPaired(false);
    if (!refused) device_.ANT_DeviceNo_ = static_cast<std::uint16_t>(header_.DeviceNo);
    device_.ANT_ECO = header_.Eco;
    if (!d_.Settings.ANT_GlobSlct) device_.ANT_FreqChannelIdx = header_.ChannelIdx;
    TakeDeviceType(device_, header_.DeviceType, AntTypes);
    return !refused;
}

void PairingFlows::AntHandleConnection() {
    const bool open = device_.IsOpen.load();
    header_.RfConnectVisible = !open;
    AntEnableComps(!open);
}

void PairingFlows::AntEnableComps(bool enable) {
    tAntDevice* link = device_.AntDevice_;
    header_.TypeEnabled = enable;
    header_.ChannelEnabled = enable && !d_.Settings.ANT_GlobSlct;
    const bool pairedHere =
        link != nullptr && link->WasPaired() && device_.ANT_SavedMessplatz == d_.Messplatz();
    if (pairedHere) {
        header_.NumberEnabled = false;
        header_.EcoEnabled = false;
        header_.NewDeviceNoVisible = enable;
    } else {
        header_.NumberEnabled = enable;
        header_.NewDeviceNoVisible = false;
        header_.EcoEnabled = enable;
    }
    if (d_.Flags.EverPairing) {
        header_.NumberEnabled = true;
        header_.NewDeviceNoVisible = false;
    }
}

void PairingFlows::NewDeviceNo() {
    header_.NumberEnabled = true;
    header_.EcoEnabled = true;
    header_.NewDeviceNoVisible = false;
}

void PairingFlows::Blink() {
    if (!d_.Flags.EverPairing) return;
    header_.NewDeviceNoLabelVisible = device_.IsOpen.load() ? false : !header_.NewDeviceNoLabelVisible;
}

// ---- FM2 -------------------------------------------------------------------

bool PairingFlows::FM2GetData() {
    device_.FM2_FreqChannelIdx = header_.ChannelIdx;
    device_.DeviceType.Set(header_.DeviceType);
    return true;
}

bool PairingFlows::BlueDatGetData() {
    device_.BlueDat_FreqChannelIdx = header_.ChannelIdx;
    device_.DeviceType.Set(header_.DeviceType);
    return true;
}

std::int32_t PairingFlows::HeaderTimeoutSeconds() const {
    if (header_.RequestNone) return 0;
    return static_cast<std::int32_t>(d_.TimeStringToTicks(header_.TimeoutText) / 1000);
}

void PairingFlows::PostFunkSym(std::int32_t state) {
    d_.LinkEnv().Poster.post({WM_FUNKSYM, state, device_.LstDeviceIndex, {}, d_.Generation()});
}

// Unpairing, the part FM2 and blue-DAT share: a device still called by its
// transmitter's id takes its port's name; the id is gone.
void PairingFlows::ForgetTransmitter(std::string& linkId) {
    if (header_.DeviceName == linkId) header_.DeviceName = device_.PortName();
    device_.DeviceName = header_.DeviceName;
    header_.ConnectSerNr = kUnknownId;
}

// Unpairing, FM2 and blue-DAT alike: the transmitter is shut down and, once
// it settled, forgotten (`forget`: the names, the close); when `settled` is
// given, the rest (`clear`) waits until it holds (bounded), so that what
// the close queued still reaches the transmitter. From the shut down on the
// forgetting is owed: when the dialog ends before the flow has, EndPairing
// does what is left, so that no transmitter id stays on the link of a
// transmitter that was switched off.
void PairingFlows::BuildUnpair(std::function<void()> shutDown, std::function<void()> forget,
                               std::function<void()> clear, PairingSequence::Condition settled,
                               PairingSequence::OnTimeout notSettled) {
    seq_.Do([this, shutDown = std::move(shutDown), forget, clear] {
        forget_ = [forget, clear] {
            forget();
            if (clear) clear();
        };
        PostFunkSym(0);
        shutDown();
    });
    seq_.Pause(kShutDownSettleMs);
    seq_.Do([this, forget = std::move(forget), clear = std::move(clear)] {
        forget_ = clear;
        forget();
    });
    if (settled) seq_.WaitUntil(std::move(settled), kBlueDatLibWaitMs, std::move(notSettled));
    seq_.Do([this] { ForgetOwed(); });
}

void PairingFlows::ForgetOwed() {
    if (!forget_) return;
    const std::function<void()> forget = std::move(forget_);
    forget_ = nullptr;
    forget();
}

void PairingFlows::BuildFM2() {
    tFM2Device& link = *device_.FM2Device;
    if (!link.Id.empty()) {
        BuildUnpair([&link] { link.ShutDown(); },
                    [this, &link] {
                        ForgetTransmitter(link.Id);
                        header_.TimeoutText = d_.TicksToTimeString(0);
                        device_.RequestTimeout = 0;
                        d_.Workers().Wake(device_.LstDeviceIndex);
                        link.SetRequestTimeout(0);
                        link.Id.clear();
                        DeviceClose(device_, true, d_.LinkEnv());
                    },
                    {});
        return;
    }
    seq_.Do([this, &link] {
        host_.ShowMessage(kMsgBlueLed);
        DeviceClose(device_, true, d_.LinkEnv());
        FM2GetData();
        link.SetRequestTimeout(HeaderTimeoutSeconds());
        device_.FM2_Pairing = true;
        PostFunkSym(0);
        DeviceOpen(device_, d_.Messplatz(), false, d_.LinkEnv());
        d_.StartThread(device_.LstDeviceIndex);
        host_.ShowFunkConnect(1, "", kTxtLongPress);
        if (link.Id.empty()) {
            // The pairing wait still runs on the transceiver: ended through
            // its queue, only when it is this channel's.
            if (auto tr = link.FM2Transceiver())
                tr->CancelAktAction(tFM2Action::eaWaitPairing, static_cast<std::uint8_t>(link.ChannelIdx));
            DeviceClose(device_, true, d_.LinkEnv());
        } else {
            header_.ConnectSerNr = link.Id;
        }
    });
}

// ---- blue-DAT --------------------------------------------------------------

void PairingFlows::BuildBlueDat() {
    tBlueDatDevice& link = *device_.BlueDatDevice;
    auto libIdle = [&link] {
        auto lib = link.EliasBlueDatLib();
        return !lib || lib->IsNoAction();
    };
    auto receiverGone = [this] {
        FrmDiag().AddLog("blue-DAT receiver did not finish its action within the wait; pairing not done");
        host_.ShowMessage(kMsgNoBlueDatTR);
        return false;
    };
    if (!link.Id.empty()) {
        // The close queues the transmitter's removal from the receiver;
        // the id goes once the receiver has done it. The operator asked to
        // forget the transmitter: it is forgotten also when the receiver
        // did not finish.
        BuildUnpair([&link] { link.ShutDown(); },
                    [this, &link] {
                        ForgetTransmitter(link.Id);
                        DeviceClose(device_, true, d_.LinkEnv());
                    },
                    [&link] { link.ClearId(); }, libIdle,
                    [receiverGone] {
                        receiverGone();
                        return true;
                    });
        return;
    }
    seq_.WaitUntil(libIdle, kBlueDatLibWaitMs, receiverGone);
    seq_.Do([this, &link] {
        DeviceClose(device_, true, d_.LinkEnv());
        BlueDatGetData();
        host_.ShowMessage(kMsgBlueLed);
        device_.BlueDat_Pairing = true;
        PostFunkSym(1);
        DeviceOpen(device_, d_.Messplatz(), false, d_.LinkEnv());
        link.SetRequestTimeout(HeaderTimeoutSeconds());
        d_.StartThread(device_.LstDeviceIndex);
        host_.ShowFunkConnect(1, "", kTxtShortPress);
        if (!link.Id.empty()) {
            device_.Binding(dfAnforder).Fkt = static_cast<tAnforderFkt>(header_.RequestTypeIndex);
            header_.ConnectSerNr = link.Id;
        } else {
            if (auto lib = link.EliasBlueDatLib())
                lib->CancelAktAction(tEB_Action::ebWaitPairing, static_cast<std::uint8_t>(link.ChannelIdx));
            DeviceClose(device_, true, d_.LinkEnv());
        }
    });
}

// ---- Request timeout -------------------------------------------------------

bool PairingFlows::StartSendRequestTimeout() {
    result_ = srOk;
    if (seq_.Running()) return false;
    tFM2Device* fm2 = device_.FM2Device;
    tBlueDatDevice* bd = device_.BlueDatDevice;
    if ((fm2 == nullptr || fm2->Id.empty()) && (bd == nullptr || bd->Id.empty())) return false;
    const auto newSeconds = ChangedRequestTimeout();
    if (!newSeconds) return false;
    const std::int32_t value = header_.RequestNone ? 0 : *newSeconds;

    seq_.Clear();
    if (fm2 != nullptr)
        seq_.Do([fm2, value] { fm2->SendRequestTimeout(value); });
    else
        AddBlueDatTimeoutSend(*bd, value);
    AddTimeoutConfirmation(fm2, bd, *newSeconds);
    seq_.Start();
    return true;
}

// The header's request time-out in seconds when it differs from the
// device's: switched on or off, or on with another time.
std::optional<std::int32_t> PairingFlows::ChangedRequestTimeout() const {
    const std::int32_t newSeconds =
        static_cast<std::int32_t>(d_.TimeStringToTicks(header_.TimeoutText) / 1000);
    const bool wasOn = device_.Binding(dfAnforder).Fkt != affNone;
    const bool on = !header_.RequestNone;
    if (!(on != wasOn || (on && device_.RequestTimeout != newSeconds))) return std::nullopt;
    return newSeconds;
}

// The blue-DAT transmitter takes the time-out only while it is on: the
// operator switches it on, it gets the time-out, and it confirms by
// switching off when told to shut down.
void PairingFlows::AddBlueDatTimeoutSend(tBlueDatDevice& bd, std::int32_t value) {
    seq_.Do([this, &bd] {
        if (!bd.IsOn.load()) ShowInfo(kTxtShortPress);
    });
    AddWaitForTransmitter(bd, true, [this] {
        // The transmitter never came on: nothing was sent, the device
        // keeps its timeout.
        if (Stopped()) {
            result_ = srCancel;
            seq_.Stop();
            return;
        }
        host_.ShowMessage(kMsgTimeout);
        result_ = srOk;
        seq_.Stop();
    });
    AddSettle(bd);
    seq_.Do([&bd, value] { bd.SendRequestTimeout(value); });
    AddSettle(bd);
    seq_.Do([this, &bd] {
        bd.ShutDown();
        ShowInfo(kTxtBitteWarten);
    });
    AddWaitForTransmitter(bd, false, [this, &bd] {
        // The new timeout went out, but the transmitter never confirmed
        // it by switching off: a failure, and the record keeps the
        // timeout the transmitter is known to have.
        if (Stopped()) {
            result_ = srCancel;
        } else {
            host_.ShowMessage(kMsgTimeout);
            result_ = srNotOk;
        }
        if (auto lib = bd.EliasBlueDatLib()) lib->CancelAktAction();
        bd.SetRequestTimeout(device_.RequestTimeout);
        seq_.Stop();
    });
}

bool PairingFlows::Stopped() const {
    return cancel_ || WaitGate::main().ending();
}

// The receiver's settle time around the send. Cancel or the program's end
// cuts it short, and then nothing more goes to the transmitter: the link
// keeps the time-out the transmitter is known to have.
void PairingFlows::AddSettle(tBlueDatDevice& bd) {
    seq_.WaitUntil([this] { return Stopped(); }, kBlueDatSendSettleMs, [] { return true; });
    seq_.Do([this, &bd] {
        if (!Stopped()) return;
        result_ = srCancel;
        if (auto lib = bd.EliasBlueDatLib()) lib->CancelAktAction();
        bd.SetRequestTimeout(device_.RequestTimeout);
        seq_.Stop();
    });
}

void PairingFlows::ShowInfo(const char* text) {
    host_.InfoShow(text);
    infoShown_ = true;
}

// Waits until the transmitter is on (`on`) or off, or Cancel; the info
// window closes, and `failed` runs when the transmitter is not so.
void PairingFlows::AddWaitForTransmitter(tBlueDatDevice& bd, bool on, std::function<void()> failed) {
    seq_.WaitUntil([this, &bd, on] { return bd.IsOn.load() == on || Stopped(); }, kSenderKeyWaitMs, {});
    seq_.Do([this, &bd, on, failed = std::move(failed)] {
        if (infoShown_) host_.InfoRelease();
        infoShown_ = false;
        if (bd.IsOn.load() != on) failed();
    });
}

// The operator confirms the new time-out at the transmitter (a long key
// press, for blue-DAT then a short one); without the confirmation the link
// keeps the old one.
void PairingFlows::AddTimeoutConfirmation(tFM2Device* fm2, tBlueDatDevice* bd, std::int32_t newSeconds) {
    seq_.Do([this, fm2, bd, newSeconds] {
        result_ = srCancel;
        PostFunkSym(0);
        const bool ok = host_.ShowFunkConnect(3, kTxtLongPress, "");
        if (bd != nullptr && ok) {
            result_ = srOk;
            host_.ShowFunkConnect(2, kTxtShortPress, "");
        }
        if (result_ == srOk) {
            device_.RequestTimeout = newSeconds;
            // The worker's sleep follows the time-out: it looks at the new one.
            d_.Workers().Wake(device_.LstDeviceIndex);
            return;
        }
        // The transmitter did not take the new timeout: its running action
        // ends through the receiver's queue and the link keeps the old one.
        if (fm2 != nullptr) {
            if (auto tr = fm2->FM2Transceiver()) tr->CancelAktAction();
            fm2->SetRequestTimeout(device_.RequestTimeout);
        } else {
            if (auto lib = bd->EliasBlueDatLib()) lib->CancelAktAction();
            bd->SetRequestTimeout(device_.RequestTimeout);
        }
    });
}

void PairingFlows::MsgIdOccupied() {
    host_.ShowMessage(kMsgIdOccupied);
}

void PairingFlows::BlueDatCmdGotoConfig() {
    if (host_.ShowFunkConnect(3, kTxtLongPress, "")) host_.ShowFunkConnect(2, kTxtShortPress, "");
}

// ---- End -------------------------------------------------------------------

void PairingFlows::EndPairing() {
    seq_.Stop();
    if (infoShown_) {
        infoShown_ = false;
        host_.InfoRelease();
    }
    if (tAntDevice* ant = device_.AntDevice_) {
        if (device_.ANT_SavedMessplatz != d_.Messplatz() || !ant->WasPaired())
            DeviceClose(device_, true, d_.LinkEnv());
    }
    if (tFM2Device* fm2 = device_.FM2Device) {
        fm2->EndPairing();
        device_.FM2_Pairing = false;
    }
    if (tBlueDatDevice* bd = device_.BlueDatDevice) {
        bd->EndPairing();
        device_.BlueDat_Pairing = false;
    }
    // An unpairing the operator started and the dialog's end cut short:
    // the transmitter is forgotten all the same.
    ForgetOwed();
}

}  // namespace quorix
