/*
 * Checks tFT_Device, the object for one FTDI cable, against a simulated bus. The tests cover
 * serial number and description reads at construction, opening by serial number or by index, line
 * settings, writes and reads, and modem and pin status. They also check how each failed call sets
 * FT_IO_Status and FT_ERROR_TEXT, whose text comes from FTErrorText. Devices are made the way the
 * list build makes them, after listing the bus, with a pause callback that records durations
 * instead of sleeping. Failures are injected per cable with failNext, a scripted peer answers
 * requests, and one test turns on the shared diagnostic log to read its lines.
 */
#include "links/ftdi/FtDevice.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "sim/ftdi/SimFtBus.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// FTErrorText joins the call name and a fixed phrase for statuses 1 to 7; 0 and statuses outside
// that range, such as 8, 18 or -1, give an empty string.
TEST(FTErrorTextTest, EachStatusHasItsSuffix) {
    const struct {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "FT_Open - Invalid Handle..."},
        {2, "FT_Open - Device not Found...."},
        {3, "FT_Open - Device not Opened..."},
        {4, "FT_Open - General IO Error..."},
        {5, "FT_Open - Insufficient Resources..."},
        {6, "FT_Open - Invalid Parameter ..."},
        {7, "FT_Open - Invalid COM-Port-Number ..."},
        {8, ""},
        {18, ""},
        {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FTErrorText("FT_Open", c.status), c.text) << c.status;
}

class FtDeviceTest : public ::testing::Test {
  protected:
    // Lists the bus and makes the object for `index`, as the list build does.
    std::unique_ptr<tFT_Device> make(std::int32_t index) {
        std::uint32_t count = 0;
        // The device reads its serial number and description by index from this listing.
        EXPECT_EQ(bus.listNumber(count), FT_OK);
        // The pause callback records each requested wait, so byte-wise writes cost no real time
        // and can be checked in pauses.
        return std::make_unique<tFT_Device>(bus, index, 100, 100,
                                            [this](std::chrono::milliseconds ms) { pauses.push_back(ms); });
    }

    FakeClock clock;
    SimFtBus bus{clock};
    std::vector<std::chrono::milliseconds> pauses;
};

TEST_F(FtDeviceTest, CreationReadsSerialNumberAndDescription) {
    bus.plug("FT123456", "KZ-I");
    auto dev = make(0);
    EXPECT_EQ(dev->LstFTDeviceIndex, 0);
    EXPECT_EQ(dev->PV_Device, 0u);
    EXPECT_EQ(dev->FT_DeviceSerialNo, "FT123456");
    EXPECT_EQ(dev->FT_DeviceDescription, "KZ-I");
    EXPECT_EQ(dev->FT_IO_Status, FT_OK);
    EXPECT_FALSE(dev->FT_IsOpen);
    // 17 and 19 are the ASCII XON and XOFF control characters.
    EXPECT_EQ(dev->FT_XON_Value, 17);
    EXPECT_EQ(dev->FT_XOFF_Value, 19);
}

TEST_F(FtDeviceTest, CreationEndsWithTheStatusOfTheDescriptionRead) {
    auto cable = bus.plug("FT123456", "KZ-I");
    cable->failNext(SimFtCall::ListSerialNumber, FT_IO_ERROR);
    // The serial read fails, but the description read after it succeeds and sets FT_IO_Status back
    // to FT_OK, while FT_ERROR_TEXT keeps the serial read's message.
    auto dev = make(0);
    EXPECT_EQ(dev->FT_DeviceSerialNo, "");
    EXPECT_EQ(dev->FT_DeviceDescription, "KZ-I");
    EXPECT_EQ(dev->FT_IO_Status, FT_OK);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "GetFTDeviceSerialNo - General IO Error...");

    cable->failNext(SimFtCall::ListDescription, FT_DEVICE_NOT_FOUND);
    // The one-shot serial failure is used up, so only the description fails here, and its status
    // is the one left.
    auto second = make(0);
    EXPECT_EQ(second->FT_DeviceSerialNo, "FT123456");
    EXPECT_EQ(second->FT_DeviceDescription, "");
    EXPECT_EQ(second->FT_IO_Status, FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(second->FT_ERROR_TEXT, "GetFTDeviceDescription - Device not Found....");
}

