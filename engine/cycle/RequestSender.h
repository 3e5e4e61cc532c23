#pragma once

// Sending a value request or a reset the way a device's description
// prescribes: a text, a pulse on DTR or RTS, a byte sequence, or a request
// through a radio link. Nothing here waits for the answer; the worker reads
// it on its next passes. Worker thread only.

#include <array>
#include <cstdint>

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

// The byte-frame gauge (kByteFrameDeviceId) is sent one of these frames
// instead of its description's request bytes.
inline constexpr std::array<std::uint8_t, 3> kFrameSingleRequest{0x02, 0x0E, 0xC0};
inline constexpr std::array<std::uint8_t, 3> kFrameContinuousRequest{0x04, 0x1C, 0xC0};
inline constexpr std::array<std::uint8_t, 3> kFrameReset{0x60, 0x27, 0xC0};

// An answer wait above this has no repeats and flashes the lamp.
inline constexpr std::uint32_t kLongAnswerWaitMs = 5000;

// Sends a request for a value; `continuous` asks a byte-frame gauge to keep
// sending.
void SendAnforderung(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool continuous);
// Sends the description's reset, when it has one.
void SendReset(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// Lets the answer interpretation send its single requests (after a reset
// answer) through this sender with `env`, which must outlive its use.
void BindRequestSender(tDeviceWorkEnv& env);

}  // namespace quorix
