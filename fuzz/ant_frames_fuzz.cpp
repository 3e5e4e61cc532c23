// The byte stream from an ANT stick, read by read: frames found behind noise,
// bad checksums and impossible lengths skipped. The frames found do not
// depend on how the stream is cut into reads, and frames the host encodes
// come back whole.

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/ant/AntFrame.h"

using namespace quorix;

namespace {

void CheckFrame(const AntFrame& f) {
    QUORIX_FUZZ_CHECK(f.data.size() <= kAntMaxDataLength);
    const std::vector<std::uint8_t> wire = encodeAntFrame(f.id, f.data);
    QUORIX_FUZZ_CHECK(wire.size() == f.data.size() + 4 && wire[0] == kAntSync);
    AntFrameReader again;
    const std::vector<AntFrame> back = again.push(wire);
    QUORIX_FUZZ_CHECK(back.size() == 1 && back[0] == f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool encoded = in.ConsumeBool();
    const std::vector<std::uint8_t> cuts = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 32));

    // The stream: the raw rest, or frames the host encodes from it.
    std::vector<std::uint8_t> stream;
    std::vector<AntFrame> sent;
    if (encoded) {
        while (in.remaining_bytes() > 0) {
            AntFrame f;
            f.id = in.ConsumeIntegral<std::uint8_t>();
            f.data =
                in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, kAntMaxDataLength));
            const std::vector<std::uint8_t> wire = encodeAntFrame(f.id, f.data);
            stream.insert(stream.end(), wire.begin(), wire.end());
            sent.push_back(std::move(f));
        }
    } else {
        stream = in.ConsumeRemainingBytes<std::uint8_t>();
    }

    AntFrameReader whole;
    const std::vector<AntFrame> all = whole.push(stream);
    for (const AntFrame& f : all) CheckFrame(f);
    if (encoded) QUORIX_FUZZ_CHECK(all == sent);

    // The same stream in reads of the lengths the input gives.
    AntFrameReader pieces;
    std::vector<AntFrame> found;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        std::size_t n = cuts.empty() ? 1 : cuts[i % cuts.size()] % 48;
        if (n == 0) {
            QUORIX_FUZZ_CHECK(pieces.push({}).empty());  // a read of nothing
            n = 1;
        }
        const std::size_t take = std::min(n, stream.size() - at);
        const auto got = pieces.push(std::span(stream).subspan(at, take));
        found.insert(found.end(), got.begin(), got.end());
        at += take;
    }
    QUORIX_FUZZ_CHECK(found == all);
    QUORIX_FUZZ_CHECK(pieces.checksumErrors() == whole.checksumErrors());
    QUORIX_FUZZ_CHECK(pieces.skippedBytes() == whole.skippedBytes());
    return 0;
}