TEST_F(FtDeviceTest, RequestAndAnswerRoundTripWithAScriptedGauge) {
    auto cable = bus.plug("FT123456", "KZ-I");
    auto gauge = std::make_shared<SimFtScriptedPeer>();
    // The answer is 10 bytes with a 0 byte before the carriage return; the explicit length keeps
    // the string from ending at that 0.
    gauge->on("?\r", std::string("+0012.50\0\r", 10));
    cable->setPeer(gauge);
    auto dev = make(0);

    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    EXPECT_TRUE(dev->FT_IsOpen);
    EXPECT_EQ(dev->Set_USB_Device_BaudRate(4800), FT_OK);
    EXPECT_EQ(dev->Set_USB_Device_DataCharacteristics(FT_BITS_7, FT_STOP_BITS_2, FT_PARITY_EVEN), FT_OK);
    EXPECT_EQ(dev->Set_USB_Device_TimeOuts(1, 100), FT_OK);
    EXPECT_EQ(dev->Set_USB_Device_DTR(), FT_OK);
    EXPECT_EQ(dev->Clr_USB_Device_RTS(), FT_OK);
    EXPECT_EQ(dev->FT_Current_Baud, 4800u);
    EXPECT_EQ(dev->FT_Current_DataBits, FT_BITS_7);
    EXPECT_EQ(cable->baudRate(), 4800u);
    EXPECT_EQ(cable->parity(), FT_PARITY_EVEN);
    EXPECT_TRUE(cable->dtr());

    // Returns the number of bytes written, 2 here.
    EXPECT_EQ(dev->Write_USB_Device_String("?\r"), 2);
    EXPECT_EQ(dev->Get_USB_Device_QueueStatus(), FT_OK);
    EXPECT_EQ(dev->FT_Q_Bytes, 10u);
    std::string answer;
    // The scripted answer is already queued, so the read gets all 10 bytes.
    EXPECT_EQ(dev->Read_USB_Device_String(dev->InBuffSize - 1, answer), 10);
    EXPECT_EQ(answer, "+0012.50 \r") << "a 0 byte reads as a blank";
    EXPECT_EQ(dev->FT_IO_Status, FT_OK);

    EXPECT_EQ(dev->Close_USB_Device(), FT_OK);
    EXPECT_FALSE(dev->FT_IsOpen);
    EXPECT_FALSE(cable->isOpen());
}

TEST_F(FtDeviceTest, ReadStringTurnsZeroBytesIntoBlanksAndBufferReadKeepsThem) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    // The explicit length 3 keeps the embedded 0 byte in the received data.
    cable->receive(std::string("1\0002", 3));
    std::string text = "old";
    // The read replaces the old contents of text instead of appending to them.
    EXPECT_EQ(dev->Read_USB_Device_String(3, text), 3);
    EXPECT_EQ(text, "1 2");

    cable->receive(std::string("\0A", 2));
    std::vector<std::uint8_t> bytes{9, 9, 9};
    // The buffer read overwrites the vector with exactly the bytes read, shrinking it from 3 to 2,
    // and keeps the 0 byte.
    EXPECT_EQ(dev->Read_USB_Device_Buffer(2, bytes), 2);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 'A'}));
}

// Whatever bytes a gauge sends, the string read keeps every one of them in
// place and only a 0 byte changes.
TEST_F(FtDeviceTest, ReadStringKeepsRandomBytesExceptZero) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    // Fixed seeds make the 200 rounds repeat exactly; lengths run from 0 to 119 bytes.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        std::string sent(random() % 120, '\0');
        for (char& c : sent) c = static_cast<char>(random() % 256);
        cable->receive(sent);
        std::string text;
        const std::int32_t n = dev->Read_USB_Device_String(dev->InBuffSize - 1, text);
        // A read of InBuffSize - 1 takes at most 99 bytes, e.g. 119 sent gives 99 read.
        const std::size_t expected = std::min<std::size_t>(sent.size(), 99);
        ASSERT_EQ(n, static_cast<std::int32_t>(expected)) << seed;
        ASSERT_EQ(text.size(), expected) << seed;
        for (std::size_t i = 0; i < expected; ++i)
            ASSERT_EQ(text[i], sent[i] == '\0' ? ' ' : sent[i]) << seed;
        // Purging drops the bytes beyond 99 so they cannot show up in the next round.
        ASSERT_EQ(dev->Purge_USB_Device_In(), FT_OK);
    }
}

TEST_F(FtDeviceTest, CountsBeyondTheBuffersAreRefused) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    const std::uint8_t two[2] = {'a', 'b'};
    // Asking to write 3 bytes from a 2-byte buffer writes nothing and fails with
    // FT_INVALID_PARAMETER.
    EXPECT_EQ(dev->Write_USB_Device_Buffer(3, two), 0);
    EXPECT_EQ(dev->FT_IO_Status, FT_INVALID_PARAMETER);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Write - Invalid Parameter ...");
    // A 40000-byte string is refused as well, and nothing reaches the cable.
    EXPECT_EQ(dev->Write_USB_Device_String(std::string(40000, 'x')), 0);
    EXPECT_EQ(cable->written(), "");

    std::string text;
    EXPECT_EQ(dev->Read_USB_Device_String(40000, text), 0);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Read - Invalid Parameter ...");
    // A negative count is refused the same way.
    EXPECT_EQ(dev->Read_USB_Device_String(-1, text), 0);
    EXPECT_EQ(dev->FT_IO_Status, FT_INVALID_PARAMETER);
}

