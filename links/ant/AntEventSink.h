#pragma once

#include <cstdint>
#include <span>

namespace quorix {

// What an ANT stick hands to the data module. Both calls come on the ANT
// library's reader thread, never on the main thread: an implementation must
// return quickly, must not touch windows (it posts messages), must not wait
// for the main thread, and must not close or free a stick (it hands that to
// the main thread). It may queue stick actions and send: the stick holds no
// lock while it calls.
//
// The sink must outlive every stick that holds it.
class AntEventSink {
  public:
    virtual ~AntEventSink() = default;

    // Every response of the library on an assigned channel.
    virtual bool ExtANTProtocolEventProcess(std::uint8_t stickIndex, std::uint8_t channel,
                                            std::uint8_t messageCode) = 0;

    // A channel event of the device `lstDeviceIndex`. `rxBuffer` is the
    // channel's receive buffer as the library filled it for this event:
    // [channel, P0 .. P7] for received data (0x9A, 0x9B), [channel, 0x01,
    // event] otherwise. It is valid only during the call.
    virtual bool ExtANTChannelEventProcess(std::int32_t lstDeviceIndex, std::uint8_t eventCode,
                                           std::span<const std::uint8_t> rxBuffer) = 0;
};

}  // namespace quorix
