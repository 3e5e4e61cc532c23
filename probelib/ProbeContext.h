#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "probelib/ProbeLink.h"

namespace quorix {

// The state of one open probe. Shared by the handle table and, while the
// probe streams, by the acquisition thread, so closing a probe never frees
// what the thread still reads. Fields marked "lock" belong to the library lock.
struct ProbeContext {
    explicit ProbeContext(std::unique_ptr<UsbDevice> device) : link(std::move(device)) {}

    ProbeLink link;
    std::uint8_t busId = 0;          // host controller of the record
    std::uint16_t protocolWord = 0;  // fixed after open
    std::uint16_t firmwareWord = 0;  // fixed after open

    bool running = false;                     // lock
    bool firstPacket = false;                 // lock: drop the next streamed packet
    std::uint32_t flags = 0;                  // lock
    std::uint8_t column = 0;                  // lock: index in the streaming set
    std::uint16_t lastSlot = 0;               // lock: last ring row written
    std::uint16_t expectedSequence = 0xFFFF;  // lock: 0xFFFF = none
    double digitsPerMm = 434782.6;            // lock
    std::array<double, 4> polynomial{};       // lock

    std::atomic<std::uint64_t> lastPollUs{0};
    int lastAsyncResult = 0;  // acquisition thread only
};

}  // namespace quorix