TEST_F(FtDeviceTest, BytewiseWritePausesAfterEveryByte) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);

    // An empty string writes nothing, never pauses and returns 0.
    EXPECT_EQ(dev->Write_USB_Device_String_Bytewise(""), 0);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(cable->written(), "");

    // A successful byte-wise write returns 1, not the byte count, and pauses 10 ms after each of
    // the 4 bytes.
    EXPECT_EQ(dev->Write_USB_Device_String_Bytewise("SET\r"), 1);
    EXPECT_EQ(cable->written(), "SET\r");
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(4, 10ms));
}

// Both writes leave a diagnostic line, an empty byte-wise write too.
TEST_F(FtDeviceTest, WritesLeaveADiagnosticLine) {
    bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    DiagLog& diag = FrmDiag();
    diag.Diagnose = true;
    diag.takeWindowLines();
    dev->Write_USB_Device_String("VER?");
    dev->Write_USB_Device_String_Bytewise("");
    const auto lines = diag.takeWindowLines();
    diag.Diagnose = false;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" FTDI-OUT \"VER?\"")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" FTDI-OUT \"\"")) << lines[1];
}

TEST_F(FtDeviceTest, BytewiseWriteFailsAndStopsWhenOneByteFails) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    // The first write goes through and the second fails, so only 'A' reaches the cable and the
    // remaining bytes are not tried.
    cable->failNext(SimFtCall::Write, FT_IO_ERROR, 1, 1);
    EXPECT_EQ(dev->Write_USB_Device_String_Bytewise("ABC\r"), 0);
    EXPECT_EQ(cable->written(), "A");
    EXPECT_EQ(dev->FT_IO_Status, FT_IO_ERROR);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Write - General IO Error...");
}

TEST_F(FtDeviceTest, ModemStatusAndPins) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    cable->setModemStatus(FT_MODEM_CTS | FT_MODEM_DCD);
    cable->setPins(0x05);
    std::uint32_t status = 0;
    EXPECT_EQ(dev->Get_USB_Device_ModemStatus(status), FT_OK);
    // CTS and DCD together read back as 0x90, and the same value is kept in FT_Modem_Status.
    EXPECT_EQ(status, 0x90u);
    EXPECT_EQ(dev->FT_Modem_Status, 0x90u);
    std::uint8_t pins = 0;
    EXPECT_EQ(dev->GetBitMode(pins), FT_OK);
    EXPECT_EQ(pins, 0x05);

    // A failed GetBitMode returns its status and sets its own error text.
    cable->failNext(SimFtCall::BitMode, FT_IO_ERROR);
    EXPECT_EQ(dev->GetBitMode(pins), FT_IO_ERROR);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_GetBitMode - General IO Error...");
}

TEST_F(FtDeviceTest, ComPortNumber) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    std::int32_t number = 0;
    cable->setComPortNumber(5);
    EXPECT_EQ(dev->GetComPortNumber(number), FT_OK);
    EXPECT_EQ(number, 5);

    // No virtual COM port: the call succeeds, the result says 7, no text.
    cable->setComPortNumber(-1);
    // Cleared first, so the check below shows that this outcome sets no text.
    dev->FT_ERROR_TEXT.clear();
    EXPECT_EQ(dev->GetComPortNumber(number), tFT_Device::kNoComPortStatus);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(dev->FT_IO_Status, FT_OK);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "");

    cable->failNext(SimFtCall::ComPortNumber, FT_IO_ERROR);
    EXPECT_EQ(dev->GetComPortNumber(number), FT_IO_ERROR);
    EXPECT_EQ(dev->FT_IO_Status, FT_IO_ERROR);
    // A failed port query sets FT_IO_Status but leaves FT_ERROR_TEXT empty.
    EXPECT_EQ(dev->FT_ERROR_TEXT, "");
}

TEST_F(FtDeviceTest, OpenFailsUntilTheInjectedFailuresAreUsedUp) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    // Open fails twice and then succeeds; each failure leaves FT_IsOpen false.
    cable->failNext(SimFtCall::Open, FT_DEVICE_NOT_FOUND, 2);
    EXPECT_EQ(dev->Open_USB_Device(), FT_DEVICE_NOT_FOUND);
    EXPECT_FALSE(dev->FT_IsOpen);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Open - Device not Found....");
    EXPECT_EQ(dev->Open_USB_Device(), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(dev->Open_USB_Device(), FT_OK);
    EXPECT_TRUE(dev->FT_IsOpen);
}

