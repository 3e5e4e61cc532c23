/*
 * Opens and closes a device's link by its interface kind, and gives the device's worker raw port
 * input. DeviceOpen refuses an open device, hands off through OpenLink to the serial, FTDI or
 * radio opener, and wakes the worker on success. DeviceClose clears IsOpen with an exchange first,
 * so a second close does nothing, then closes the serial port, the FTDI cable or the radio
 * channel. The serial openers and ReopenSerialLine share OpenSerialPort, so a reopened line gets
 * the same settings as the first open. Errors and radio symbol changes go out as posted messages
 * stamped with the env's generation.
 */
#include "engine/devicelinks/DeviceLinkOps.h"

#include <algorithm>
#include <thread>

#include "engine/catalogue/AntRadioTables.h"
#include "engine/device/Device.h"
#include "engine/device/PassStop.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/RS232Device.h"
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBStick.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "links/fm2/FM2Device.h"
#include "links/ftdi/FtDevice.h"

namespace quorix {

namespace {

void PostError(tDevice& device, std::int32_t number, const std::string& text, const tDeviceLinkEnv& env) {
    // The main thread reads the text on the message: it is in place first.
    device.SetErrorTxt(text);
    // The message carries the error number, the device's list index, the text and the env's
    // generation.
    env.Poster.post(WM_ERRORMSG, number, device.LstDeviceIndex, text, env.Generation);
}

// False when the calling worker has been told to stop meanwhile.
bool Pause(std::chrono::milliseconds ms, bool threadCall, const tDeviceLinkEnv& env) {
    // The main thread with a loop keeps pumping events through the pause and always goes on.
    if (!threadCall && env.Loop != nullptr) {
        env.Loop->pumpFor(ms);
        return true;
    }
    // A worker, or the main thread without a loop, sleeps through PassPause, whose result is false
    // once a stop was requested.
    return PassPause(ms, env.Sleep);
}

// Only RS-232 and Bluetooth COM links carry a TComm. Any other kind, or a missing link record,
// gives nullptr, which every caller takes as not a serial line.
TComm* SerialPortOf(const tDevice& device) {
    if (device.InterfaceType_ == itRS232 && device.RS232Device != nullptr)
        return device.RS232Device->Comm.get();
    if (device.InterfaceType_ == itBThCom && device.BThComDevice != nullptr)
        return device.BThComDevice->Comm.get();
    return nullptr;
}

// Opens the port with the description's settings; the device's state is
// left to the caller.
bool OpenSerialPort(const tDevice& device, TComm& comm) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    comm.SetBaudrate(d.Baudrate);
    comm.SetByteSize(d.ByteSize);
    comm.SetStopBits(d.StopBits);
    comm.SetParity(d.Parity);
    comm.SetEnterTimeout(d.EnterTimeout);
    comm.SetOutputTimeout(d.OutputTimeout);
    comm.SetEOT(0);
    const bool opened = comm.Open();
    // DTR and RTS use is switched on whether or not the open worked, but their levels from the
    // description are set only on an open port.
    comm.SetUseDTR(true);
    comm.SetUseRTS(true);
    if (opened) {
        comm.SetDTRStat(d.SetDTR);
        comm.SetRTSStat(d.SetRTS);
    }
    return opened;
}

bool OpenSerial(tDevice& device, TComm& comm, const tDeviceLinkEnv& env) {
    const bool opened = OpenSerialPort(device, comm);
    // IsOpen follows the result, so a failed open leaves the device closed and a later DeviceOpen
    // may try again.
    device.IsOpen.store(opened);
    if (!opened) PostError(device, kErrPortNotOpen, env.StrErrPortNotOpen, env);
    return opened;
}

bool OpenFtdi(tDevice& device, tFT_Device& ft, bool threadCall, const tDeviceLinkEnv& env) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    // Only the text and byte reads count what they leave in the cable: a
    // count of an earlier link would ask for the next pass at once for ever
    // under a description that reads neither.
    ft.BytesLeftAfterRead = 0;
    // The worker sleeps between passes: bytes from the gauge and a change of
    // its modem lines wake it.
    ft.SetInputWake([&device] { device.WorkerWake.Notify(); });
    // failed counts only failures, and a success returns at once. Failures 1 to 9 are each
    // followed by a 1 s pause; failures 10 to 15 retry at once unless a stop was requested. After
    // the 15th failure the loop ends with false.
    for (int failed = 0; failed < kFtdiOpenAttempts;) {
        if (ft.Open_USB_Device() != FT_OK) {
            device.IsOpen.store(false);
            ++failed;
            FrmDiag().AddLog(std::to_string(device.LstDeviceIndex) + ": Open_USB_Device <> FT_OK (" +
                             std::to_string(failed) + ")");
            // A worker told to stop gives up at once: its stop waits a bounded
            // time, and the retries take up to nine seconds.
            const bool goOn = failed <= kFtdiPausedAttempts ? Pause(kFtdiRetryPause, threadCall, env)
                                                            : !PassStopRequested();
            if (!goOn) {
                FrmDiag().AddLog(std::to_string(device.LstDeviceIndex) +
                                 ": Open_USB_Device given up, the worker is stopping");
                return false;
            }
            continue;
        }
        if (d.SetDTR)
            ft.Set_USB_Device_DTR();
        else
            ft.Clr_USB_Device_DTR();
        if (d.SetRTS)
            ft.Set_USB_Device_RTS();
        else
            ft.Clr_USB_Device_RTS();
        ft.Set_USB_Device_BaudRate(FTDIBaudRate(d.Baudrate));
        ft.Set_USB_Device_DataCharacteristics(FTDIDataBits(d.ByteSize), FTDIStopBits(d.StopBits),
                                              FTDIParity(d.Parity));
        // A negative timeout in the description is sent as 0 rather than wrapping to a huge
        // unsigned value.
        ft.Set_USB_Device_TimeOuts(static_cast<std::uint32_t>(std::max(d.EnterTimeout, 0)),
                                   static_cast<std::uint32_t>(std::max(d.OutputTimeout, 0)));
        // The connect-control tick, count and COM number start afresh with every open.
        device.FTDIConnectCtrlLastTick = env.DeviceClock.nowMs();
        device.FTDIConnectCtrlCnt = 0;
        std::int32_t comPort = 0;
        ft.GetComPortNumber(comPort);
        device.FTDIConnectCtrlComPort = comPort;
        // A gauge that can report its identity is asked for it as the worker's next action.
        if (device.CanId() != ciNone) device.NextAction.store(daGetId);
        // IsOpen is set only after the cable is fully configured.
        device.IsOpen.store(true);
        return true;
    }
    return false;
}

