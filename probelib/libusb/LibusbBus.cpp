/*
 * Implements the USB bus interface on libusb-1.0. LibusbBus owns a shared libusb context; rescan
 * lists every non-root device and names it by its sysfs-style bus and port path, and open finds
 * the device with that same name again and wraps its handle in a LibusbDevice. Each LibusbDevice
 * keeps its own copy of the context, so the context stays alive until the last device is gone.
 * Synchronous transfers map libusb results onto the kUsb codes, and the one asynchronous interrupt
 * read is driven by pumping libusb events on the calling thread until its completion flag is set.
 */
#include "probelib/libusb/LibusbBus.h"

#include <libusb.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace quorix {

namespace {

// Non-negative results pass through as byte counts; only timeout and no-device keep their own
// meaning, and every other libusb error becomes kUsbIoError.
int mapError(int rc) {
    if (rc >= 0) return rc;
    if (rc == LIBUSB_ERROR_TIMEOUT) return kUsbTimeout;
    if (rc == LIBUSB_ERROR_NO_DEVICE) return kUsbNoDevice;
    return kUsbIoError;
}

// A transfer that timed out after some bytes still delivered them.
int transferResult(int rc, int transferred) {
    // Example: a 64-byte read that times out after 10 bytes returns 10; a timeout with nothing
    // transferred returns kUsbTimeout.
    if (rc == LIBUSB_ERROR_TIMEOUT && transferred > 0) return transferred;
    return rc == 0 ? transferred : mapError(rc);
}

// Builds the name the kernel uses under /sys/bus/usb/devices, which also serves as the device key:
// bus 3 with ports {1, 4, 2} gives "3-1.4.2".
std::string sysfsName(std::uint8_t bus, const std::vector<std::uint8_t>& ports) {
    std::string name = std::to_string(bus) + "-";
    for (std::size_t i = 0; i < ports.size(); ++i) name += (i ? "." : "") + std::to_string(ports[i]);
    return name;
}

// Gives the attribute's first line, or an empty string when the file is missing or unreadable;
// callers treat empty as not offered.
std::string readSysfs(const std::string& device, const char* attribute) {
    std::ifstream in("/sys/bus/usb/devices/" + device + "/" + attribute);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

// Without sysfs the strings come from the device itself, which needs the
// right to open it (see the udev rules); devices we cannot open keep none.
void readStrings(libusb_device* device, const libusb_device_descriptor& descriptor, UsbDeviceEntry& entry) {
    libusb_device_handle* handle = nullptr;
    // A device that cannot be opened leaves serial and description empty.
    if (libusb_open(device, &handle) != 0) return;
    std::array<unsigned char, 256> text{};
    if (descriptor.iSerialNumber != 0) {
        // Reads at most 255 bytes into the 256-byte buffer; a failed or empty read leaves the
        // field untouched.
        int n = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text.data(), 255);
        if (n > 0)
            entry.serial.assign(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(n));
    }
    if (descriptor.iProduct != 0) {
        int n = libusb_get_string_descriptor_ascii(handle, descriptor.iProduct, text.data(), 255);
        if (n > 0)
            entry.description.assign(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(n));
    }
    libusb_close(handle);
}

struct DeviceListDeleter {
    // Passing 1 also drops the list's reference on each device, so devices not opened during the
    // scan are released with the list.
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

class LibusbDevice final : public UsbDevice {
  public:
    // Takes ownership of an already opened handle; serialIndex is the descriptor's string index,
    // where 0 means the device has no serial string.
    LibusbDevice(std::shared_ptr<libusb_context> context, libusb_device_handle* handle,
                 std::uint8_t serialIndex)
        : context_(std::move(context)), handle_(handle), serialIndex_(serialIndex) {
        // Lets libusb detach a kernel driver bound to an interface when it is claimed, and
        // reattach it on release.
        libusb_set_auto_detach_kernel_driver(handle_, 1);
    }
    ~LibusbDevice() override {
        // Any outstanding read is cancelled first, because its transfer refers to the handle
        // closed below.
        cancelAsyncRead();
        if (pending_) {
            // libusb still owns the transfer, its buffer and the handle: the
            // cancel never completed. Freeing them would let the completion
            // write into freed memory; they are left to the process instead.
            async_.release();
            return;
        }
        if (async_ && async_->transfer != nullptr) libusb_free_transfer(async_->transfer);
        for (int number : claimed_) libusb_release_interface(handle_, number);
        libusb_close(handle_);
    }

