#pragma once

// The parameter exchange of radio gauges: one 10-byte acknowledged message
// per item instead of a text command. Values travel as a header byte
// (decimals, sign, unit) and four packed-BCD bytes, least significant pair
// first. These functions build the requests and write messages of the
// current step and take the answers apart; the exchange sends and
// sequences them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/radio/AntPayload.h"
#include "engine/device/DeviceActions.h"
#include "engine/params/DeviceParams.h"

namespace quorix {

class tDevice;

using tAntParamsMessage = std::array<std::uint8_t, 10>;

// A gauge's answer as the parameter answers number their bytes: the
// channel's receive buffer, byte 0 (the channel, unused) and then the eight
// payload bytes P0 to P7 in bytes 1 to 8. The set number is then in byte 2,
// the data from byte 3 and a value's header in byte 4.
using tAntParamsAnswer = std::array<std::uint8_t, 9>;
tAntParamsAnswer AntParamsAnswerBytes(const tAntPayload& payload);

// Header and BCD bytes of a value text: header = decimals × 16, + 128 when
// negative, + 8 for inch or 4 for mm. An empty text gives zeros. None for a
// text that is no number or does not fit (8 or more decimals, 10^8 or more
// as an integer), so that no garbled value reaches the gauge.
std::optional<std::array<std::uint8_t, 5>> AntEncodeValue(std::string_view text, bool inch);
// The value text of a header and four BCD bytes, with its decimals; "" for
// bytes that are no BCD.
std::string AntDecodeValue(std::span<const std::uint8_t, 5> bytes);

// The read request of the current step, when it is to be read.
std::optional<tAntParamsMessage> AntReadRequest(const tDevice& device, tDeviceParamsType t,
                                                tDeviceAction action, const rDeviceParams& params,
                                                const rDeviceParams& old);
// Takes a read answer apart into `params` (and the device's unit and
// decimals); true when the step is complete.
bool AntReadAnswer(tDevice& device, tDeviceParamsType t, rDeviceParams& params,
                   std::span<const std::uint8_t> bytes);

// The write message of the current step, when its item changed. `refused`
// is set when the item's value could not be packed (nothing is sent for it).
std::optional<tAntParamsMessage> AntWriteMessage(const tDevice& device, tDeviceParamsType t,
                                                 rDeviceParams& params, const rDeviceParams& old,
                                                 bool& refused);

}  // namespace quorix
