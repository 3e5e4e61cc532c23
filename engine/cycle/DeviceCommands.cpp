/*
 * Implements the senders of the commands besides value requests, and the pure builders of their
 * texts and messages. Most senders fetch the device's description first and return without one.
 * They then stamp the command's start ticks through BeginCommand, check the gauge's capability,
 * and only then write a description text, description bytes, an FTDI command or an ANT command,
 * chosen by the description's request mode. Identity and type reads over ANT first wait for a
 * quiet channel and start their timeout only after that wait. The builders (ZeroPadded,
 * TeileNrCommand, SerNrCommand, AntIdWriteMessage, FunctionCmdText, AntFunctionCmd) change no
 * device state.
 */
#include "engine/cycle/DeviceCommands.h"

#include <charconv>
#include <chrono>

#include "engine/device/Device.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBStick.h"

namespace quorix {

namespace {

// Step of the quiet-channel loop between looks at the stick; with the 5000 ms bound a wait looks
// at most about 50 times.
constexpr std::uint64_t kAntQuietStepMs = 100;
// Width of the slot written to OldSek: 4100 ms and 5900 ms both give slot 2, so a refresh that
// compares slots sees no new one between them.
constexpr std::uint64_t kSecondSlotMs = 2000;

std::uint64_t Now(const tDeviceWorkEnv& env) {
    return env.Link.DeviceClock.nowMs();
}

// Null when the device has no description; every caller then returns without sending and without
// starting a timeout.
const rDeviceDescr* Descr(const tDevice& device) {
    return device.DeviceDescr != nullptr ? &device.DeviceDescr->Data : nullptr;
}

// Null for every link kind but ANT, which turns SendAnt and the ANT identity write into no-ops on
// other links.
tAntDevice* AntOf(tDevice& device) {
    return device.InterfaceType_ == itANT_ ? device.AntDevice_ : nullptr;
}

bool IsK7305(const tDevice& device) {
    return device.DeviceType == kTypeK7305;
}

// Both radio ticks get the same now: LastFunkConnectTick moves the link check's next step a full
// interval away, and ANT_WaitStartTick is what the worker's ANT retry timeouts measure from.
void SetAntTicks(tDevice& device, tDeviceWorkEnv& env) {
    const std::uint64_t now = Now(env);
    device.LastFunkConnectTick = now;
    device.ANT_WaitStartTick = now;
}

// Every command starts its timeout, so a command that cannot be sent is
// reported by the worker.
void BeginCommand(tDevice& device, tDeviceWorkEnv& env) {
    device.AnforderStartTick = Now(env);
    if (device.InterfaceType_ == itANT_) SetAntTicks(device, env);
}

// The command character goes out as its byte value; the third argument is always 0 from here.
void SendAnt(tDevice& device, char cmd, std::uint8_t par) {
    if (tAntDevice* ant = AntOf(device)) ant->SendCmd(static_cast<std::uint8_t>(cmd), par, 0);
}

// Waits until the ANT channel has been quiet long enough after its last
// acknowledged send, then starts the command's timeout: a timeout started
// before the wait would be spent by the wait.
void WaitQuietAntChannel(tDevice& device, tDeviceWorkEnv& env) {
    // Without an ANT device or its stick there is nothing to wait for: only the timeout is
    // started.
    tAntDevice* ant = AntOf(device);
    tAntUSBStick* stick = ant != nullptr ? ant->AntUsbStick() : nullptr;
    if (stick != nullptr) {
        const std::uint64_t start = Now(env);
        while (true) {
            const std::uint64_t sendTick = stick->ChannelPars(ant->ChannelIdx()).SendTick;
            const std::uint64_t now = Now(env);
            // Ends on quiet or on the bound: last send at 10000 and start at 10200 ends once now
            // passes 11000, or at 15200 at the latest if sends keep coming.
            if (now > sendTick + kAntQuietMs || now - start >= kAntQuietWaitBoundMs) break;
            // A stop ends the wait: the command then goes out at once, and
            // the worker ends after this pass within its stop bound.
            if (!WorkerPause(env, std::chrono::milliseconds(kAntQuietStepMs))) break;
        }
    }
    // Started after the loop, so a wait of up to 5 s is not taken from the answer wait.
    BeginCommand(device, env);
}

void SendDescrCommand(tDevice& device, const std::string& text, std::span<const std::uint8_t> bytes,
                      char antCmd, std::uint8_t antPar) {
    // The caller has checked DeviceDescr. Modes other than these three send nothing, but the
    // timeout is already running, so the worker ends the command.
    switch (device.DeviceDescr->Data.AnforderMode) {
        case afString:
            if (!text.empty()) WriteDeviceText(device, text);
            break;
        case afBytes_:
            WriteDeviceBytes(device, bytes);
            break;
        case afANT_:
            SendAnt(device, antCmd, antPar);
            break;
        default:
            break;
    }
}

using IdCommandText = std::string (*)(std::uint32_t number, bool k7305, std::string_view masterCodeWord);

// Writes a new identity number: a cable gauge gets the command text with
// the master code word, an ANT gauge the id message of `kind`.
void WriteIdNumber(tDevice& device, const rDeviceDescr& d, tDeviceWorkEnv& env, IdCommandText text, char kind,
                   std::uint32_t number) {
    // Any mode other than text and ANT, such as bytes, sends nothing here.
    if (d.AnforderMode == afString) {
        WriteFtdiSecretCommand(device, text(number, IsK7305(device), env.MasterCodeWord), env.MasterCodeWord);
    } else if (d.AnforderMode == afANT_) {
        if (tAntDevice* ant = AntOf(device)) ant->SendBytes(AntIdWriteMessage(kind, number));
    }
}

}  // namespace

// A uint32 has at most 10 digits, so the 16-byte buffer always holds it. 42 with width 9 gives
// "000000042"; 1234567890 with width 8 stays "1234567890".
std::string ZeroPadded(std::uint32_t number, int width) {
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
    std::string digits(buf, ec == std::errc() ? end : buf);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

namespace {

std::string NumberWrite(const char* prefix, std::uint32_t number, int width, bool k7305,
                        std::string_view masterCodeWord) {
    // Part number 42 gives "T 000000042"; for the K7305 a blank and the master code word are
    // appended.
    std::string text = prefix + ZeroPadded(number, width);
    if (k7305) {
        text += ' ';
        text += masterCodeWord;
    }
    return text;
}

}  // namespace

std::string TeileNrCommand(std::uint32_t number, bool k7305, std::string_view masterCodeWord) {
    return NumberWrite("T ", number, 9, k7305, masterCodeWord);
}

std::string SerNrCommand(std::uint32_t number, bool k7305, std::string_view masterCodeWord) {
    return NumberWrite("S ", number, 8, k7305, masterCodeWord);
}

// The number goes least significant byte first into bytes 3 to 6: 258 gives 02 01 00 00 there.
std::array<std::uint8_t, 8> AntIdWriteMessage(char kind, std::uint32_t number) {
    return {0x00,
            0x00,
            static_cast<std::uint8_t>(kind),
            static_cast<std::uint8_t>(number & 0xFFu),
            static_cast<std::uint8_t>((number >> 8) & 0xFFu),
            static_cast<std::uint8_t>((number >> 16) & 0xFFu),
            static_cast<std::uint8_t>((number >> 24) & 0xFFu),
            0x00};
}

std::optional<std::string> FunctionCmdText(const tDevice& device, tDeviceAction action) {
    // Start, stop and pause share one test: either capability unlocks all three texts.
    const bool startStop = device.CanStartStop() || device.CanStartStopPause();
    switch (action) {
        case daMeister:
            if (device.CanMeister()) return "PRE";
            break;
        case daResetExtrem:
            if (device.CanResetExtrem()) return "RST";
            break;
        case daStart:
            if (startStop) return "START";
            break;
        case daStop:
            if (startStop) return "STOP";
            break;
        case daPause:
            if (startStop) return "PAUSE";
            break;
        case daMax:
            if (device.CanMaxMin()) return "MAX";
            break;
        case daMin:
            if (device.CanMaxMin()) return "MIN";
            break;
        case daDif:
            if (device.CanMaxMin()) {
                // "DEL" only for this type with description id 10; every other max/min gauge gets
                // "DIF".
                const bool del = device.DeviceType == kType730HKR && device.DeviceDescr != nullptr &&
                                 device.DeviceDescr->Data.DeviceId == 10;
                return del ? "DEL" : "DIF";
            }
            break;
        case daNor:
            if (device.CanMaxMin()) return "NOR";
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<tAntCmd> AntFunctionCmd(const tDevice& device, tDeviceAction action) {
    // Start and stop are 'J' with 1 or 0; the display modes are 'B' with normal 0, max 1, min 2
    // and difference 3.
    const bool startStop = device.CanStartStop() || device.CanStartStopPause();
    switch (action) {
        case daStart:
            if (startStop) return tAntCmd{'J', 1};
            break;
        case daStop:
            if (startStop) return tAntCmd{'J', 0};
            break;
        case daMax:
            if (device.CanMaxMin()) return tAntCmd{'B', 1};
            break;
        case daMin:
            if (device.CanMaxMin()) return tAntCmd{'B', 2};
            break;
        case daDif:
            if (device.CanMaxMin()) return tAntCmd{'B', 3};
            break;
        case daNor:
            if (device.CanMaxMin()) return tAntCmd{'B', 0};
            break;
        default:
            break;  // master, extreme values and pause have no radio command
    }
    return std::nullopt;
}

void SendGetId(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    if (d->AnforderMode == afANT_) {
        // An ANT gauge without identity gets no 'I': only its timeout is started.
        if (device.CanId() == ciNone) {
            BeginCommand(device, env);
            return;
        }
        WaitQuietAntChannel(device, env);
        // Marks the current 2-second slot as asked.
        device.OldSek = Now(env) / kSecondSlotMs;
        // Set before the request leaves: its answer may arrive on the radio
        // callback thread before SendAnt returns.
        device.Ant_I_Sended = true;
        SendAnt(device, 'I', 0);
        return;
    }
    // With identity reading switched off a text gauge is not asked and no
    // timeout runs, so no missing identity is reported for it: the start
    // tick a request before may have left (one ended by an error answer
    // keeps it) is no start of this one.
    if (d->AnforderMode == afString && env.NoId) {
        device.AnforderStartTick = 0;
        return;
    }
    // On the wired path the timeout starts even when the gauge cannot be asked, so the worker ends
    // such a command by its timeout.
    BeginCommand(device, env);
    if (device.CanId() == ciNone) return;
    if (d->AnforderMode == afString) {
        // Keeps the 2-second refresh from asking again in the same slot.
        if (device.InterfaceType_ == itFTD2USB) device.OldSek = Now(env) / kSecondSlotMs;
        if (!d->GetIdString.empty()) WriteDeviceText(device, d->GetIdString);
    } else if (d->AnforderMode == afBytes_) {
        WriteDeviceBytes(device, d->UsedGetIdBytes());
    }
}

// Only text mode sends the serial number read; in byte and ANT modes only the timeout runs.
void SendGetSerNr(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (device.CanId() == ciNone) return;
    if (d->AnforderMode == afString && !d->GetSerNrString.empty()) WriteDeviceText(device, d->GetSerNrString);
}

void SendSetTeileNr(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    // A part number write needs both identity numbers writable (ciBoth), while the serial number
    // write accepts any identity capability.
    if (device.CanId() != ciBoth) return;
    WriteIdNumber(device, *d, env, TeileNrCommand, 'T', device.NewIdTeileNr);
}

void SendSetSerNr(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (device.CanId() == ciNone) return;
    WriteIdNumber(device, *d, env, SerNrCommand, 'S', device.NewIdSerienNr);
}

void SendGetDeviceType(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    // WaitQuietAntChannel starts the timeout itself; the type read is 'I' with 'D' as its
    // parameter.
    if (d->AnforderMode == afANT_ && device.CanId() != ciNone) {
        WaitQuietAntChannel(device, env);
        SendAnt(device, 'I', 'D');
        return;
    }
    BeginCommand(device, env);
    if (device.CanId() == ciNone) return;
    if (d->AnforderMode == afString) WriteFtdiCommand(device, "DES?");
}

void SendNullen(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    // Over ANT zeroing is '0' with 0, and the analog zero below is '0' with 1.
    if (device.CanNullen()) SendDescrCommand(device, d->NullenString, d->UsedNullenBytes(), '0', 0);
}

void SendNullenAnalog(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (!device.CanNullenAna()) return;
    if (d->AnforderMode == afString)
        WriteFtdiCommand(device, "ANA RST");
    else if (d->AnforderMode == afANT_)
        SendAnt(device, '0', 1);
}

void SendPreset(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (!device.CanPreset()) return;
    // A K7305 on an FTDI text link gets the fixed "PRE", not the description's preset text.
    if (d->AnforderMode == afString && device.InterfaceType_ == itFTD2USB && IsK7305(device))
        WriteFtdiCommand(device, "PRE");
    else
        SendDescrCommand(device, d->PresetString, d->UsedPresetBytes(), 'P', 1);
}

void SendAbsolut(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (device.CanAbsolut()) SendDescrCommand(device, d->AbsolutString, d->UsedAbsolutBytes(), 'A', 0);
}

void SendFunctionCmd(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env, tDeviceAction action) {
    // No description is looked at: the text goes out through the FTDI writer whatever the request
    // mode is.
    BeginCommand(device, env);
    if (const auto text = FunctionCmdText(device, action)) WriteFtdiCommand(device, *text);
}

void AntSendFunctionCmd(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env, tDeviceAction action) {
    BeginCommand(device, env);
    if (const auto cmd = AntFunctionCmd(device, action))
        SendAnt(device, static_cast<char>(cmd->Cmd), cmd->Par);
}

void SendTest(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    BeginCommand(device, env);
    if (d->AnforderMode != afANT_) return;
    // Only steps 0 and 1 send something; in other steps, and on non-ANT modes, only the timeout
    // runs.
    if (device.TestStep == 0)
        SendAnt(device, 'M', 0);
    else if (device.TestStep == 1)
        SendAnt(device, 'N', 0);
}

void SendGetVersion(tDevice& device, int /*devIdx*/, tDeviceWorkEnv& env) {
    const rDeviceDescr* d = Descr(device);
    if (d == nullptr) return;
    if (device.InterfaceType_ == itANT_) {
        // The ANT command goes out before the timeout ticks are set; the wired read below starts
        // no timeout at all.
        SendAnt(device, 'V', 0);
        BeginCommand(device, env);
        return;
    }
    if (device.CanVersion() && d->AnforderMode == afString) WriteDeviceText(device, "VER?\r");
}

}  // namespace quorix
