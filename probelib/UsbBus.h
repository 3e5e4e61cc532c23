#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorix {

// Transfer results: a byte count, or one of these negative codes. A timeout
// always comes back as kUsbTimeout, whatever the backend's own value, because
// the probe protocol treats a first timeout differently from other errors.
inline constexpr int kUsbTimeout = -116;
inline constexpr int kUsbIoError = -5;
inline constexpr int kUsbNoDevice = -19;

// One device seen by a bus scan.
struct UsbDeviceEntry {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Host controller, numbered from 1 in the order the bus lists them.
    std::uint8_t hostController = 0;
    // Port numbers from the root hub downwards; its size is the depth.
    std::vector<std::uint8_t> portPath;
    std::string serial;
    std::string description;
    // The backend's own name for the device, to open it again.
    std::string key;
};

// An opened device. Calls may come from several threads; the asynchronous
// interrupt read is used by one thread at a time.
class UsbDevice {
  public:
    virtual ~UsbDevice() = default;
    virtual int claimInterface(int number) = 0;
    virtual int releaseInterface(int number) = 0;
    // Configuration 0 leaves the device unconfigured.
    virtual int setConfiguration(int configuration) = 0;
    // The device's serial-number string, when it has one that can be read.
    virtual std::optional<std::string> serialNumber() = 0;
    virtual int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) = 0;
    virtual int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) = 0;
    virtual int interruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) = 0;

    // One asynchronous interrupt read kept by the device: set up once, then
    // submitted and collected in turns. Submitting while a read is still
    // outstanding keeps that read; collecting after a timeout leaves it
    // outstanding, so no sample is lost between two rounds.
    virtual int setupAsyncRead(std::uint8_t endpoint, std::size_t size) = 0;
    virtual int submitAsyncRead() = 0;
    virtual int reapAsyncRead(std::span<std::uint8_t> data, unsigned timeoutMs) = 0;
    virtual void cancelAsyncRead() = 0;
};

struct UsbVersion {
    int major = 0;
    int minor = 0;
    int micro = 0;
    int nano = 0;
};

// The USB busses of the computer.
class UsbBus {
  public:
    virtual ~UsbBus() = default;
    // Every device now connected (hubs may be left out).
    virtual std::vector<UsbDeviceEntry> rescan() = 0;
    // Opens a device of the last scan; null when it cannot be opened.
    virtual std::unique_ptr<UsbDevice> open(const UsbDeviceEntry& entry) = 0;
};

}  // namespace quorix
