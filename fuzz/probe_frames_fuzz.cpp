// What a probe sends over USB: its identification frame, and the answers to
// flash reads from which the configuration and correction texts are put
// together (any length claimed, any CRC, short answers, failed transfers).
// A block the host writes reads back as its text.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "probelib/ProbeBlocks.h"
#include "probelib/ProbeConfigText.h"
#include "probelib/ProbeFlash.h"
#include "probelib/ProbeIdentification.h"
#include "probelib/ProbeLink.h"
#include "probelib/Zelbrin.h"

using namespace quorix;

namespace {

std::uint32_t get32(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
           (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

// A probe on the bus: flash reads answered from an image, now and then with
// the fault the input asks for.
class FuzzProbe final : public UsbDevice {
  public:
    FuzzProbe(std::map<std::uint32_t, std::uint8_t> flash, std::vector<std::uint8_t> faults)
        : flash_(std::move(flash)), faults_(std::move(faults)) {}

    int claimInterface(int) override { return 0; }
    int releaseInterface(int) override { return 0; }
    int setConfiguration(int) override { return 0; }
    std::optional<std::string> serialNumber() override { return std::nullopt; }
    int bulkWrite(std::uint8_t, std::span<const std::uint8_t> data, unsigned) override {
        QUORIX_FUZZ_CHECK(data.size() == 32);
        std::copy(data.begin(), data.end(), command_.begin());
        return static_cast<int>(data.size());
    }
    int bulkRead(std::uint8_t, std::span<std::uint8_t> data, unsigned) override {
        const std::uint8_t fault = faults_.empty() ? 0 : faults_[reads_++ % faults_.size()];
        if (fault == 0xFF) return kUsbTimeout;
        if (fault == 0xFE) return kUsbIoError;
        std::array<std::uint8_t, 32> answer{};
        answer[0] = fault == 0xFD ? 1 : 0;  // status
        const std::uint32_t address = get32(&command_[4]);
        for (std::size_t i = 0; i < ProbeLink::kBlockBytes; ++i) {
            const auto it = flash_.find(address + static_cast<std::uint32_t>(i));
            answer[8 + i] = it == flash_.end() ? 0xFF : it->second;
        }
        // 0xF0..0xFC: a short answer; anything else a whole one (a device
        // can never hand over more than the buffer).
        const std::size_t length = fault >= 0xF0 && fault <= 0xFC ? fault - 0xF0 : answer.size();
        std::copy_n(answer.begin(), std::min(length, data.size()), data.begin());
        return static_cast<int>(std::min(length, data.size()));
    }
    int interruptRead(std::uint8_t, std::span<std::uint8_t>, unsigned) override { return kUsbTimeout; }
    int setupAsyncRead(std::uint8_t, std::size_t) override { return 0; }
    int submitAsyncRead() override { return 0; }
    int reapAsyncRead(std::span<std::uint8_t>, unsigned) override { return kUsbTimeout; }
    void cancelAsyncRead() override {}

  private:
    std::map<std::uint32_t, std::uint8_t> flash_;
    std::vector<std::uint8_t> faults_;
    std::size_t reads_ = 0;
    std::array<std::uint8_t, 32> command_{};
};

void Place(std::map<std::uint32_t, std::uint8_t>& flash, std::uint32_t address,
           const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) flash[address + static_cast<std::uint32_t>(i)] = bytes[i];
}

void CheckIdentification(const std::array<std::uint8_t, kProbeFrameSize>& frame) {
    const ProbeIdentification id = parseProbeIdentification(frame);
    QUORIX_FUZZ_CHECK(id.text.size() <= kProbeIdentTextSize);
    QUORIX_FUZZ_CHECK(id.text.find('\0') == std::string::npos);
    QUORIX_FUZZ_CHECK(id.protocolWord ==
                      static_cast<std::uint16_t>((frame[0] << 12) | ((frame[1] & 15) << 8) | frame[2]));
    QUORIX_FUZZ_CHECK(id.firmwareWord == probeFirmwareWord(id.text));
}

// Reads a block into a buffer of `capacity` bytes with guard bytes behind it.
int ReadBlock(ProbeLink& link, ProbeTextBlock block, std::size_t capacity, std::string& text) {
    constexpr char kGuard = '\x5A';
    std::vector<char> buffer(capacity + 16, kGuard);
    int length = -1;
    const int rc = readProbeTextBlock(link, block, std::span(buffer.data(), capacity), length);
    QUORIX_FUZZ_CHECK(rc == QZV_OK || rc == QZV_ERR_FAILED || rc == QZV_ERR_SHORT_ANSWER ||
                      rc == QZV_ERR_TRANSFER || rc == QZV_ERR_CRC);
    for (std::size_t i = capacity; i < buffer.size(); ++i) QUORIX_FUZZ_CHECK(buffer[i] == kGuard);
    if (rc == QZV_OK) {
        QUORIX_FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) <= capacity);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::array<std::uint8_t, kProbeFrameSize> frame{};
    const auto frameBytes = in.ConsumeBytes<std::uint8_t>(kProbeFrameSize);
    std::copy(frameBytes.begin(), frameBytes.end(), frame.begin());
    CheckIdentification(frame);

    const int mode = in.ConsumeIntegralInRange(0, 2);
    const bool config = in.ConsumeBool();
    const ProbeTextBlock block = config ? ProbeTextBlock::kConfig : ProbeTextBlock::kCorrection;
    const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(0, kMaxBlockBytes + 64);
    std::vector<std::uint8_t> faults = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 8));
    std::map<std::uint32_t, std::uint8_t> flash;
    const std::uint32_t at = config ? kConfigBlockAddress : kCorrectionBlockAddress;

    if (mode == 0) {
        // A block as the host writes it: read back whole unless a fault
        // stands in the way or the buffer is too small.
        std::string text = in.ConsumeRandomLengthString(600);
        const std::string serial = in.ConsumeRandomLengthString(14);
        text += '\0';
        Place(flash, at, config ? buildProbeConfigBlock(text, serial) : buildProbeCorrectionBlock(text));
        ProbeLink link(std::make_unique<FuzzProbe>(std::move(flash), faults));
        std::string back;
        const int rc = ReadBlock(link, block, capacity, back);
        const bool clean = std::all_of(faults.begin(), faults.end(), [](std::uint8_t f) { return f < 0xF0; });
        if (clean && capacity >= text.size()) QUORIX_FUZZ_CHECK(rc == QZV_OK && back == text);
        if (clean && capacity < text.size()) QUORIX_FUZZ_CHECK(rc == QZV_ERR_SHORT_ANSWER);
        return 0;
    }

    // Any header and text, or any bytes anywhere in the block.
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    Place(flash, mode == 1 ? (config ? kConfigHeaderAddress : kCorrectionBlockAddress) : at, bytes);
    ProbeLink link(std::make_unique<FuzzProbe>(std::move(flash), std::move(faults)));
    std::string text;
    if (ReadBlock(link, block, capacity, text) == QZV_OK) {
        // What a library user does next with the text.
        (void)readProbePolynomial(text);
        (void)readProbeSerialNo(text);
        QUORIX_FUZZ_CHECK(readProbeSystemVersion(text) >= 0);
        if (const auto scale = readProbeDigitsToMm(text)) QUORIX_FUZZ_CHECK(*scale > 0);
    }
    return 0;
}
