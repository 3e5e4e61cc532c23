#pragma once

// The commands a device's worker sends besides value requests: identity,
// serial number, device type and version reads, part and serial number
// writes, zero, preset, absolute, the function commands (master, extreme
// values, start/stop/pause, max/min/difference/normal display) and the radio
// test. Each is a description text, description bytes or an ANT command by
// the description's request mode. A command that cannot be sent (capability
// missing, no text configured, wrong link kind) is simply not sent: every
// operation starts the command's timeout first, so the worker reports it.
// Worker thread only, except the part and serial number writes to an ANT
// gauge, which the main thread sends again while their command runs when the
// stick reports a failed transfer (an ANT link only queues on its stick).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/DeviceActions.h"

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

// The amplifier that expects the master code word after its number writes.
inline constexpr std::string_view kTypeK7305 = "Vastigon K7305";
// The gauge whose difference display is switched by "DEL".
inline constexpr std::string_view kType730HKR = "Bolvane 730HKR";

// How long the ANT channel must have been quiet after its last acknowledged
// send before an identity or type command, so that the answer of the
// previous message cannot be taken for theirs; and the longest wait for it.
inline constexpr std::uint64_t kAntQuietMs = 1000;
inline constexpr std::uint64_t kAntQuietWaitBoundMs = 5000;

// `number` in decimal with "0" in front up to `width` characters; a longer
// number is written whole.
std::string ZeroPadded(std::uint32_t number, int width);
// "T " + part number in 9 digits, "S " + serial number in 8 digits; for the
// K7305 a blank and the code word follow. Without the CR.
std::string TeileNrCommand(std::uint32_t number, bool k7305, std::string_view masterCodeWord);
std::string SerNrCommand(std::uint32_t number, bool k7305, std::string_view masterCodeWord);
// The ANT identity write message: 00 00, 'T' or 'S', the number least
// significant byte first, 00.
std::array<std::uint8_t, 8> AntIdWriteMessage(char kind, std::uint32_t number);

// The FTDI text of a function action, when the gauge can do it.
std::optional<std::string> FunctionCmdText(const tDevice& device, tDeviceAction action);
struct tAntCmd {
    std::uint8_t Cmd = 0;
    std::uint8_t Par = 0;
    friend bool operator==(const tAntCmd&, const tAntCmd&) = default;
};
// The ANT command of a function action, when there is one and the gauge can do it.
std::optional<tAntCmd> AntFunctionCmd(const tDevice& device, tDeviceAction action);

void SendGetId(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendGetSerNr(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendSetTeileNr(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendSetSerNr(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendGetDeviceType(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendNullen(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendNullenAnalog(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendPreset(tDevice& device, int devIdx, tDeviceWorkEnv& env);
void SendAbsolut(tDevice& device, int devIdx, tDeviceWorkEnv& env);
// Function actions on wired links (the FTDI cable only).
void SendFunctionCmd(tDevice& device, int devIdx, tDeviceWorkEnv& env, tDeviceAction action);
// Function actions over ANT; sends only for the actions that have a command.
void AntSendFunctionCmd(tDevice& device, int devIdx, tDeviceWorkEnv& env, tDeviceAction action);
void SendTest(tDevice& device, int devIdx, tDeviceWorkEnv& env);
// ANT: command "V" with the timeout ticks set. Wired, for a text gauge that
// reports its version: "VER?" and CR, without a timeout (the answer is
// recognised by its content).
void SendGetVersion(tDevice& device, int devIdx, tDeviceWorkEnv& env);

}  // namespace quorix