void PostFunkSym(tDevice& device, std::int32_t state, const tDeviceLinkEnv& env) {
    env.Poster.post(WM_FUNKSYM, state, device.LstDeviceIndex, {}, env.Generation);
}

// The radio link checks its gauge at once after an open.
void StartRadioWatch(tDevice& device, int connectionCtrl, const tDeviceLinkEnv& env) {
    device.FunkConnectionCtrl = connectionCtrl;
    device.FunkConnectionTry = 3;
    const std::uint64_t now = env.DeviceClock.nowMs();
    // The last check is moved one second back. Before the clock reaches 1000 ms it becomes 0
    // instead, so the subtraction cannot wrap; for example, now 5400 gives 4400 and now 300 gives
    // 0.
    device.LastFunkConnectTick = now >= 1000 ? now - 1000 : 0;
}

// The radio device number of a gauge, or nothing (logged) when the station
// and device numbers do not fit the 16 bits a channel carries.
std::optional<std::uint16_t> RadioNumberOrLog(const char* kind, const tDevice& device, int messplatz,
                                              int deviceNo) {
    const auto number = RadioDeviceNumber(messplatz, deviceNo);
    if (!number)
        FrmDiag().AddLog(std::string(kind) + " device " + std::to_string(device.LstDeviceIndex) +
                         ": device number " + std::to_string(messplatz) + "/" + std::to_string(deviceNo) +
                         " does not fit 16 bits, not opened");
    return number;
}

