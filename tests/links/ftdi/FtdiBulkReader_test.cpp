// The bulk-in transfers kept on an open FTDI cable, with the USB stack
// played by the test: it keeps what is submitted and completes a transfer on
// a thread of its own when the test says, as libusb's event thread does -
// also long after the reader gave up waiting for it.
#include "platform/ftdi/FtdiBulkReader.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ftdi/FtdiInput.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Stands in for the USB stack (the hardware side of libusb). A cancel is
// noted but brings nothing back: the transfer comes back only when the test
// completes it, as with a host controller that does not answer.
class HeldUsb final : public FtdiBulkReader::Usb {
  public:
    int submit(libusb_transfer* transfer) override {
        std::lock_guard lock(mutex_);
        inFlight_.push_back(transfer);
        return 0;
    }
    int cancel(libusb_transfer* /*transfer*/) override {
        ++cancels;
        return 0;
    }

    std::size_t inFlight() const {
        std::lock_guard lock(mutex_);
        return inFlight_.size();
    }

    // Completes the oldest transfer in flight with `bytes` and `status`,
    // calling back on a thread of its own; returns once the callback has run.
    void complete(libusb_transfer_status status, const std::vector<std::uint8_t>& bytes) {
        libusb_transfer* transfer = nullptr;
        {
            std::lock_guard lock(mutex_);
            ASSERT_FALSE(inFlight_.empty());
            transfer = inFlight_.front();
            inFlight_.pop_front();
        }
        ASSERT_LE(bytes.size(), static_cast<std::size_t>(transfer->length));
        std::copy(bytes.begin(), bytes.end(), transfer->buffer);
        transfer->actual_length = static_cast<int>(bytes.size());
        transfer->status = status;
        std::thread events([transfer] { transfer->callback(transfer); });
        events.join();
    }

    std::atomic<int> cancels{0};

  private:
    mutable std::mutex mutex_;
    std::deque<libusb_transfer*> inFlight_;
};

constexpr std::size_t kPacket = 64;
// One packet of the chip: two status bytes, then data.
const std::vector<std::uint8_t> kAb{0x01, 0x60, 'A', 'B'};
const std::vector<std::uint8_t> kCd{0x01, 0x60, 'C', 'D'};

TEST(FtdiBulkReaderTest, CompletedTransfersFeedTheInputAndGoOutAgain) {
    HeldUsb usb;
    auto input = std::make_shared<FtdiInput>();
    FtdiBulkReader reader(nullptr, 0x81, kPacket, input, usb);
    ASSERT_EQ(reader.start(), 0);
    EXPECT_EQ(usb.inFlight(), 2u);
    usb.complete(LIBUSB_TRANSFER_COMPLETED, kAb);
    EXPECT_EQ(input->size(), 2u);
    EXPECT_EQ(usb.inFlight(), 2u) << "the transfer was not submitted again";
    // A transfer that fails (the cable pulled out) ends the input.
    usb.complete(LIBUSB_TRANSFER_NO_DEVICE, {});
    EXPECT_TRUE(input->failed());
    usb.complete(LIBUSB_TRANSFER_CANCELLED, {});
    EXPECT_TRUE(reader.stop(0ms));
}

// A cancelled transfer that does not come back within the stop's bound: the
// owner keeps the reader for good and frees its own things (the cable's
// handle object with its input). When the transfer does come back later,
// with data, nothing is fed, and what the reader writes into is still there
// (ASan tells a write into freed memory).
TEST(FtdiBulkReaderTest, ATransferBackAfterTheStopGaveUpFeedsNothingAndFindsItsInputAlive) {
    HeldUsb usb;
    auto input = std::make_shared<FtdiInput>();
    std::atomic<int> wakes{0};
    input->setWake([&wakes] { ++wakes; });
    auto reader = std::make_unique<FtdiBulkReader>(nullptr, 0x81, kPacket, input, usb);
    ASSERT_EQ(reader->start(), 0);
    usb.complete(LIBUSB_TRANSFER_COMPLETED, kAb);
    ASSERT_EQ(input->size(), 2u);
    ASSERT_EQ(wakes.load(), 1);

    EXPECT_FALSE(reader->stop(20ms)) << "the stop did not give up on the transfers held";
    EXPECT_EQ(usb.cancels.load(), 2);
    const std::weak_ptr<FtdiInput> watched = input;
    input.reset();  // the owner's part of the input goes with the cable's handle
    ASSERT_FALSE(watched.expired()) << "the reader kept for good does not keep what it writes into";

    usb.complete(LIBUSB_TRANSFER_COMPLETED, kCd);
    const auto alive = watched.lock();
    ASSERT_NE(alive, nullptr);
    EXPECT_EQ(alive->size(), 2u) << "bytes of a stopped reader reached its input";
    EXPECT_EQ(wakes.load(), 1) << "a stopped reader woke the cable's user";
    EXPECT_FALSE(alive->failed());
    EXPECT_EQ(usb.inFlight(), 1u) << "a transfer of a stopped reader went out again";

    // The last one back too: now the reader may go.
    usb.complete(LIBUSB_TRANSFER_CANCELLED, {});
    EXPECT_TRUE(reader->stop(0ms));
    reader.reset();
}

}  // namespace
}  // namespace quorix
