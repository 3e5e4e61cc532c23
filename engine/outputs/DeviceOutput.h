#pragma once

// What a device's worker writes to a wired gauge: texts, bytes and the
// request lines, by the link kind. Radio links have their own senders; on
// any other link nothing is written. Write failures are not reported here:
// the serial component and the FTDI class record them, and a missing answer
// ends in the worker's timeout.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorix {

class tDevice;
class TComm;

// The serial component of an RS-232 or Bluetooth device; none otherwise.
TComm* DeviceSerialPort(tDevice& device);

// A description text as it stands: RS-232 and Bluetooth through the serial
// component, FTDI through the cable's string write.
void WriteDeviceText(tDevice& device, std::string_view text);
// A command text of the FTDI gauges, followed by CR; other links get nothing.
void WriteFtdiCommand(tDevice& device, std::string_view text);
// As WriteFtdiCommand for a text that carries `secret`: the log line shows
// the secret as asterisks.
void WriteFtdiSecretCommand(tDevice& device, std::string_view text, std::string_view secret);
// `text` with every occurrence of `secret` replaced by as many asterisks.
std::string MaskSecret(std::string_view text, std::string_view secret);
// Bytes: RS-232 and Bluetooth through the serial component, FTDI through the
// cable's buffer write.
void WriteDeviceBytes(tDevice& device, std::span<const std::uint8_t> bytes);

enum class tRequestLine : std::uint8_t { Dtr, Rts };
void SetRequestLine(tDevice& device, tRequestLine line, bool on);

}  // namespace quorix
