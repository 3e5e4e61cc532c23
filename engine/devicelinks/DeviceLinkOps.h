#pragma once

// Opening and closing a device's link with the port settings of its
// description, and the raw input readers of the device's worker.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "links/serial/TComm.h"

namespace quorix {

class Clock;
class MainLoop;
class MessagePoster;
class tDevice;

// What opening and closing need of the program around the device.
struct tDeviceLinkEnv {
    MessagePoster& Poster;
    const Clock& DeviceClock;
    // Pumped during the FTDI retry pauses when the main thread opens.
    MainLoop* Loop = nullptr;
    // The pause of a worker that opens (and of the main thread without a
    // loop); a plain sleep unless a test records the pauses.
    std::function<void(std::chrono::milliseconds)> Sleep;
    std::string StrErrPortNotOpen = "Port not open";
    std::string StrErrSenderOff = "Transmitter off";
    // Generation of the device set, stamped on every message.
    std::uint64_t Generation = 0;
    // Radio settings read when an ANT channel opens: switch HK61 (type id 10
    // goes out as 5) and one frequency for every ANT gauge.
    bool Hk61 = false;
    bool AntGlobSlct = false;
    int AntGlobFreqChannelIdx = 0;
    // Ends a radio gauge's request timer when its channel closes (the work
    // cycle's StopTimer); nothing when unset.
    std::function<void(tDevice&)> StopTimer = {};
};

// Error numbers of WM_ERRORMSG posted here.
inline constexpr std::int32_t kErrPortNotOpen = 109;
inline constexpr std::int32_t kErrSenderOff = 105;

// FTDI cable: attempts before giving up, and how many of them are followed
// by a 1 s pause.
inline constexpr int kFtdiOpenAttempts = 15;
inline constexpr int kFtdiPausedAttempts = 9;
inline constexpr std::chrono::milliseconds kFtdiRetryPause{1000};

// Input a serial link reads in one pass at most, so that a gauge that
// streams without a pause cannot keep its worker (and with the fairness
// cycle every other worker) from going on.
inline constexpr std::size_t kMaxSerialReadPerPass = 4096;

// The device number a radio channel is opened with: station number x 1000 +
// the gauge's number within its kind (station 2, gauge 37: 2037). None when
// it does not fit 16 bits: a wrapped number would bind another station's
// gauge.
std::optional<std::uint16_t> RadioDeviceNumber(int messplatz, int deviceNo);

// Opens the device's link; false when it was already open, the link kind is
// not opened here, or it failed (a serial port posts WM_ERRORMSG 109 with the
// error text set first). `threadCall`: the device's own worker calls.
bool DeviceOpen(tDevice& device, int messplatz, bool threadCall, const tDeviceLinkEnv& env);
// Closes the link; `selection` also drops a radio link's open selection.
void DeviceClose(tDevice& device, bool selection, const tDeviceLinkEnv& env);

// A serial gauge whose line went away while its device is open (the gauge
// pulled, its USB serial adapter unplugged): the worker closes the port and
// opens it again once the device is back, while the device stays open for
// the rest of the program. For the device's worker only.
//
// The line is gone and the port closed, the device still open.
bool SerialLineDown(const tDevice& device);
// A read found the open port's line gone.
bool SerialLineFailed(tDevice& device);
// Closes the port of a line that is gone.
void DropSerialLine(tDevice& device);
// Opens the port of a line that was gone again, with the description's
// settings; posts nothing. True when the port is open.
bool ReopenSerialLine(tDevice& device);

// Port input, for the device's worker only. Results: true = link error (or,
// for the bit and modem readers, not available on this link kind).
bool ReadPortString(tDevice& device, int& count, std::string& text);
bool ReadPortBytes(tDevice& device, int& count, std::span<std::uint8_t> inArr);
bool ReadInputBits(tDevice& device, std::uint8_t& bits);
bool ReadModemLines(tDevice& device, bool& ctsNew, bool& dsrNew);

// The FTDI driver values of a description's port settings.
std::uint32_t FTDIBaudRate(TBaudrate baudrate);
std::uint8_t FTDIDataBits(TByteSize byteSize);
std::uint8_t FTDIStopBits(TStopBits stopBits);
std::uint8_t FTDIParity(TParity parity);

}  // namespace quorix
