#include "platform/ftdi/FtdiBulkReader.h"

#include <libusb.h>

#include <algorithm>
#include <span>
#include <utility>

namespace quorix {

namespace {

class LibusbCalls final : public FtdiBulkReader::Usb {
  public:
    int submit(libusb_transfer* transfer) override { return libusb_submit_transfer(transfer); }
    int cancel(libusb_transfer* transfer) override { return libusb_cancel_transfer(transfer); }
};

}  // namespace

FtdiBulkReader::Usb& FtdiBulkReader::libusb() {
    static LibusbCalls calls;
    return calls;
}

FtdiBulkReader::FtdiBulkReader(libusb_device_handle* usb, unsigned char endpoint, std::size_t packetSize,
                               std::shared_ptr<FtdiInput> input, Usb& stack)
    : usb_(usb), endpoint_(endpoint), packetSize_(packetSize), input_(std::move(input)), stack_(stack) {
    for (Slot& slot : slots_) {
        slot.owner = this;
        slot.buffer.resize(kTransferBytes);
    }
}

FtdiBulkReader::~FtdiBulkReader() {
    // A transfer that never came back is not freed under libusb's feet (its
    // owner keeps the whole reader then, see stop()).
    if (!stop()) return;
    for (Slot& slot : slots_) libusb_free_transfer(slot.transfer);
}

int FtdiBulkReader::start() {
    std::lock_guard lock(mutex_);
    int result = LIBUSB_ERROR_NO_MEM;
    for (Slot& slot : slots_) {
        if (!slot.transfer) slot.transfer = libusb_alloc_transfer(0);
        if (!slot.transfer) continue;
        // No timeout: an idle chip answers every latency-timer period anyway,
        // and a cable pulled out ends the transfer with its own status.
        libusb_fill_bulk_transfer(slot.transfer, usb_, endpoint_, slot.buffer.data(),
                                  static_cast<int>(slot.buffer.size()), &FtdiBulkReader::completed, &slot, 0);
        const int rc = stack_.submit(slot.transfer);
        if (rc == 0) {
            slot.inFlight = true;
            result = 0;
        } else if (result != 0) {
            result = rc;
        }
    }
    return result;
}

bool FtdiBulkReader::stop(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    for (Slot& slot : slots_)
        if (slot.inFlight) stack_.cancel(slot.transfer);
    const bool back = returned_.wait_for(lock, bound, [this] {
        return std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.inFlight; });
    });
    return back;
}

void FtdiBulkReader::completed(libusb_transfer* transfer) {
    Slot& slot = *static_cast<Slot*>(transfer->user_data);
    slot.owner->onCompleted(slot);
}

void FtdiBulkReader::onCompleted(Slot& slot) {
    libusb_transfer* transfer = slot.transfer;
    const bool ok = transfer->status == LIBUSB_TRANSFER_COMPLETED;
    // Under the lock, so that once stop() has begun nothing more is fed: a
    // transfer that completed with data just as it was cancelled, or one
    // that comes back after stop() gave up on it, belongs to a closed cable.
    std::lock_guard lock(mutex_);
    if (ok && !stopping_)
        input_->feed(std::span<const std::uint8_t>(transfer->buffer,
                                                   static_cast<std::size_t>(transfer->actual_length)),
                     packetSize_);
    bool again = ok && !stopping_;
    if (again && stack_.submit(transfer) != 0) again = false;
    if (!again) {
        slot.inFlight = false;
        returned_.notify_all();
        // Cancelled by stop(): the cable is fine. Anything else (the cable
        // pulled out, a stall, a failed resubmission) ends its input.
        if (!stopping_) input_->fail();
    }
}

}  // namespace quorix