bool OpenAnt(tDevice& device, int messplatz, const tDeviceLinkEnv& env) {
    tAntDevice* link = device.AntDevice_;
    if (link == nullptr) return false;
    tAntUSBStick* stick = link->AntUsbStick();
    // Without an open stick, a station number above 0, a nonzero ANT device number and a nonzero
    // type id, nothing opens. These cases return false, with nothing posted or logged.
    if (stick == nullptr || !stick->IsOpen() || messplatz <= 0 || device.ANT_DeviceNo_ == 0 ||
        device.TypeID == 0)
        return false;
    const auto number = RadioNumberOrLog("ANT", device, messplatz, device.ANT_DeviceNo_);
    if (!number) return false;
    device.IsOpen.store(true);
    link->OpenSelected = true;
    link->WasConnected.store(false);
    FrmDiag().AddToMemo(std::to_string(*number) + ": OPEN");
    StartRadioWatch(device, -1, env);
    // A channel always opens in pairing mode; the worker switches pairing off
    // at the first connection.
    device.ANT_PairingMem = device.ANT_Pairing;
    device.ANT_Pairing = true;
    PostFunkSym(device, 0, env);
    // With HK61 switched on, type id 10 goes out as 5; every other id goes out as it is.
    const std::uint8_t typeId = (env.Hk61 && device.TypeID == 10) ? std::uint8_t{5} : device.TypeID.Load();
    // The global frequency index replaces the gauge's own when AntGlobSlct is set. An index that
    // AntRfChannel does not know falls back to the first table channel.
    const int freqIdx = env.AntGlobSlct ? env.AntGlobFreqChannelIdx : device.ANT_FreqChannelIdx;
    const std::uint8_t rf = AntRfChannel(freqIdx).value_or(AntRfChannels[0]);
    link->StartOpenChannel(*number, typeId, 1, true, rf, AntMsgRate(device.ANT_ECO));
    return true;
}

bool OpenFm2(tDevice& device, int messplatz, const tDeviceLinkEnv& env) {
    tFM2Device* link = device.FM2Device;
    if (link == nullptr) return false;
    const auto transceiver = link->FM2Transceiver();
    if (!transceiver || !transceiver->IsOpen()) return false;
    // Unlike ANT, a station number of 0 is accepted here; RadioDeviceNumber refuses only negative
    // or too large numbers.
    const auto number = RadioNumberOrLog("FM2", device, messplatz, device.FM2DeviceNo);
    if (!number) return false;
    device.IsOpen.store(true);
    link->OpenSelected = true;
    FrmDiag().AddToMemo(std::to_string(link->LstFM2DeviceIndex.load()) + ": OPEN");
    StartRadioWatch(device, 0, env);
    // Radio symbol state 1 is posted only for a link that already has an Id; otherwise no symbol
    // is posted.
    if (!link->Id.empty()) PostFunkSym(device, 1, env);
    link->StartOpenChannel(*number, link->Id, device.FM2_Pairing, device.RequestTimeout);
    // The transmitter counts as off until its first value or state message.
    PostError(device, kErrSenderOff, env.StrErrSenderOff, env);
    return true;
}

bool OpenBlueDat(tDevice& device, int messplatz, const tDeviceLinkEnv& env) {
    tBlueDatDevice* link = device.BlueDatDevice;
    if (link == nullptr) return false;
    const auto lib = link->EliasBlueDatLib();
    // The library must report at least one receiver.
    if (!lib || lib->ReceiverCount() < 1) return false;
    const auto number = RadioNumberOrLog("blue-DAT", device, messplatz, device.BlueDatDeviceNo);
    if (!number) return false;
    device.IsOpen.store(true);
    link->OpenSelected = true;
    FrmDiag().AddToMemo(std::to_string(link->LstBlueDatDeviceIndex.load()) + ": OPEN");
    StartRadioWatch(device, 0, env);
    if (!link->Id.empty()) PostFunkSym(device, 1, env);
    // The receiver library takes single-byte texts.
    link->StartOpenChannel(*number, link->Id, utf8ToAnsi(device.DeviceType.Get()), device.BlueDat_Pairing,
                           device.RequestTimeout);
    // The transmitter counts as off until its first value or state message.
    PostError(device, kErrSenderOff, env.StrErrSenderOff, env);
    return true;
}

