#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ftdi/FtdiInput.h"

struct libusb_device_handle;
struct libusb_transfer;

namespace quorix {

// Keeps bulk-in transfers submitted on one open FTDI cable, so the chip's
// packets come in as they are sent instead of being fetched by polling: each
// completion goes to the cable's FtdiInput (which wakes its user) and the
// transfer is submitted again. The callbacks run on the bus's USB event
// thread. A failing transfer (the cable pulled out, a stall) fails the input
// and is not submitted again.
//
// The reader shares ownership of the input it feeds: a reader whose
// transfer did not come back at stop is kept for good by its owner, and
// libusb may still complete that transfer after the owner has gone.
class FtdiBulkReader {
  public:
    // How long stop() waits for the cancelled transfers to come back.
    static constexpr auto kStopBound = std::chrono::seconds(2);

    // Hands the transfers to the USB stack: libusb's own calls, unless a
    // test stands in for the stack (and completes transfers when it likes,
    // through the callback filled into each).
    class Usb {
      public:
        virtual ~Usb() = default;
        virtual int submit(libusb_transfer* transfer) = 0;
        virtual int cancel(libusb_transfer* transfer) = 0;
    };
    static Usb& libusb();

    FtdiBulkReader(libusb_device_handle* usb, unsigned char endpoint, std::size_t packetSize,
                   std::shared_ptr<FtdiInput> input, Usb& stack = libusb());
    // Stops when still running.
    ~FtdiBulkReader();
    FtdiBulkReader(const FtdiBulkReader&) = delete;
    FtdiBulkReader& operator=(const FtdiBulkReader&) = delete;

    // Submits the transfers; a libusb error code when not one could be.
    int start();
    // Cancels the transfers and waits until each has come back, so no
    // callback runs once this returns and the device may be closed. Returns
    // false when one did not come back within kStopBound: the owner must then
    // keep this reader and the device handle for good rather than free what
    // libusb may still write to. Nothing is fed to the input once a stop has
    // begun, whether or not the transfers come back.
    bool stop(std::chrono::milliseconds bound = kStopBound);

  private:
    static constexpr std::size_t kTransfers = 2;
    // A multiple of every packet size the chips use (64, 512).
    static constexpr std::size_t kTransferBytes = 4096;

    struct Slot {
        FtdiBulkReader* owner = nullptr;
        libusb_transfer* transfer = nullptr;
        std::vector<unsigned char> buffer;
        bool inFlight = false;
    };

    static void completed(libusb_transfer* transfer);
    void onCompleted(Slot& slot);

    libusb_device_handle* usb_;
    unsigned char endpoint_;
    std::size_t packetSize_;
    const std::shared_ptr<FtdiInput> input_;
    Usb& stack_;
    std::mutex mutex_;
    std::condition_variable returned_;
    bool stopping_ = false;
    std::array<Slot, kTransfers> slots_;
};

}  // namespace quorix
