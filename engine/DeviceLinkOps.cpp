/*
 * Opens, closes and reads the physical link of a device, and converts the description's line
 * settings into the values the FTDI driver calls take. The link is either a serial port (RS232 or
 * Bluetooth serial), configured from the device description, or an FTDI USB device configured
 * through its driver calls; DeviceOpen picks the path by interface type. A serial open that fails
 * posts an error to the main window, while an FTDI open retries with pauses and gives up without a
 * message. The read functions return true only on a link-level failure and report the bytes read
 * through `count`. Pauses keep the main loop running when called from the main thread and sleep
 * otherwise.
 */
#include "engine/DeviceLinkOps.h"

#include <algorithm>
#include <thread>

#include "engine/BThComDevice.h"
#include "engine/Device.h"
#include "engine/RS232Device.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "links/FtDevice.h"

namespace quorix {

namespace {

// Posts WM_ERRORMSG with the error number, the device's list index, the text and the environment's
// generation stamp.
void PostError(tDevice& device, std::int32_t number, const std::string& text, const tDeviceLinkEnv& env) {
    // The main thread reads the text on the message: it is in place first.
    device.SetErrorTxt(text);
    env.Poster.post(WM_ERRORMSG, number, device.LstDeviceIndex, text, env.Generation);
}

// On the main thread the loop is pumped, so posted messages are still handled during the wait.
// Worker calls sleep through the environment's Sleep hook when one is set, and through the
// standard library otherwise.
void Pause(std::chrono::milliseconds ms, bool threadCall, const tDeviceLinkEnv& env) {
    if (!threadCall && env.Loop != nullptr) {
        env.Loop->pumpFor(ms);
    } else if (env.Sleep) {
        env.Sleep(ms);
    } else {
        std::this_thread::sleep_for(ms);
    }
}

// Null for any other interface type, and for a serial or Bluetooth device whose device object is
// missing.
TComm* SerialPortOf(tDevice& device) {
    if (device.InterfaceType_ == itRS232 && device.RS232Device != nullptr)
        return device.RS232Device->Comm.get();
    if (device.InterfaceType_ == itBThCom && device.BThComDevice != nullptr)
        return device.BThComDevice->Comm.get();
    return nullptr;
}

// All line settings are applied before Open. IsOpen records either outcome, so a failed open
// leaves the device closed.
bool OpenSerial(tDevice& device, TComm& comm, const tDeviceLinkEnv& env) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    comm.SetBaudrate(d.Baudrate);
    comm.SetByteSize(d.ByteSize);
    comm.SetStopBits(d.StopBits);
    comm.SetParity(d.Parity);
    comm.SetEnterTimeout(d.EnterTimeout);
    comm.SetOutputTimeout(d.OutputTimeout);
    comm.SetEOT(0);
    const bool opened = comm.Open();
    // The DTR/RTS use flags are set whatever the outcome; the line levels are written only on an
    // open port.
    comm.SetUseDTR(true);
    comm.SetUseRTS(true);
    if (opened) {
        comm.SetDTRStat(d.SetDTR);
        comm.SetRTSStat(d.SetRTS);
    }
    device.IsOpen.store(opened);
    if (!opened) PostError(device, kErrPortNotOpen, env.StrErrPortNotOpen, env);
    return opened;
}

// `failed` counts only failed opens, so the loop makes at most kFtdiOpenAttempts tries and returns
// on the first success. Only the first kFtdiPausedAttempts failures are followed by
// kFtdiRetryPause; any later retries follow at once.
bool OpenFtdi(tDevice& device, tFT_Device& ft, bool threadCall, const tDeviceLinkEnv& env) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    for (int failed = 0; failed < kFtdiOpenAttempts;) {
        if (ft.Open_USB_Device() != FT_OK) {
            device.IsOpen.store(false);
            ++failed;
            FrmDiag().AddLog(std::to_string(device.LstDeviceIndex) + ": Open_USB_Device <> FT_OK (" +
                             std::to_string(failed) + ")");
            if (failed <= kFtdiPausedAttempts) Pause(kFtdiRetryPause, threadCall, env);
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
        // Negative description timeouts are clamped to 0 before the unsigned cast, so -1 becomes 0
        // rather than a huge value.
        ft.Set_USB_Device_TimeOuts(static_cast<std::uint32_t>(std::max(d.EnterTimeout, 0)),
                                   static_cast<std::uint32_t>(std::max(d.OutputTimeout, 0)));
        // Restarts the connection-control state with the device clock's current time, a zero count
        // and the COM port number the driver reports; that number starts at 0 before the query.
        device.FTDIConnectCtrlLastTick = env.DeviceClock.nowMs();
        device.FTDIConnectCtrlCnt = 0;
        std::int32_t comPort = 0;
        ft.GetComPortNumber(comPort);
        device.FTDIConnectCtrlComPort = comPort;
        // A gauge that can report an identity gets daGetId queued as its next action right after
        // opening.
        if (device.CanId() != ciNone) device.NextAction.store(daGetId);
        device.IsOpen.store(true);
        return true;
    }
    return false;
}

}  // namespace

