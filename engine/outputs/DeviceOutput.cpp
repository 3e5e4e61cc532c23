/*
 * Routes writes to a wired gauge by its link kind: RS-232 and Bluetooth go through the serial
 * component, FTDI through the cable's write calls, and any other link gets nothing.
 * DeviceSerialPort and FtdiOf pick the channel, and each writer tries the serial port before FTDI.
 * A command carrying a secret goes through the buffer write, and its log line is written here with
 * the secret masked.
 */
#include "engine/outputs/DeviceOutput.h"

#include <string>

#include "engine/devicelinks/BThComDevice.h"
#include "engine/device/Device.h"
#include "engine/devicelinks/RS232Device.h"
#include "foundation/DiagLog.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"

namespace quorix {

namespace {

tFT_Device* FtdiOf(tDevice& device) {
    // Only an FTDI-linked device yields its cable object; callers treat null as no FTDI link.
    return device.InterfaceType_ == itFTD2USB ? device.FTDevice_ : nullptr;
}

}  // namespace

TComm* DeviceSerialPort(tDevice& device) {
    // A serial link whose device object is missing yields no port. The FTDI branch then does
    // nothing either, because the link kind differs.
    if (device.InterfaceType_ == itRS232 && device.RS232Device != nullptr)
        return device.RS232Device->Comm.get();
    if (device.InterfaceType_ == itBThCom && device.BThComDevice != nullptr)
        return device.BThComDevice->Comm.get();
    return nullptr;
}

void WriteDeviceText(tDevice& device, std::string_view text) {
    if (TComm* comm = DeviceSerialPort(device)) {
        comm->Output(text);
    } else if (tFT_Device* ft = FtdiOf(device)) {
        ft->Write_USB_Device_String(text);
    }
}

void WriteFtdiCommand(tDevice& device, std::string_view text) {
    if (tFT_Device* ft = FtdiOf(device)) {
        std::string line(text);
        line.push_back('\r');
        ft->Write_USB_Device_String(line);
    }
}

std::string MaskSecret(std::string_view text, std::string_view secret) {
    std::string out(text);
    // An empty secret would match at every position, so the text is returned unmasked.
    if (secret.empty()) return out;
    // The search resumes after the masked run, so overlapping matches are not masked twice: secret
    // "aa" in "aaa" gives "**a".
    for (std::size_t at = out.find(secret); at != std::string::npos;
         at = out.find(secret, at + secret.size()))
        out.replace(at, secret.size(), secret.size(), '*');
    return out;
}

void WriteFtdiSecretCommand(tDevice& device, std::string_view text, std::string_view secret) {
    tFT_Device* ft = FtdiOf(device);
    if (ft == nullptr) return;
    std::string line(text);
    line.push_back('\r');
    // The cable's string write logs what it writes; the buffer write does
    // not, so the line is logged here with the secret masked.
    ft->Write_USB_Device_Buffer(static_cast<std::int32_t>(line.size()),
                                std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    FrmDiag().Add("FTDI-OUT \"" + MaskSecret(line, secret) + "\"");
}

void WriteDeviceBytes(tDevice& device, std::span<const std::uint8_t> bytes) {
    // Nothing is sent for an empty span.
    if (bytes.empty()) return;
    if (TComm* comm = DeviceSerialPort(device)) {
        comm->SendBytes(bytes, static_cast<std::int32_t>(bytes.size()));
    } else if (tFT_Device* ft = FtdiOf(device)) {
        ft->Write_USB_Device_Buffer(static_cast<std::int32_t>(bytes.size()), bytes);
    }
}

void SetRequestLine(tDevice& device, tRequestLine line, bool on) {
    if (TComm* comm = DeviceSerialPort(device)) {
        if (line == tRequestLine::Dtr)
            comm->SetDTRStat(on);
        else
            comm->SetRTSStat(on);
    } else if (tFT_Device* ft = FtdiOf(device)) {
        if (line == tRequestLine::Dtr) {
            if (on)
                ft->Set_USB_Device_DTR();
            else
                ft->Clr_USB_Device_DTR();
        } else {
            if (on)
                ft->Set_USB_Device_RTS();
            else
                ft->Clr_USB_Device_RTS();
        }
    }
}

}  // namespace quorix
