#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "probelib/ProbeLink.h"

namespace quorix {

// The state of one open probe. Shared by the handle table and, while the
// probe streams, by the acquisition thread, so closing a probe never frees
// what the thread still reads. Fields marked "lock" belong to the library lock.
//
// `sequence` keeps one whole command sequence on the probe at a time: a
// block read or write, a firmware write, a start or stop with its drain, a
// poll. Each of them is many transactions, and a command of another call
// between them could leave a block or the firmware half written. It is taken
// before the library lock, never while holding it.
struct ProbeContext {
    explicit ProbeContext(std::unique_ptr<UsbDevice> device) : link(std::move(device)) {}

    ProbeLink link;
    std::mutex sequence;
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
    // Acquisition threads whose set holds the probe and that have not ended
    // yet: the asynchronous read is theirs until then.
    int acquisitions = 0;  // lock

    std::atomic<std::uint64_t> lastPollUs{0};
    int lastAsyncResult = 0;  // acquisition thread only
};

}  // namespace quorix
