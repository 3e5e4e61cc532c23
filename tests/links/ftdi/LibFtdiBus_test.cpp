#include "platform/ftdi/LibFtdiBus.h"
#include "platform/ftdi/UsbEventThread.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorix {
namespace {

// Whatever is plugged into this machine (usually nothing), listing must work
// and every listed entry must answer.
TEST(LibFtdiBusTest, ListingWorksWithOrWithoutCables) {
    LibFtdiBus bus;
    std::uint32_t count = 99;
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string text;
        bus.listByIndex(i, FtListField::Description, text);
    }
    std::string text = "stale";
    EXPECT_EQ(bus.listByIndex(count, FtListField::SerialNumber, text), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(text, "");
    FtDeviceInfo info;
    EXPECT_EQ(bus.getDeviceInfoDetail(count, info), FT_DEVICE_NOT_FOUND);
    FtHandle handle = 7;
    EXPECT_EQ(bus.open(count, handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, 0u);
}

TEST(LibFtdiBusTest, OpenExRefusesUnknownModesAndFindsNoUnknownSerial) {
    LibFtdiBus bus;
    FtHandle handle = 7;
    EXPECT_EQ(bus.openEx("x", 0, handle), FT_INVALID_PARAMETER);
    EXPECT_EQ(bus.openEx("no such serial \x01", FT_OPEN_BY_SERIAL_NUMBER, handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(bus.openEx("no such description \x01", FT_OPEN_BY_DESCRIPTION, handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, 0u);
}

// Listing, opening and calls on handles run from several threads at once,
// as the device workers and the main thread do; the bus lock is taken only
// around its own tables. Run under ThreadSanitizer this finds a table touched
// outside the lock. (Whether opening a real cable holds up I/O on another
// needs two cables plugged in and is not tested here.)
TEST(LibFtdiBusTest, ListingOpeningAndCallsFromSeveralThreadsAtOnce) {
    LibFtdiBus bus;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&bus, t] {
            for (int i = 0; i < 20; ++i) {
                std::uint32_t count = 0;
                EXPECT_EQ(bus.listNumber(count), FT_OK);
                std::string text;
                bus.listByIndex(static_cast<std::uint32_t>(i % 3), FtListField::SerialNumber, text);
                FtDeviceInfo info;
                bus.getDeviceInfoDetail(0, info);
                FtHandle handle = 0;
                if (bus.openEx("no such serial \x01", FT_OPEN_BY_SERIAL_NUMBER, handle) == FT_OK)
                    bus.close(handle);
                if (bus.open(count + static_cast<std::uint32_t>(t), handle) == FT_OK) bus.close(handle);
                std::uint32_t rx = 0;
                EXPECT_EQ(bus.getQueueStatus(static_cast<FtHandle>(1000 + t), rx), FT_INVALID_HANDLE);
            }
        });
    for (auto& t : threads) t.join();
}

TEST(LibFtdiBusTest, EveryCallOnAHandleThatIsNotOpenFailsWithInvalidHandle) {
    LibFtdiBus bus;
    const FtHandle h = 12345;
    std::uint32_t u32 = 1;
    std::uint8_t u8 = 1;
    std::int32_t i32 = 1;
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(bus.close(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.resetDevice(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setRts(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.clrRts(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setDtr(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.clrDtr(h), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setBaudRate(h, 9600), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setFlowControl(h, FT_FLOW_NONE, 17, 19), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setChars(h, 0, false, 0, false), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setTimeouts(h, 1, 100), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.setLatencyTimer(h, 2), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.getLatencyTimer(h, u8), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.getModemStatus(h, u32), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.getBitMode(h, u8), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.getQueueStatus(h, u32), FT_INVALID_HANDLE);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(bus.write(h, buffer, u32), FT_INVALID_HANDLE);
    EXPECT_EQ(bus.read(h, buffer, u32), FT_INVALID_HANDLE);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(bus.getComPortNumber(h, i32), FT_INVALID_HANDLE);
    EXPECT_EQ(i32, -1);
}

TEST(LibFtdiBusTest, ReturnCodesMapToStatuses) {
    const struct {
        LibFtdiCall call;
        int rc;
        FtStatus status;
    } cases[] = {
        {LibFtdiCall::Open, 0, FT_OK},
        {LibFtdiCall::Open, -3, FT_DEVICE_NOT_FOUND},
        {LibFtdiCall::Open, -4, FT_DEVICE_NOT_OPENED},
        {LibFtdiCall::Open, -5, FT_DEVICE_NOT_OPENED},
        {LibFtdiCall::Open, -11, FT_DEVICE_NOT_OPENED},
        {LibFtdiCall::Transfer, 17, FT_OK},
        {LibFtdiCall::Transfer, LIBUSB_ERROR_TIMEOUT, FT_OK},
        {LibFtdiCall::Transfer, LIBUSB_ERROR_NO_DEVICE, FT_IO_ERROR},
        {LibFtdiCall::Transfer, LIBUSB_ERROR_PIPE, FT_IO_ERROR},
        {LibFtdiCall::Transfer, -666, FT_IO_ERROR},
        {LibFtdiCall::Transfer, LIBUSB_ERROR_NO_MEM, FT_INSUFFICIENT_RESOURCES},
        {LibFtdiCall::Control, 0, FT_OK},
        {LibFtdiCall::Control, -1, FT_IO_ERROR},
        {LibFtdiCall::Control, -2, FT_IO_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(libFtdiStatus(c.call, c.rc), c.status) << static_cast<int>(c.call) << " " << c.rc;
}

// The event thread runs while a cable has transfers and is gone with the
// last; a stop interrupts its sleep in libusb.
TEST(UsbEventThreadTest, RunsWhileItHasUsers) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) GTEST_SKIP() << "libusb cannot start here (no USB on this machine)";
    {
        UsbEventThread thread(context);
        EXPECT_FALSE(thread.running());
        thread.addUser();
        thread.addUser();
        EXPECT_TRUE(thread.running());
        thread.removeUser();
        EXPECT_TRUE(thread.running());
        thread.removeUser();
        EXPECT_FALSE(thread.running());
        thread.removeUser();  // one too many does no harm
        thread.addUser();
        EXPECT_TRUE(thread.running());
    }  // the destructor stops it with a user left
    libusb_exit(context);
}

// With a real cable: the bus wakes on its own. The chip sends its status
// bytes within its latency timer, so the modem status comes without a poll;
// once close() has returned the wake-up's target may go.
TEST(LibFtdiBusTest, ARealCableReportsItsStatusAndStopsWakingAtClose) {
    LibFtdiBus bus;
    EXPECT_TRUE(bus.wakesOnInput());
    std::uint32_t count = 0;
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    FtHandle handle = 0;
    for (std::uint32_t i = 0; i < count && handle == 0; ++i)
        if (bus.open(i, handle) != FT_OK) handle = 0;
    if (handle == 0) GTEST_SKIP() << "no FTDI device on the USB bus (or none this user may open)";
    auto wakes = std::make_unique<std::atomic<int>>(0);
    ASSERT_EQ(bus.setInputWake(handle, [target = wakes.get()] { target->fetch_add(1); }), FT_OK);
    ASSERT_EQ(bus.setLatencyTimer(handle, 2), FT_OK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (wakes->load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(wakes->load(), 0) << "the first status packet wakes";
    std::uint32_t status = 0;
    EXPECT_EQ(bus.getModemStatus(handle, status), FT_OK);
    std::uint32_t rx = 0;
    EXPECT_EQ(bus.getQueueStatus(handle, rx), FT_OK);
    EXPECT_EQ(bus.close(handle), FT_OK);
    wakes.reset();  // under ASan a wake-up after close is a use after free
    std::uint8_t buffer[1] = {};
    EXPECT_EQ(bus.read(handle, buffer, rx), FT_INVALID_HANDLE);
}

TEST(FtStatusTest, NamesForLogLines) {
    EXPECT_EQ(ftStatusName(FT_OK), "FT_OK");
    EXPECT_EQ(ftStatusName(FT_IO_ERROR), "FT_IO_ERROR");
    EXPECT_EQ(ftStatusName(42), "FT_STATUS_42");
}

}  // namespace
}  // namespace quorix
