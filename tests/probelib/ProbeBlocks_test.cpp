/*
 * Tests the probe library's block transfers at two levels against a simulated USB bus and probe.
 * ProbeLinkTest drives ProbeLink directly through a RecordingDevice that keeps each outgoing
 * frame, so the bytes of write headers and chunks can be checked and faults injected into the
 * SimProbe can be matched to error codes. ProbeBlocksTest goes through the library's handle-based
 * interface to store and read the configuration text, the correction text and the firmware image,
 * checking size limits, validation, stored-block checks and handle rules. The last test runs a
 * writer thread against a reading and polling thread, then checks the probe's command log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "probelib/Crc32.h"
#include "probelib/ProbeBlocks.h"
#include "probelib/ProbeFlash.h"
#include "probelib/ProbeLink.h"
#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

// Reads a little-endian 32-bit value from b[at..at+3]; the top byte is cast first so a byte of
// 0x80 or more is shifted as unsigned rather than into an int's sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Keeps every frame the library sends, on the way to the simulated probe.
class RecordingDevice final : public UsbDevice {
  public:
    explicit RecordingDevice(std::unique_ptr<UsbDevice> inner) : inner_(std::move(inner)) {}
    // Every bulkWrite payload, in the order sent; reads pass through unrecorded.
    std::vector<std::vector<std::uint8_t>> frames;

    int claimInterface(int n) override { return inner_->claimInterface(n); }
    int releaseInterface(int n) override { return inner_->releaseInterface(n); }
    int setConfiguration(int c) override { return inner_->setConfiguration(c); }
    std::optional<std::string> serialNumber() override { return inner_->serialNumber(); }
    // The frame is copied before forwarding, so it is kept even when the simulated transfer fails.
    int bulkWrite(std::uint8_t ep, std::span<const std::uint8_t> d, unsigned t) override {
        frames.emplace_back(d.begin(), d.end());
        return inner_->bulkWrite(ep, d, t);
    }
    int bulkRead(std::uint8_t ep, std::span<std::uint8_t> d, unsigned t) override {
        return inner_->bulkRead(ep, d, t);
    }
    int interruptRead(std::uint8_t ep, std::span<std::uint8_t> d, unsigned t) override {
        return inner_->interruptRead(ep, d, t);
    }
    int setupAsyncRead(std::uint8_t ep, std::size_t s) override { return inner_->setupAsyncRead(ep, s); }
    int submitAsyncRead() override { return inner_->submitAsyncRead(); }
    int reapAsyncRead(std::span<std::uint8_t> d, unsigned t) override { return inner_->reapAsyncRead(d, t); }
    void cancelAsyncRead() override { inner_->cancelAsyncRead(); }

  private:
    std::unique_ptr<UsbDevice> inner_;
};

class ProbeLinkTest : public ::testing::Test {
  protected:
    // Plugs one probe, opens the first device the rescan finds and hands it to the link; recorder
    // is a raw pointer because ownership moves into link, so it stays valid only while link lives.
    void SetUp() override {
        bus.plug(probe, 1, {1});
        auto device = std::make_unique<RecordingDevice>(bus.open(bus.rescan().front()));
        recorder = device.get();
        link = std::make_unique<ProbeLink>(std::move(device));
    }

    SimUsbBus bus;
    std::shared_ptr<SimProbe> probe = std::make_shared<SimProbe>("42");
    RecordingDevice* recorder = nullptr;
    std::unique_ptr<ProbeLink> link;
};

// 32 bytes at 0x100: the header frame, then two chunk frames with 28 data bytes each, the second
// holding bytes 29 to 32 and 24 zeros.
TEST_F(ProbeLinkTest, WriteBlockSendsHeaderThenPaddedChunks) {
    std::vector<std::uint8_t> data(32);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    std::size_t written = 0;
    ASSERT_EQ(link->writeBlock(data, 0x100, "name-of-block", written), QZV_OK);
    EXPECT_EQ(written, 32u);
    ASSERT_EQ(recorder->frames.size(), 3u);
    const auto& header = recorder->frames[0];
    EXPECT_EQ(header[0], 0x14);
    // Bytes 1 to 3 of the header are 0, 0, 2, matching the two chunks that follow.
    EXPECT_EQ((std::vector<std::uint8_t>{header[1], header[2], header[3]}),
              (std::vector<std::uint8_t>{0, 0, 2}));
    EXPECT_EQ((std::vector<std::uint8_t>(header.begin() + 4, header.begin() + 12)),
              (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 32}));  // big-endian address and length
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[12])), "name-of-block");
    const auto& last = recorder->frames[2];
    EXPECT_EQ(last[0], 0x16);
    EXPECT_EQ(last[3], 2);  // chunk number 2
    // Chunk data starts at byte 4, after the command byte and the chunk number in byte 3.
    EXPECT_EQ((std::vector<std::uint8_t>(last.begin() + 4, last.begin() + 8)),
              (std::vector<std::uint8_t>{29, 30, 31, 32}));
    for (std::size_t i = 8; i < 32; ++i) EXPECT_EQ(last[i], 0) << i;
    EXPECT_EQ(probe->readFlash(0x100, 32), data);
}

TEST_F(ProbeLinkTest, WriteBlockRefusesUnalignedAddressOrLength) {
    std::vector<std::uint8_t> data(29);
    // written starts at 9 so the check below shows that a refused write resets it to 0.
    std::size_t written = 9;
    EXPECT_EQ(link->writeBlock(data, 0, {}, written), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(written, 0u);
    // 28 bytes at address 2 fail on the address alone; neither refusal sends a frame.
    EXPECT_EQ(link->writeBlock(std::span(data).first(28), 2, {}, written), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_TRUE(recorder->frames.empty());
}

TEST_F(ProbeLinkTest, WriteBlockFailures) {
    struct Case {
        const char* name;
        SimProbe::Faults faults;
        std::uint32_t address;
        int expected;
    };
    SimProbe::Faults refused;
    refused.refuseConfig = true;
    SimProbe::Faults headerStatus;
    // A status on the header command (0x14) gives QZV_ERR_CONFIG_REFUSED at the configuration
    // address and QZV_ERR_FAILED elsewhere, as the first three cases show.
    headerStatus.status[0x14] = 2;
    SimProbe::Faults chunkStatus;
    chunkStatus.status[0x16] = 5;
    SimProbe::Faults echo;
    echo.wrongChunkEcho = true;
    SimProbe::Faults transfer;
    transfer.transferErrors = 1;
    SimProbe::Faults shortAnswer;
    shortAnswer.shortAnswers = 1;
    const Case cases[] = {
        {"config refused", refused, kConfigBlockAddress, QZV_ERR_CONFIG_REFUSED},
        {"status 2 elsewhere", headerStatus, kCorrectionBlockAddress, QZV_ERR_FAILED},
        {"status 2 at config", headerStatus, kConfigBlockAddress, QZV_ERR_CONFIG_REFUSED},
        {"chunk status", chunkStatus, 0, QZV_ERR_FAILED},
        {"chunk not repeated", echo, 0, QZV_ERR_FAILED},
        {"transfer error", transfer, 0, QZV_ERR_TRANSFER},
        {"short answer", shortAnswer, 0, QZV_ERR_SHORT_ANSWER},
    };
    // 40 bytes take two chunks, so chunk faults can strike past the first chunk frame.
    std::vector<std::uint8_t> data(40, 7);
    for (const auto& c : cases) {
        // Each case installs its own Faults, and the cases run in order on one link.
        probe->setFaults(c.faults);
        std::size_t written = 0;
        EXPECT_EQ(link->writeBlock(data, c.address, {}, written), c.expected) << c.name;
    }
}

TEST_F(ProbeLinkTest, ReadBlockErrors) {
    // 24 bytes are read back from 0x200; a status on the read command (0x15), a short answer and a
    // transfer error each map to their own code.
    std::array<std::uint8_t, 24> out{};
    probe->writeFlash(0x200, std::vector<std::uint8_t>(24, 0x5A));
    ASSERT_EQ(link->readBlock(0x200, out), QZV_OK);
    EXPECT_EQ(out[23], 0x5A);
    SimProbe::Faults f;
    f.status[0x15] = 1;
    probe->setFaults(f);
    EXPECT_EQ(link->readBlock(0x200, out), QZV_ERR_FAILED);
    // Faults are reset before each new one so only a single fault is active per read.
    f = {};
    f.shortAnswers = 1;
    probe->setFaults(f);
    EXPECT_EQ(link->readBlock(0x200, out), QZV_ERR_SHORT_ANSWER);
    f = {};
    f.transferErrors = 1;
    probe->setFaults(f);
    EXPECT_EQ(link->readBlock(0x200, out), QZV_ERR_TRANSFER);
}

// Text blocks through the library's interface.
class ProbeBlocksTest : public ProbeLibraryTest {
  protected:
    // initialize() returns the number of probes listed, here exactly the one plugged.
    void SetUp() override {
        probe = plugProbe("4711");
        ASSERT_EQ(initialize(), 1);
        rec = openProbe(0);
        handle = qzvRecordHandle(rec.data());
    }

    // Passes the text's length without a terminating zero; the library adds one, as the next tests
    // show.
    int setConfig(const std::string& text, const char* name = "cfg") {
        return library().setConfigData(handle, text.data(), static_cast<std::int32_t>(text.size()), name);
    }
    int setCorrection(const std::string& text) {
        return library().setCorrectionData(handle, text.data(), static_cast<std::int32_t>(text.size()));
    }

    std::shared_ptr<SimProbe> probe;
    Record rec{};
    qzvHandle handle = 0;
};

TEST_F(ProbeBlocksTest, ConfigRoundTrip) {
    // The serial 12-34 reappears in the descriptor at kConfigBlockAddress, below.
    const std::string text = probeConfigText("12-34", "0.1,1.0,0,0");
    ASSERT_EQ(setConfig(text, "station 7"), QZV_OK);
    EXPECT_EQ(probe->writeHeaders().back().name, "station 7");
    std::vector<char> buffer(8192);
    std::int32_t length = 0;
    ASSERT_EQ(library().getConfigData(handle, buffer.data(), &length), QZV_OK);
    // The reported length counts the zero the library added: a text of n bytes reads back as n +
    // 1.
    EXPECT_EQ(length, static_cast<std::int32_t>(text.size() + 1));
    EXPECT_EQ(std::string(buffer.data()), text);
    auto descriptor = probe->readFlash(kConfigBlockAddress, 12);
    // The descriptor's first byte is its own length, 2 + 2 × 5 = 12 for the five characters of
    // 12-34, each stored as a low byte followed by 0.
    EXPECT_EQ(descriptor, (std::vector<std::uint8_t>{12, 3, '1', 0, '2', 0, '-', 0, '3', 0, '4', 0}));
}

TEST_F(ProbeBlocksTest, TextWithoutZeroGetsOneAndBlockIsPadded) {
    std::string text = probeConfigText("1");
    // Fills with ';' up to 99 bytes and ends with a newline, giving exactly 100 bytes and no zero.
    text += std::string(100 - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), 100u);
    ASSERT_EQ(setConfig(text), QZV_OK);
    EXPECT_EQ(probe->writeHeaders().back().length, 144u);
    // The stored length field, at byte 4 of the block header, is 101: the 100 bytes plus the added
    // zero.
    EXPECT_EQ(le32(probe->readFlash(kConfigHeaderAddress, 12), 4), 101u);
}

TEST_F(ProbeBlocksTest, SizeLimits) {
    // A valid text whose length with the zero the library adds is withZero.
    auto sized = [](std::size_t withZero) {
        std::string text = probeConfigText("1");
        // Fill length is withZero − 1 − text − 1: one byte left for the newline and one for the
        // zero the library adds. For withZero 8152 the string passed is 8151 bytes.
        return text + std::string(withZero - 1 - text.size() - 1, '#') + "\n";
    };
    // 8152 bytes with the zero is the largest configuration text; it fills a write of 8192 bytes,
    // and one byte more is refused.
    EXPECT_EQ(setConfig(sized(8152)), QZV_OK);
    EXPECT_EQ(probe->writeHeaders().back().length, 8192u);
    EXPECT_EQ(setConfig(sized(8153)), QZV_ERR_SHORT_ANSWER);
    // The correction text may be 28 bytes longer: 8180 with its zero also fills 8192.
    EXPECT_EQ(setCorrection(sized(8180)), QZV_OK);
    EXPECT_EQ(probe->writeHeaders().back().length, 8192u);
    EXPECT_EQ(setCorrection(sized(8181)), QZV_ERR_SHORT_ANSWER);
}

TEST_F(ProbeBlocksTest, LongSerialIsCutInDescriptorOnly) {
    // 14 digits, three more than the descriptor keeps.
    const std::string text = probeConfigText("12345678901234");
    ASSERT_EQ(setConfig(text), QZV_OK);
    auto descriptor = probe->readFlash(kConfigBlockAddress, 28);
    // The descriptor holds 11 characters: 2 + 2 × 11 = 24 bytes, the 11th digit of 12345678901234
    // being '1' at offset 22 and a 0 at offset 24 after it.
    EXPECT_EQ(descriptor[0], 2 + 2 * 11);
    EXPECT_EQ(descriptor[2 + 2 * 10], '1');
    EXPECT_EQ(descriptor[2 + 2 * 11], 0);
    std::vector<char> buffer(8192);
    std::int32_t length = 0;
    ASSERT_EQ(library().getConfigData(handle, buffer.data(), &length), QZV_OK);
    // The text itself keeps the full serial; only the descriptor is shortened.
    EXPECT_NE(std::string(buffer.data()).find("SerialNo=12345678901234"), std::string::npos);
}

TEST_F(ProbeBlocksTest, InvalidTextsAreRefusedBeforeWriting) {
    // The write count is noted so the check below proves no refused text reached the probe.
    const auto before = probe->writeHeaders().size();
    EXPECT_EQ(setConfig(probeConfigText("1", "1,2,3")), QZV_ERR_BAD_CONFIG_TEXT);
    EXPECT_EQ(setConfig(probeConfigText("12ab")), QZV_ERR_BAD_CONFIG_TEXT);
    EXPECT_EQ(setCorrection("[Range_1]\nPolynomial=1,2,3\n"), QZV_ERR_BAD_CONFIG_TEXT);
    EXPECT_EQ(probe->writeHeaders().size(), before);
    // A negative length is refused even with a non-null text.
    EXPECT_EQ(library().setConfigData(handle, "x", -1, nullptr), QZV_ERR_INVALID_ARGUMENT);
    // A null correction text is refused, unlike a null configuration, which erases the block.
    EXPECT_EQ(library().setCorrectionData(handle, nullptr, 0), QZV_ERR_INVALID_ARGUMENT);
}

TEST_F(ProbeBlocksTest, CorrectionPolynomialTakenAsWritten) {
    ASSERT_EQ(setCorrection("[Range_1]\nPolynomial=0.5,0.002,0,0\n"), QZV_OK);
    std::array<double, 4> c{};
    ASSERT_EQ(library().getPolynom(handle, c.data()), QZV_OK);
    EXPECT_EQ(c, (std::array<double, 4>{0.5, 0.002, 0, 0}));
    // Only the terminating zero: written without a polynomial, the old one stays.
    ASSERT_EQ(setCorrection(std::string(1, '\0')), QZV_OK);
    ASSERT_EQ(library().getPolynom(handle, c.data()), QZV_OK);
    EXPECT_EQ(c[0], 0.5);
}

TEST_F(ProbeBlocksTest, NullConfigErasesTheBlock) {
    // Null text with length 0 clears the configuration; the first 40 bytes of its block read back
    // as zeros.
    ASSERT_EQ(library().setConfigData(handle, nullptr, 0, nullptr), QZV_OK);
    EXPECT_EQ(probe->readFlash(kConfigBlockAddress, 40), std::vector<std::uint8_t>(40, 0));
    std::vector<char> buffer(8192);
    std::int32_t length = 0;
    EXPECT_EQ(library().getConfigData(handle, buffer.data(), &length), QZV_ERR_FAILED);  // no marker
}

TEST_F(ProbeBlocksTest, StoredBlocksThatCannotBeTrusted) {
    // 64 bytes beyond the largest block, all 0x7F, reveal any write past the length the library
    // allows.
    std::vector<char> buffer(8192 + 64, '\x7F');
    std::int32_t length = 0;
    // The stored CRC 0x12345678 does not match the text, so the read fails with QZV_ERR_CRC.
    probe->storeConfigText(withZero(probeConfigText("1")), 0x12345678);
    EXPECT_EQ(library().getConfigData(handle, buffer.data(), &length), QZV_ERR_CRC);

    // A probe claiming a huge length must not make the library write past
    // what a block can hold.
    std::vector<std::uint8_t> header = {'C', 'O', 'N', 'F', 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    probe->writeFlash(kConfigHeaderAddress, header);
    std::fill(buffer.begin(), buffer.end(), '\x7F');
    // A header whose length field is far beyond the block gives QZV_ERR_SHORT_ANSWER, with length
    // capped at 8152 and nothing written from there on.
    EXPECT_EQ(library().getConfigData(handle, buffer.data(), &length), QZV_ERR_SHORT_ANSWER);
    EXPECT_EQ(length, 8152);
    for (std::size_t i = 8152; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x7F') << i;

    header = {'C', 'O', 'R', 'R', 0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0};
    probe->writeFlash(kCorrectionBlockAddress, header);
    std::fill(buffer.begin(), buffer.end(), '\x7F');
    // For the correction block the cap is 8180, the same maximum that SizeLimits accepts for
    // writing.
    EXPECT_EQ(library().getCorrectionData(handle, buffer.data(), &length), QZV_ERR_SHORT_ANSWER);
    EXPECT_EQ(length, 8180);
    for (std::size_t i = 8180; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x7F') << i;

    // A null buffer or a null length pointer is refused.
    EXPECT_EQ(library().getConfigData(handle, nullptr, &length), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(library().getConfigData(handle, buffer.data(), nullptr), QZV_ERR_INVALID_ARGUMENT);
}

TEST_F(ProbeBlocksTest, HandlesThatAreNotOpenProbes) {
    std::vector<char> buffer(8192);
    std::int32_t length = 0;
    std::array<double, 4> c{};
    // Handle 0 gives QZV_ERR_NOT_OPEN; a nonzero handle of no opened probe, handle + 1000 or
    // handle + 1, gives QZV_ERR_NOT_A_PROBE.
    EXPECT_EQ(library().getConfigData(0, buffer.data(), &length), QZV_ERR_NOT_OPEN);
    EXPECT_EQ(library().getCorrectionData(handle + 1000, buffer.data(), &length), QZV_ERR_NOT_A_PROBE);
    EXPECT_EQ(library().getPolynom(0, c.data()), QZV_ERR_NOT_OPEN);
    EXPECT_EQ(library().setConfigData(handle + 1, "x", 1, nullptr), QZV_ERR_NOT_A_PROBE);
    const std::uint8_t image[4] = {};
    EXPECT_EQ(library().updateFirmware(0, image, 4), QZV_ERR_NOT_OPEN);
}

TEST_F(ProbeBlocksTest, WritesNeedExactlyOneOpenProbe) {
    // A second probe is plugged; free() and initialize() list both again, and each is opened.
    plugProbe("4712", 1, {2});
    ASSERT_EQ(library().free(), QZV_OK);  // list both
    ASSERT_EQ(initialize(), 2);
    Record a = openProbe(0);
    Record b = openProbe(1);
    const auto before = probe->writeHeaders().size();
    const std::uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With two probes open, configuration and firmware writes are refused before any header
    // reaches probe.
    EXPECT_EQ(library().setConfigData(qzvRecordHandle(a.data()), "x", 1, nullptr), QZV_ERR_NEED_ONE_PROBE);
    EXPECT_EQ(library().updateFirmware(qzvRecordHandle(a.data()), image, 8), QZV_ERR_NEED_ONE_PROBE);
    EXPECT_EQ(probe->writeHeaders().size(), before);
    // The correction block does not ask how many probes are open.
    EXPECT_EQ(library().setCorrectionData(qzvRecordHandle(a.data()), "[Range_1]\nPolynomial=0,1,0,0", 28),
              QZV_OK);
    // With b closed only a is open, and the firmware write that was refused above now succeeds.
    ASSERT_EQ(library().close(b.data()), QZV_OK);
    EXPECT_EQ(library().updateFirmware(qzvRecordHandle(a.data()), image, 8), QZV_OK);
}

TEST_F(ProbeBlocksTest, FirmwareImage) {
    // 1000 bytes are written at flash address 0; 998 bytes and a null image are refused.
    std::vector<std::uint8_t> image(1000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(library().updateFirmware(handle, image.data(), 1000), QZV_OK);
    EXPECT_EQ(probe->readFlash(0, 1000), image);
    EXPECT_EQ(library().updateFirmware(handle, image.data(), 998), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(library().updateFirmware(handle, nullptr, 4), QZV_ERR_INVALID_ARGUMENT);
    // An image reaching into the correction block would destroy the calibration.
    std::vector<std::uint8_t> huge(kCorrectionBlockAddress + 4);
    const auto before = probe->writeHeaders().size();
    EXPECT_EQ(library().updateFirmware(handle, huge.data(), static_cast<std::int32_t>(huge.size())),
              QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(probe->writeHeaders().size(), before);
}

// Writes of the configuration, the correction and the firmware are hundreds
// of transactions each. Another thread reading the blocks and polling the
// same probe meanwhile must neither land a command between them (a block or
// the firmware would be left half written) nor read a half-written block.
TEST_F(ProbeBlocksTest, WritesAreNeverInterleavedWithAnotherThreadsCommands) {
    // Builds a text of withZero − 1 bytes in the same way as the lambda in SizeLimits, with a
    // chosen fill character.
    const auto sized = [](std::string text, std::size_t withZero, char fill) {
        return text + std::string(withZero - 1 - text.size() - 1, fill) + "\n";
    };
    // Long texts whose reads stay inside the flash (the configuration's
    // last 24-byte step would end past it at the largest length).
    const std::size_t configLength = 339 * 24;
    // configLength is 8136 with the zero, 16 below the 8152 limit.
    const std::string correctionBase = "[Range_1]\nPolynomial=0,1,0,0\n";
    // The probe starts with a correction block, so the reader finds a valid text before the first
    // write.
    probe->storeCorrectionText(withZero(sized(correctionBase, QZV_MAX_CORRECTION_TEXT, '0')));
    // Every text a reader may see: the one stored before the test and the one each fill writes;
    // anything else is a half-written block.
    std::set<std::string> configs{probeConfigText("4711")};
    std::set<std::string> corrections{sized(correctionBase, QZV_MAX_CORRECTION_TEXT, '0')};
    const std::string fills = "123";
    for (char fill : fills) {
        configs.insert(sized(probeConfigText("4711"), configLength, fill));
        corrections.insert(sized(correctionBase, QZV_MAX_CORRECTION_TEXT, fill));
    }
    const std::vector<std::uint8_t> image(4096, 0xA5);

    // writeResults is touched only by the writer until join(), so it is read after the join.
    std::atomic<bool> writing{true};
    std::vector<int> writeResults;
    // Three rounds of configuration, correction and firmware: nine writes in all.
    std::thread writer([&] {
        for (char fill : fills) {
            writeResults.push_back(setConfig(sized(probeConfigText("4711"), configLength, fill)));
            writeResults.push_back(setCorrection(sized(correctionBase, QZV_MAX_CORRECTION_TEXT, fill)));
            writeResults.push_back(
                library().updateFirmware(handle, image.data(), static_cast<std::int32_t>(image.size())));
        }
        writing = false;
    });
    std::vector<char> buffer(kMaxBlockBytes);
    std::int32_t length = 0;
    int reads = 0;
    int failedReads = 0;
    // Reads at least once even if the writer is already done, and stops at the first failed or
    // unexpected read.
    while ((writing.load() || reads == 0) && failedReads == 0) {
        ++reads;
        if (library().getConfigData(handle, buffer.data(), &length) != QZV_OK ||
            configs.count(std::string(buffer.data())) != 1)
            ++failedReads;
        if (library().getCorrectionData(handle, buffer.data(), &length) != QZV_OK ||
            corrections.count(std::string(buffer.data())) != 1)
            ++failedReads;
        std::array<double, 2> values{};
        // Polling sends commands on the same handle between block reads; its result is not checked
        // here.
        library().pollData(1, &handle, values.data());
    }
    writer.join();
    EXPECT_EQ(failedReads, 0) << "a block read in the middle of a write, read " << reads;
    // All nine writes must succeed despite the reader running alongside.
    EXPECT_EQ(writeResults, std::vector<int>(9, QZV_OK));

    // Each write header is followed by all of its chunks and nothing else.
    const auto log = probe->commandLog();
    const auto headers = probe->writeHeaders();
    std::size_t header = 0;
    // For each write header in the log, the next `chunks` commands must all be chunks; any command
    // between them would fail ASSERT_EQ, and a log ending early throws from at().
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] != ProbeLink::kWriteHeader) continue;
        ASSERT_LT(header, headers.size());
        const std::size_t chunks = headers[header++].chunks;
        for (std::size_t k = 1; k <= chunks; ++k)
            ASSERT_EQ(log.at(i + k), ProbeLink::kWriteChunk) << "command " << i + k << ", chunk " << k;
    }
    // Each recorded header has to be found in the log, none skipped.
    EXPECT_EQ(header, headers.size());
    // The last firmware write left the full 4096-byte image at address 0.
    EXPECT_EQ(probe->readFlash(0, image.size()), image);
}

}  // namespace
}  // namespace quorix