    int claimInterface(int number) override {
        int rc = libusb_claim_interface(handle_, number);
        // Only successful claims are remembered, so the destructor releases only what this object
        // holds.
        if (rc == 0) claimed_.insert(number);
        return mapError(rc);
    }
    int releaseInterface(int number) override {
        // Forgotten even when the release fails, so the destructor does not try it again.
        claimed_.erase(number);
        return mapError(libusb_release_interface(handle_, number));
    }
    int setConfiguration(int configuration) override {
        // libusb-1.0 names the unconfigured state -1.
        return mapError(libusb_set_configuration(handle_, configuration == 0 ? -1 : configuration));
    }
    std::optional<std::string> serialNumber() override {
        if (serialIndex_ == 0) return std::nullopt;
        std::array<unsigned char, 256> text{};
        int rc = libusb_get_string_descriptor_ascii(handle_, serialIndex_, text.data(), 255);
        // A failed read gives no value; a zero-length answer becomes an empty string.
        if (rc < 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(rc));
    }
    int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) override {
        int transferred = 0;
        // libusb takes a non-const buffer for both directions; for an OUT endpoint it only reads
        // from it.
        int rc = libusb_bulk_transfer(handle_, endpoint, const_cast<unsigned char*>(data.data()),
                                      static_cast<int>(data.size()), &transferred, timeoutMs);
        return transferResult(rc, transferred);
    }
    int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) override {
        int transferred = 0;
        int rc = libusb_bulk_transfer(handle_, endpoint, data.data(), static_cast<int>(data.size()),
                                      &transferred, timeoutMs);
        return transferResult(rc, transferred);
    }
    int interruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs) override {
        int transferred = 0;
        int rc = libusb_interrupt_transfer(handle_, endpoint, data.data(), static_cast<int>(data.size()),
                                           &transferred, timeoutMs);
        return transferResult(rc, transferred);
    }

    int setupAsyncRead(std::uint8_t endpoint, std::size_t size) override {
        // A transfer still in flight is never filled again.
        if (pending_) return kUsbIoError;
        if (!async_) async_ = std::make_unique<AsyncRead>();
        if (async_->transfer == nullptr) async_->transfer = libusb_alloc_transfer(0);
        if (async_->transfer == nullptr) return kUsbIoError;
        // The buffer is sized anew on every setup, and the transfer is filled again just below to
        // point at that storage.
        async_->buffer.assign(size, 0);
        // The completion gets the AsyncRead, not the device, as its user data; timeout 0 lets the
        // transfer wait without limit, so waiting is bounded by reapAsyncRead and cancelAsyncRead
        // instead.
        libusb_fill_interrupt_transfer(async_->transfer, handle_, endpoint, async_->buffer.data(),
                                       static_cast<int>(size), &LibusbDevice::onTransfer, async_.get(), 0);
        return 0;
    }
    int submitAsyncRead() override {
        if (!async_ || async_->transfer == nullptr) return kUsbIoError;
        if (pending_) return 0;  // the outstanding read goes on
        // Cleared before submitting, so waitCompleted does not see the previous round's
        // completion.
        async_->completed = 0;
        int rc = libusb_submit_transfer(async_->transfer);
        if (rc == 0) pending_ = true;
        return mapError(rc);
    }
    int reapAsyncRead(std::span<std::uint8_t> data, unsigned timeoutMs) override {
        if (!pending_) return kUsbIoError;
        // On timeout pending_ stays true: the read remains submitted and a later reap can still
        // collect it.
        if (!waitCompleted(timeoutMs)) return kUsbTimeout;
        pending_ = false;
        libusb_transfer* transfer = async_->transfer;
        // Once completed, the transfer is the device's again even when it failed, which is why
        // pending_ is cleared before the status is looked at.
        if (transfer->status != LIBUSB_TRANSFER_COMPLETED)
            return transfer->status == LIBUSB_TRANSFER_TIMED_OUT ? kUsbTimeout : kUsbIoError;
        // Bytes beyond the caller's span are dropped; the count returned is what was copied.
        std::size_t n = std::min(static_cast<std::size_t>(transfer->actual_length), data.size());
        std::copy_n(async_->buffer.begin(), n, data.begin());
        return static_cast<int>(n);
    }
    // The transfer is the device's again only once libusb has called its
    // completion: until then it stays pending and is neither freed nor
    // submitted anew.
    void cancelAsyncRead() override {
        if (!pending_) return;
        libusb_cancel_transfer(async_->transfer);
        // Waits at most kCancelBoundMs for the cancelled transfer's completion; without one
        // pending_ stays true and the transfer is neither reused nor freed.
        if (waitCompleted(kCancelBoundMs)) pending_ = false;
    }

  private:
    static constexpr unsigned kCancelBoundMs = 2000;

    // The asynchronous read as libusb sees it: its completion writes here,
    // so it lives on its own and can outlive the device when a cancel never
    // completes.
    struct AsyncRead {
        libusb_transfer* transfer = nullptr;
        std::vector<std::uint8_t> buffer;
        int completed = 0;
    };

    // Runs inside libusb event handling, which may be the waitCompleted of any device sharing this
    // context; it only sets the flag waitCompleted watches.
    static void LIBUSB_CALL onTransfer(libusb_transfer* transfer) {
        static_cast<AsyncRead*>(transfer->user_data)->completed = 1;
    }

    // Pumps libusb events until the completion flag is set or the deadline passes, recomputing the
    // time left each round so events for other transfers do not stretch the wait: with 100 ms and
    // an unrelated event after 30 ms, the next call gets about 70 ms. An event-handling error ends
    // the wait with whatever the flag says.
    bool waitCompleted(unsigned timeoutMs) {
        int& completed = async_->completed;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!completed) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            timeval tv{static_cast<time_t>(left.count() / 1'000'000),
                       static_cast<suseconds_t>(left.count() % 1'000'000)};
            if (libusb_handle_events_timeout_completed(context_.get(), &tv, &completed) < 0)
                return completed != 0;
        }
        return true;
    }

    std::shared_ptr<libusb_context> context_;
    libusb_device_handle* handle_;
    std::uint8_t serialIndex_;
    // Interfaces claimed and not yet released, for the destructor.
    std::set<int> claimed_;
    // Created on the first setup and kept across rounds.
    std::unique_ptr<AsyncRead> async_;
    // True from a successful submit until reapAsyncRead or cancelAsyncRead has seen the
    // completion.
    bool pending_ = false;
};

}  // namespace