void CloseAnt(tDevice& device, bool selection, const tDeviceLinkEnv& env) {
    tAntDevice* link = device.AntDevice_;
    if (link == nullptr) return;
    // Without selection, the link keeps OpenSelected and only the channel is closed.
    if (selection) link->OpenSelected = false;
    PostFunkSym(device, 0, env);
    link->StartCloseChannel();
    link->IsConnected.store(false);
    link->WasAnforderung.store(false);
    if (env.StopTimer) env.StopTimer(device);
    // The identity is read again, and the firmware with it, at the next
    // connection. A gauge that cannot report its identity keeps the numbers
    // the operator gave it: nothing would read them back, and the next
    // station save would keep the zeros.
    if (device.CanId() != ciNone) {
        device.IdTeileNr = 0;
        device.IdSerienNr = 0;
    }
    device.FirmwareOk = false;
    device.DoReadFirmware = true;
    // Posted after the identity and firmware fields are reset, so the message follows the cleared
    // values.
    env.Poster.post(WM_REFRESHID, 0, device.LstDeviceIndex, {}, env.Generation);
}

void CloseFm2(tDevice& device, bool selection, const tDeviceLinkEnv& env) {
    tFM2Device* link = device.FM2Device;
    if (link == nullptr) return;
    if (selection) link->OpenSelected = false;
    PostFunkSym(device, 0, env);
    link->StartCloseChannel();
    link->IsConnected = false;
    link->WasAnforderung = false;
    if (env.StopTimer) env.StopTimer(device);
}

void CloseBlueDat(tDevice& device, bool selection, const tDeviceLinkEnv& env) {
    tBlueDatDevice* link = device.BlueDatDevice;
    if (link == nullptr) return;
    if (selection) link->OpenSelected = false;
    PostFunkSym(device, 0, env);
    // The request timer stops here before the channel closes; FM2 and ANT stop it afterwards.
    if (env.StopTimer) env.StopTimer(device);
    link->StartCloseChannel();
    link->IsConnected = false;
    link->WasAnforderung = false;
}

}  // namespace