// The hardware watch counts again and again; a cable that came or went since
// the list was built shifts the indices, but each object still opens its own
// cable.
TEST_F(FtDeviceTest, OpenFindsItsOwnCableAfterTheListShifted) {
    auto first = bus.plug("FTA", "KZ-I");
    auto second = bus.plug("FTB", "KZ-I");
    auto dev = make(1);
    ASSERT_EQ(dev->FT_DeviceSerialNo, "FTB");
    bus.unplug(first);
    auto third = bus.plug("FTC", "KZ-I");
    std::uint32_t count = 0;
    ASSERT_EQ(bus.listNumber(count), FT_OK);  // now [FTB, FTC]

    // Index 1 now names FTC, yet the object opens FTB, so opening goes by the serial number read
    // at construction.
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    EXPECT_TRUE(second->isOpen());
    EXPECT_FALSE(third->isOpen());
}

TEST_F(FtDeviceTest, ACableWithoutSerialNumberOpensByIndex) {
    auto cable = bus.plug("", "KZ-I");
    auto dev = make(0);
    // With an empty serial number the object opens its cable by index instead.
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    EXPECT_TRUE(cable->isOpen());
}

TEST_F(FtDeviceTest, UnplugDuringAReadFailsTheReadAndTheQueueStatus) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    // With a 60 s read timeout, only the unplug can end the read early.
    ASSERT_EQ(dev->Set_USB_Device_TimeOuts(60'000, 100), FT_OK);
    cable->receive("12");
    std::string text;
    std::int32_t n = -1;
    // Asks for 99 bytes while only 2 are queued, so the read waits until the unplug ends it.
    std::thread reader([&] { n = dev->Read_USB_Device_String(99, text); });
    bus.unplug(cable);
    reader.join();
    // The 2 bytes received before the unplug are not handed out: the read returns 0 and an empty
    // text.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(dev->FT_IO_Status, FT_IO_ERROR);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Read - General IO Error...");
    EXPECT_EQ(dev->Get_USB_Device_QueueStatus(), FT_IO_ERROR);
    // A failed queue query leaves FT_Q_Bytes at 0.
    EXPECT_EQ(dev->FT_Q_Bytes, 0u);
}

TEST_F(FtDeviceTest, QueueStatusFailureIsReported) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    cable->receive("abc");
    cable->failNext(SimFtCall::QueueStatus, FT_IO_ERROR);
    EXPECT_EQ(dev->Get_USB_Device_QueueStatus(), FT_IO_ERROR);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_GetQueueStatus - General IO Error...");
    // The failure is one-shot; the next query succeeds and counts the 3 bytes received.
    EXPECT_EQ(dev->Get_USB_Device_QueueStatus(), FT_OK);
    EXPECT_EQ(dev->FT_Q_Bytes, 3u);
}

TEST_F(FtDeviceTest, CloseClearsTheOpenFlagWhateverItsOutcomeAndTheDestructorCloses) {
    auto cable = bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    cable->failNext(SimFtCall::Close, FT_IO_ERROR);
    // Close clears FT_IsOpen even when the close call fails.
    EXPECT_EQ(dev->Close_USB_Device(), FT_IO_ERROR);
    EXPECT_FALSE(dev->FT_IsOpen);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Close - General IO Error...");

    ASSERT_EQ(dev->Open_USB_Device(), FT_OK);
    ASSERT_TRUE(cable->isOpen());
    // Destroying the object closes the cable that is still open.
    dev.reset();
    EXPECT_FALSE(cable->isOpen());
}

TEST_F(FtDeviceTest, CallsOnAClosedDeviceFailWithInvalidHandle) {
    bus.plug("FT1", "KZ-I");
    auto dev = make(0);
    // Each call on a device that was never opened fails with FT_INVALID_HANDLE and puts its call's
    // name in the error text; a write returns 0 bytes.
    EXPECT_EQ(dev->Set_USB_Device_RTS(), FT_INVALID_HANDLE);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_SetRTS - Invalid Handle...");
    EXPECT_EQ(dev->Purge_USB_Device_In(), FT_INVALID_HANDLE);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Purge RX - Invalid Handle...");
    EXPECT_EQ(dev->Write_USB_Device_String("x"), 0);
    EXPECT_EQ(dev->FT_ERROR_TEXT, "FT_Write - Invalid Handle...");
}

}  // namespace
}  // namespace quorix