std::unique_ptr<LibusbBus> LibusbBus::create() {
    libusb_context* raw = nullptr;
    // A computer without USB (no usbfs, as in some containers) has no probes:
    // the bus is then empty rather than an error.
    std::shared_ptr<libusb_context> context;
    // libusb_exit runs only when the last owner of the context, bus or device, lets go; on failure
    // the context stays null.
    if (libusb_init(&raw) == 0) context.reset(raw, libusb_exit);
    return std::unique_ptr<LibusbBus>(new LibusbBus(std::move(context)));
}

UsbVersion LibusbBus::version() {
    // Needs no context, so it can be asked before any bus exists.
    const libusb_version* v = libusb_get_version();
    return UsbVersion{v->major, v->minor, v->micro, v->nano};
}

std::vector<UsbDeviceEntry> LibusbBus::rescan() {
    // A bus whose libusb init failed scans as empty.
    if (!context_) return {};
    libusb_device** raw = nullptr;
    ssize_t count = libusb_get_device_list(context_.get(), &raw);
    if (count < 0) return {};
    std::unique_ptr<libusb_device*, DeviceListDeleter> list(raw);
    std::set<std::uint8_t> busses;
    // Collects the distinct bus numbers first, ascending, so host controllers can be numbered by
    // rank.
    for (ssize_t i = 0; i < count; ++i) busses.insert(libusb_get_bus_number(list.get()[i]));
    std::vector<UsbDeviceEntry> entries;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list.get()[i];
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0) continue;
        std::array<std::uint8_t, 7> ports{};
        // The array holds seven port levels; a root hub reports 0 and a deeper path an error, and
        // both are skipped.
        int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
        if (depth <= 0) continue;  // root hubs
        const std::uint8_t bus = libusb_get_bus_number(device);
        UsbDeviceEntry entry;
        entry.vendorId = descriptor.idVendor;
        entry.productId = descriptor.idProduct;
        // Rank of this bus among those seen: with busses {1, 3, 4}, a device on bus 3 gets host
        // controller 2.
        entry.hostController = static_cast<std::uint8_t>(std::distance(busses.begin(), busses.find(bus)) + 1);
        entry.portPath.assign(ports.begin(), ports.begin() + depth);
        entry.key = sysfsName(bus, entry.portPath);
        entry.serial = readSysfs(entry.key, "serial");
        entry.description = readSysfs(entry.key, "product");
        // The device is opened for its strings only when sysfs offers neither.
        if (entry.serial.empty() && entry.description.empty()) readStrings(device, descriptor, entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Lists the devices again and matches on the bus-and-port name, so an entry finds its device only
// while it sits on the same port.
std::unique_ptr<UsbDevice> LibusbBus::open(const UsbDeviceEntry& entry) {
    if (!context_) return nullptr;
    libusb_device** raw = nullptr;
    ssize_t count = libusb_get_device_list(context_.get(), &raw);
    if (count < 0) return nullptr;
    std::unique_ptr<libusb_device*, DeviceListDeleter> list(raw);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list.get()[i];
        std::array<std::uint8_t, 7> ports{};
        int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
        if (depth <= 0) continue;
        if (sysfsName(libusb_get_bus_number(device), {ports.begin(), ports.begin() + depth}) != entry.key)
            continue;
        libusb_device_descriptor descriptor{};
        // A matching device whose descriptor or open fails gives null without searching further.
        if (libusb_get_device_descriptor(device, &descriptor) != 0) return nullptr;
        libusb_device_handle* handle = nullptr;
        if (libusb_open(device, &handle) != 0) return nullptr;
        return std::make_unique<LibusbDevice>(context_, handle, descriptor.iSerialNumber);
    }
    return nullptr;
}

}  // namespace quorix