// Returns false without reopening when the device is already open. It also returns false when the
// description index is below 1, the description or device object is missing, or the interface type
// opens no link here.
bool DeviceOpen(tDevice& device, int /*messplatz*/, bool threadCall, const tDeviceLinkEnv& env) {
    if (device.IsOpen.load()) return false;
    switch (device.InterfaceType_) {
        case itRS232:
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
            if (device.DeviceDescr == nullptr || device.FTDevice_ == nullptr) return false;
            return OpenFtdi(device, *device.FTDevice_, threadCall, env);
        default:
            // Radio channels open through their receivers' links; steute
            // switches are never opened.
            return false;
    }
}

// IdReaded is cleared even for a closed device. The exchange clears IsOpen and reports whether it
// was set, so each open is closed at most once.
void DeviceClose(tDevice& device, bool /*selection*/, const tDeviceLinkEnv& /*env*/) {
    device.IdReaded = false;
    if (!device.IsOpen.exchange(false)) return;
    if (TComm* comm = SerialPortOf(device)) {
        comm->Close();
    } else if (device.InterfaceType_ == itFTD2USB && device.FTDevice_ != nullptr) {
        device.FTDevice_->Close_USB_Device();
    }
}

// Serial ports are drained byte by byte up to kMaxSerialReadPerPass. FTDI reads take what is
// queued, capped at InBuffSize - 1: with 500 bytes queued and InBuffSize 256 the limit is 255, and
// an InBuffSize of 0 gives a limit of 0.
bool ReadPortString(tDevice& device, int& count, std::string& text) {
    count = 0;
    text.clear();
    if (TComm* comm = SerialPortOf(device)) {
        std::uint8_t b = 0;
        while (text.size() < kMaxSerialReadPerPass && comm->EnterByte(b))
            text.push_back(static_cast<char>(b));
        count = static_cast<int>(text.size());
        return false;
    }
    if (device.InterfaceType_ == itFTD2USB && device.FTDevice_ != nullptr) {
        tFT_Device& ft = *device.FTDevice_;
        if (ft.Get_USB_Device_QueueStatus() != FT_OK) return true;
        if (ft.FT_Q_Bytes > 0) {
            const auto limit = static_cast<std::int32_t>(std::min<std::uint32_t>(
                ft.FT_Q_Bytes, static_cast<std::uint32_t>(std::max(ft.InBuffSize - 1, 0))));
            count = ft.Read_USB_Device_String(limit, text);
        }
        return false;
    }
    return false;
}

// The FTDI limit is the smallest of the queued bytes, the span size and InBuffSize - 1.
bool ReadPortBytes(tDevice& device, int& count, std::span<std::uint8_t> inArr) {
    count = 0;
    if (TComm* comm = SerialPortOf(device)) {
        std::uint8_t b = 0;
        while (static_cast<std::size_t>(count) < inArr.size() && comm->EnterByte(b)) inArr[count++] = b;
        return false;
    }
    if (device.InterfaceType_ == itFTD2USB && device.FTDevice_ != nullptr) {
        tFT_Device& ft = *device.FTDevice_;
        if (ft.Get_USB_Device_QueueStatus() != FT_OK) return true;
        if (ft.FT_Q_Bytes > 0) {
            const std::size_t limit = std::min<std::size_t>(
                {ft.FT_Q_Bytes, inArr.size(), static_cast<std::size_t>(std::max(ft.InBuffSize - 1, 0))});
            std::vector<std::uint8_t> bytes;
            const std::int32_t n = ft.Read_USB_Device_Buffer(static_cast<std::int32_t>(limit), bytes);
            // The count is clamped to what the driver actually returned. For example, a reported
            // 300 with 200 bytes delivered and a limit of 255 gives 200, so copy_n never reads
            // past `bytes` or writes past `inArr`.
            count = std::clamp<int>(n, 0, static_cast<int>(std::min(limit, bytes.size())));
            std::copy_n(bytes.begin(), count, inArr.begin());
        }
        return false;
    }
    return false;
}

// Any device other than an FTDI one with a device object counts as a failure, with `bits` left at
// 0.
bool ReadInputBits(tDevice& device, std::uint8_t& bits) {
    bits = 0;
    if (device.InterfaceType_ != itFTD2USB || device.FTDevice_ == nullptr) return true;
    return device.FTDevice_->GetBitMode(bits) != FT_OK;
}

// On failure `ctsNew` and `dsrNew` are left untouched.
bool ReadModemLines(tDevice& device, bool& ctsNew, bool& dsrNew) {
    if (device.InterfaceType_ != itFTD2USB || device.FTDevice_ == nullptr) return true;
    std::uint32_t status = 0;
    if (device.FTDevice_->Get_USB_Device_ModemStatus(status) != FT_OK) return true;
    // CTS is bit 0x10 and DSR is bit 0x20 of the modem status, so a status of 0x30 sets both.
    ctsNew = (status & 0x10u) != 0;
    dsrNew = (status & 0x20u) != 0;
    return false;
}

std::uint32_t FTDIBaudRate(TBaudrate baudrate) {
    return BaudrateValue(baudrate);
}

// Adds 4 to the enumeration's ordinal, so ordinal 4 gives 8 data bits.
std::uint8_t FTDIDataBits(TByteSize byteSize) {
    return static_cast<std::uint8_t>(byteSize + 4);
}

// The driver takes the enumeration's ordinal unchanged.
std::uint8_t FTDIStopBits(TStopBits stopBits) {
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
    // Any value outside the enumeration falls back to 0, the same as pNone.
    return 0;
}

}  // namespace quorix
