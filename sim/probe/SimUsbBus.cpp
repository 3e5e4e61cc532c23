/*
 * Puts simulated probes on the UsbBus seam. The bus keeps one slot per plugged device and lists
 * their entries, and open() wraps a slot's SimProbe in a SimProbeDevice that forwards each
 * UsbDevice call to it. Timeouts of bulk transfers are not passed on, since the probe's answers
 * are either queued already or not at all. Devices plugged with plugOther are listed but cannot be
 * opened.
 */
#include "sim/probe/SimUsbBus.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <string>

namespace quorix {

namespace {


// The open handle of a simulated probe.
class SimProbeDevice final : public UsbDevice {
  public:
    explicit SimProbeDevice(std::shared_ptr<SimProbe> probe) : probe_(std::move(probe)) {}

    // Only interface 0 exists; claiming it is what queues the identification frame.
    int claimInterface(int number) override { return number == 0 ? probe_->claim() : kUsbIoError; }
    int releaseInterface(int) override { return 0; }
    // Configurations 0 and 1 are accepted, any other fails.
    int setConfiguration(int configuration) override {
        return configuration == 0 || configuration == 1 ? 0 : kUsbIoError;
    }
    std::optional<std::string> serialNumber() override { return probe_->serialString(); }
    int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned) override {
        return probe_->bulkWrite(endpoint, data);
    }
    int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned) override {
        return probe_->bulkRead(endpoint, data);
    }
    int interruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) override {
        return endpoint == 0x81 ? probe_->interruptRead(data, timeoutMs) : kUsbIoError;
    }

    // The asynchronous read is modelled as a read that happens at collection
    // time: what the probe sent meanwhile is queued in the probe anyway. Like
    // a real backend's it belongs to one thread at a time: a call while
    // another thread's call is in it is counted, and its state is plain
    // (ThreadSanitizer sees calls of two threads that nothing orders).
    int setupAsyncRead(std::uint8_t endpoint, std::size_t size) override {
        const AsyncCall call(*this);
        if (probe_->asyncSetupFails() || endpoint != 0x81) return kUsbIoError;
        // A size_ of 0 means not set up, so a setup with size 0 leaves submits failing.
        size_ = size;
        return 0;
    }
    int submitAsyncRead() override {
        const AsyncCall call(*this);
        if (size_ == 0) return kUsbIoError;
        // A submit while one is still pending asks nothing of the probe; only a submit that starts
        // a new read reaches it and can be recorded as failed.
        if (!pending_ && !probe_->submitAsync()) return kUsbNoDevice;
        pending_ = true;
        return 0;
    }
    int reapAsyncRead(std::span<std::uint8_t> data, unsigned timeoutMs) override {
        const AsyncCall call(*this);
        if (!pending_) return kUsbIoError;
        std::vector<std::uint8_t> buffer(size_);
        // The read fills a buffer of the set-up size; a packet larger than that comes back as
        // kUsbIoError.
        int got = probe_->interruptRead(buffer, timeoutMs);
        if (got == kUsbTimeout) return kUsbTimeout;  // still outstanding
        // Any other result, an error included, ends the outstanding read.
        pending_ = false;
        if (got < 0) return got;
        // Bytes beyond the caller's span are dropped.
        std::size_t n = std::min(static_cast<std::size_t>(got), data.size());
        std::copy_n(buffer.begin(), n, data.begin());
        return static_cast<int>(n);
    }
    void cancelAsyncRead() override {
        const AsyncCall call(*this);
        pending_ = false;
    }

  private:
    // One call on the asynchronous read, for as long as it lasts.
    class AsyncCall {
      public:
        explicit AsyncCall(SimProbeDevice& device) : device_(device) {
            // fetch_add returns the count before this call, so a nonzero value means another call
            // is still inside.
            if (device_.asyncCalls_.fetch_add(1) != 0) device_.probe_->noteAsyncOverlap();
        }
        ~AsyncCall() { device_.asyncCalls_.fetch_sub(1); }
        AsyncCall(const AsyncCall&) = delete;
        AsyncCall& operator=(const AsyncCall&) = delete;

      private:
        SimProbeDevice& device_;
    };

    std::shared_ptr<SimProbe> probe_;
    std::size_t size_ = 0;
    bool pending_ = false;
    std::atomic<int> asyncCalls_{0};
};

}  // namespace

// The key is the slot's index at plugging time as text. unplugAll empties the slots, so keys start
// again from "0" and an entry listed earlier can open a device plugged later.
void SimUsbBus::plug(std::shared_ptr<SimProbe> probe, std::uint8_t hostController,
                     std::vector<std::uint8_t> ports, std::string description) {
    std::lock_guard lock(mutex_);
    UsbDeviceEntry entry{
        0x1D88, 0x0002, hostController, std::move(ports), probe->serial(), std::move(description), {}};
    entry.key = std::to_string(slots_.size());
    slots_.push_back({std::move(entry), std::move(probe)});
}

void SimUsbBus::plugOther(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t hostController,
                          std::vector<std::uint8_t> ports) {
    std::lock_guard lock(mutex_);
    // These entries carry the serial "OTHER" and no probe, so open() returns null for them.
    UsbDeviceEntry entry{vendorId, productId, hostController, std::move(ports), "OTHER", "Other device", {}};
    entry.key = std::to_string(slots_.size());
    slots_.push_back({std::move(entry), nullptr});
}

void SimUsbBus::unplugAll() {
    std::lock_guard lock(mutex_);
    slots_.clear();
}

void SimUsbBus::reverseScanOrder(bool on) {
    std::lock_guard lock(mutex_);
    reversed_ = on;
}

std::vector<UsbDeviceEntry> SimUsbBus::rescan() {
    std::lock_guard lock(mutex_);
    std::vector<UsbDeviceEntry> entries;
    for (const auto& slot : slots_) entries.push_back(slot.entry);
    // Only the listing is reversed; keys stay those of plugging order.
    if (reversed_) std::reverse(entries.begin(), entries.end());
    return entries;
}

// Returns null when the key matches no slot or the slot holds no probe; each call gives a new
// device handle over the shared probe.
std::unique_ptr<UsbDevice> SimUsbBus::open(const UsbDeviceEntry& entry) {
    std::lock_guard lock(mutex_);
    for (const auto& slot : slots_)
        if (slot.entry.key == entry.key && slot.probe) return std::make_unique<SimProbeDevice>(slot.probe);
    return nullptr;
}

}  // namespace quorix