std::optional<std::uint16_t> RadioDeviceNumber(int messplatz, int deviceNo) {
    // The number is computed in long long so a large station number cannot overflow int before the
    // range check. For example, station 65 and gauge 535 give 65535, which fits; station 66 and
    // gauge 0 give 66000, which is refused.
    const long long n = static_cast<long long>(messplatz) * 1000 + deviceNo;
    if (messplatz < 0 || deviceNo < 0 || n > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

namespace {
bool OpenLink(tDevice& device, int messplatz, bool threadCall, const tDeviceLinkEnv& env);
}  // namespace

bool DeviceOpen(tDevice& device, int messplatz, bool threadCall, const tDeviceLinkEnv& env) {
    // An open device is never opened twice; this false is indistinguishable from a failed open.
    if (device.IsOpen.load()) return false;
    const bool opened = OpenLink(device, messplatz, threadCall, env);
    // The worker of a device that was not open sleeps until it is opened.
    if (opened) device.WorkerWake.Notify();
    return opened;
}

namespace {

bool OpenLink(tDevice& device, int messplatz, bool threadCall, const tDeviceLinkEnv& env) {
    switch (device.InterfaceType_) {
        case itRS232:
            // A serial link needs a description index of at least 1 and a description, because
            // OpenSerialPort reads its settings.
            if (device.LstDeviceDescrIndex < 1 || device.DeviceDescr == nullptr ||
                device.RS232Device == nullptr)
                return false;
            return OpenSerial(device, *device.RS232Device->Comm, env);
        case itBThCom:
            // Port 0 is a Bluetooth link that was never given a port.
            if (device.LstDeviceDescrIndex < 1 || device.DeviceDescr == nullptr ||
                device.BThComDevice == nullptr || device.BThComDevice->StoredPort <= 0)
                return false;
            return OpenSerial(device, *device.BThComDevice->Comm, env);
        case itFTD2USB:
            // An FTDI link skips the description index check; it needs only the description and
            // the cable.
            if (device.DeviceDescr == nullptr || device.FTDevice_ == nullptr) return false;
            return OpenFtdi(device, *device.FTDevice_, threadCall, env);
        case itANT_:
            return OpenAnt(device, messplatz, env);
        case itFM2:
            return OpenFm2(device, messplatz, env);
        case itBlueDat:
            return OpenBlueDat(device, messplatz, env);
        default:
            // Steute switches are never opened: their telegrams reach the
            // device through the receiver.
            return false;
    }
}

}  // namespace

void DeviceClose(tDevice& device, bool selection, const tDeviceLinkEnv& env) {
    // IdReaded is cleared on every call, even when the device was not open.
    device.IdReaded = false;
    // The exchange clears IsOpen and reports whether it was set, so of two closes only the first
    // does any work.
    if (!device.IsOpen.exchange(false)) return;
    // A serial link closes its port and returns; none of the cases below apply to it.
    if (TComm* comm = SerialPortOf(device)) {
        comm->Close();
        return;
    }
    switch (device.InterfaceType_) {
        case itFTD2USB:
            if (device.FTDevice_ != nullptr) {
                // The cable may outlive the device record: it no longer wakes it.
                device.FTDevice_->SetInputWake({});
                device.FTDevice_->Close_USB_Device();
                device.FTDevice_->BytesLeftAfterRead = 0;
            }
            break;
        case itANT_:
            CloseAnt(device, selection, env);
            break;
        case itFM2:
            CloseFm2(device, selection, env);
            break;
        case itBlueDat:
            CloseBlueDat(device, selection, env);
            break;
        default:
            break;
    }
}

bool SerialLineDown(const tDevice& device) {
    const TComm* comm = SerialPortOf(device);
    // True when the device still counts as open while its port is closed, which is the state
    // DropSerialLine leaves behind.
    return comm != nullptr && device.IsOpen.load() && !comm->IsOpen();
}

bool SerialLineFailed(tDevice& device) {
    const TComm* comm = SerialPortOf(device);
    // Only an open port can report a failed line.
    return comm != nullptr && comm->IsOpen() && comm->LineFailed();
}

void DropSerialLine(tDevice& device) {
    if (TComm* comm = SerialPortOf(device); comm != nullptr && comm->IsOpen()) comm->Close();
}

bool ReopenSerialLine(tDevice& device) {
    TComm* comm = SerialPortOf(device);
    // Nothing is reopened for a device closed meanwhile, and an already open port counts as
    // success. Unlike OpenSerial, IsOpen is not touched and no error is posted.
    if (comm == nullptr || device.DeviceDescr == nullptr || !device.IsOpen.load()) return false;
    if (comm->IsOpen()) return true;
    return OpenSerialPort(device, *comm);
}

bool ReadPortString(tDevice& device, int& count, std::string& text) {
    count = 0;
    text.clear();
    if (TComm* comm = SerialPortOf(device)) {
        std::uint8_t b = 0;
        // At most kMaxSerialReadPerPass bytes per call; the rest stays in the port for the next
        // pass. A serial read always returns false, even when nothing arrived.
        while (text.size() < kMaxSerialReadPerPass && comm->EnterByte(b))
            text.push_back(static_cast<char>(b));
        count = static_cast<int>(text.size());
        return false;
    }
    if (device.InterfaceType_ == itFTD2USB && device.FTDevice_ != nullptr) {
        tFT_Device& ft = *device.FTDevice_;
        // Cleared first so that a failed status query leaves no stale count.
        ft.BytesLeftAfterRead = 0;
        if (ft.Get_USB_Device_QueueStatus() != FT_OK) return true;
        if (ft.FT_Q_Bytes > 0) {
            // The read is limited to what is queued and to one less than the input buffer size;
            // for example, 5000 queued with InBuffSize 4096 reads at most 4095.
            const auto limit = static_cast<std::int32_t>(std::min<std::uint32_t>(
                ft.FT_Q_Bytes, static_cast<std::uint32_t>(std::max(ft.InBuffSize - 1, 0))));
            count = ft.Read_USB_Device_String(limit, text);
            // The queued bytes left unread go to BytesLeftAfterRead. count is clamped so a
            // negative result counts as nothing read; for example, 5000 queued and 4095 read leave
            // 905.
            ft.BytesLeftAfterRead = ft.FT_Q_Bytes - static_cast<std::uint32_t>(std::clamp(count, 0, limit));
        }
        return false;
    }
    // Other link kinds read nothing and report no error.
    return false;
}

bool ReadPortBytes(tDevice& device, int& count, std::span<std::uint8_t> inArr) {
    count = 0;
    if (TComm* comm = SerialPortOf(device)) {
        std::uint8_t b = 0;
        while (static_cast<std::size_t>(count) < inArr.size() && comm->EnterByte(b)) inArr[count++] = b;
        return false;
    }
    if (device.InterfaceType_ == itFTD2USB && device.FTDevice_ != nullptr) {
        tFT_Device& ft = *device.FTDevice_;
        ft.BytesLeftAfterRead = 0;
        if (ft.Get_USB_Device_QueueStatus() != FT_OK) return true;
        if (ft.FT_Q_Bytes > 0) {
            const std::size_t limit = std::min<std::size_t>(
                {ft.FT_Q_Bytes, inArr.size(), static_cast<std::size_t>(std::max(ft.InBuffSize - 1, 0))});
            std::vector<std::uint8_t> bytes;
            const std::int32_t n = ft.Read_USB_Device_Buffer(static_cast<std::int32_t>(limit), bytes);
            // count is clamped to the bytes actually returned, so copy_n never reads past them.
            count = std::clamp<int>(n, 0, static_cast<int>(std::min(limit, bytes.size())));
            std::copy_n(bytes.begin(), count, inArr.begin());
            ft.BytesLeftAfterRead = ft.FT_Q_Bytes - static_cast<std::uint32_t>(count);
        }
        return false;
    }
    return false;
}

bool ReadInputBits(tDevice& device, std::uint8_t& bits) {
    bits = 0;
    // Only an FTDI cable has input bits; other kinds return true with bits set to 0.
    if (device.InterfaceType_ != itFTD2USB || device.FTDevice_ == nullptr) return true;
    return device.FTDevice_->GetBitMode(bits) != FT_OK;
}

bool ReadModemLines(tDevice& device, bool& ctsNew, bool& dsrNew) {
    if (device.InterfaceType_ != itFTD2USB || device.FTDevice_ == nullptr) return true;
    std::uint32_t status = 0;
    if (device.FTDevice_->Get_USB_Device_ModemStatus(status) != FT_OK) return true;
    // CTS is bit 0x10 and DSR bit 0x20 of the modem status; status 0x30 sets both. On failure,
    // ctsNew and dsrNew are left unchanged.
    ctsNew = (status & 0x10u) != 0;
    dsrNew = (status & 0x20u) != 0;
    return false;
}

std::uint32_t FTDIBaudRate(TBaudrate baudrate) {
    return BaudrateValue(baudrate);
}

std::uint8_t FTDIDataBits(TByteSize byteSize) {
    // Relies on the TByteSize enumerators being 4 below the driver's data-bit values.
    return static_cast<std::uint8_t>(byteSize + 4);
}

std::uint8_t FTDIStopBits(TStopBits stopBits) {
    // The enumerator's value is passed to the driver unchanged.
    return static_cast<std::uint8_t>(stopBits);
}

std::uint8_t FTDIParity(TParity parity) {
    switch (parity) {
        case pEven:
            return 2;
        case pOdd:
            return 1;
        case pNone:
            return 0;
        case pMark:
            return 3;
        case pSpace:
            return 4;
    }
    // Reached only for a value outside the enumerators, which gives 0, the same as pNone.
    return 0;
}

}  // namespace quorix
