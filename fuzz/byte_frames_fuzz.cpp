// The bytes of a frame gauge, read by read: frames with escapes, cut off,
// overlong or of unknown kinds, status frames switching the unit between
// values.

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <vector>

#include "engine/answers/AnswerReading.h"
#include "engine/answers/ByteFrame.h"
#include "fuzz/FuzzDevice.h"

using namespace quorix;

namespace {

// A value text read back is the frame's number in its unit.
void CheckValueText(const tDecodedFrame& decoded, std::span<const std::uint8_t> frame) {
    if (decoded.kind != tDecodedFrame::Value) return;
    const std::vector<std::uint8_t> bytes = UnstuffFrame(frame);
    QUORIX_FUZZ_CHECK(bytes.size() >= kValueFrameMinLength);
    const auto raw = static_cast<std::int32_t>(bytes[1] | bytes[2] << 8 | bytes[3] << 16 |
                                               static_cast<std::uint32_t>(bytes[4]) << 24);
    double parsed = 0;
    const char* end = decoded.Text.data() + decoded.Text.size();
    const auto r = std::from_chars(decoded.Text.data(), end, parsed);
    QUORIX_FUZZ_CHECK(r.ec == std::errc() && r.ptr == end);
    // Inch values keep 4 of their 6 decimals.
    const bool inch = decoded.Unit == vuInch;
    const double scale = inch ? 1e6 : 1e3;
    const double halfStep = inch ? 50.0 : 0.5;
    QUORIX_FUZZ_CHECK(std::fabs(parsed * scale - raw) <= halfStep + std::fabs(raw) * 1e-9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzWorld* world = new fuzz::FuzzWorld;
    FuzzedDataProvider in(data, size);

    // The decoder alone, on the whole input as one frame.
    const tValUnit unit = in.ConsumeBool() ? vuInch : vuMm;
    const std::vector<std::uint8_t> whole = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 200));
    CheckValueText(DecodeByteFrame(whole, unit), whole);

    // The collector with any starting length, then the device's reading.
    std::array<std::uint8_t, kFrameCapacity> buffer{};
    int length = in.ConsumeIntegralInRange<int>(-3, 200);
    tDevice& d = world->NewDevice(itFTD2USB, tDeviceCatalogue::BuiltIn().FindIndex(itFTD2USB, "946TAu"));
    d.NewCreated = in.ConsumeBool();
    while (in.remaining_bytes() > 0) {
        const std::vector<std::uint8_t> read =
            in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(1, 300));
        for (const tRawFrame& f : CollectFrames(read, buffer, length)) {
            QUORIX_FUZZ_CHECK(f.Bytes.size() <= kFrameCapacity);
            QUORIX_FUZZ_CHECK(!f.Overlong || f.Bytes.empty());
            CheckValueText(DecodeByteFrame(f.Bytes, unit), f.Bytes);
        }
        QUORIX_FUZZ_CHECK(length == kFrameOverlong ||
                          (length >= 0 && length <= static_cast<int>(kFrameCapacity)));
        TakeFrameInput(d, 0, world->env, read);
        QUORIX_FUZZ_CHECK(
            d.bKomplettAntwortLen == kFrameOverlong ||
            (d.bKomplettAntwortLen >= 0 && d.bKomplettAntwortLen <= static_cast<int>(kFrameCapacity)));
        QUORIX_FUZZ_CHECK(d.DeviceDescr->Data.ValUnit == vuMm);
    }
    world->device.reset();
    fuzz::FuzzWorld::DropLogLines();
    return 0;
}
