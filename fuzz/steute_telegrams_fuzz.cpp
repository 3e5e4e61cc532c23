// The byte stream of a steute foot-switch receiver, byte by byte with gaps
// in the line: event telegrams found, faulty ones reported and the framing
// found again; the version reply; events the receiver encodes come back.

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/FuzzCheck.h"
#include "links/steute/SteuteTelegram.h"
#include "links/steute/SteuteTelegramReader.h"

using namespace quorix;

// Two passes over the input: a version reply first, then either whole encoded events or raw bytes
// with quiet-line gaps, depending on the first bool.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool encoded = in.ConsumeBool();

    // ConsumeBytes returns fewer bytes when the input runs short, so a reply may parse only when
    // it has the full size.
    const std::vector<std::uint8_t> reply = in.ConsumeBytes<std::uint8_t>(kSteuteVersionReplySize);
    if (const auto version = ParseSteuteVersionReply(reply)) {
        QUORIX_FUZZ_CHECK(reply.size() == kSteuteVersionReplySize);
        QUORIX_FUZZ_CHECK(version->ucPreamble == kSteutePreamble && version->ucCmd == kSteuteCmdVersion);
    }

    tSteuteTelegramReader reader;
    std::vector<tSteuteEvent> sent;
    std::vector<tSteuteEvent> got;
    std::size_t pushed = 0;
    // Each byte goes through the same checks, and the reader never holds a whole telegram's worth
    // of pending bytes.
    const auto push = [&](std::uint8_t b) {
        ++pushed;
        const auto r = reader.Push(b);
        QUORIX_FUZZ_CHECK(reader.Pending() < kSteuteEventSize);
        switch (r.kind) {
            case tSteuteTelegramReader::Result::Kind::None:
                break;
            case tSteuteTelegramReader::Result::Kind::Event:
                QUORIX_FUZZ_CHECK(CheckSteuteEvent(r.bytes) == tSteuteTelegramFault::None);
                QUORIX_FUZZ_CHECK(DecodeSteuteEvent(r.bytes) == r.event);
                // The event together with bytes 2 and 7 of the telegram rebuilds it byte for byte.
                QUORIX_FUZZ_CHECK(EncodeSteuteEvent(r.event, r.bytes[2], r.bytes[7]) == r.bytes);
                QUORIX_FUZZ_CHECK(r.event.address <= 0xFFFFFF);
                got.push_back(r.event);
                break;
            case tSteuteTelegramReader::Result::Kind::Fault:
                QUORIX_FUZZ_CHECK(r.fault != tSteuteTelegramFault::None);
                // A fault keeps the bytes it was judged on, and checking them again gives the same
                // fault.
                QUORIX_FUZZ_CHECK(CheckSteuteEvent(r.bytes) == r.fault);
                QUORIX_FUZZ_CHECK(!DecodeSteuteEvent(r.bytes));
                QUORIX_FUZZ_CHECK(!SteuteBytesText(r.bytes).empty());
                QUORIX_FUZZ_CHECK(SteuteFaultText(r.fault) != nullptr);
                break;
        }
    };

    if (encoded) {
        // Events as the receiver sends them, nothing between: every one comes back.
        while (in.remaining_bytes() > 0) {
            tSteuteEvent e;
            e.state = in.ConsumeIntegral<std::uint8_t>();
            // The address stays within 24 bits, the same bound checked on every decoded event.
            e.address = in.ConsumeIntegralInRange<std::uint32_t>(0, 0xFFFFFF);
            const auto b2 = in.ConsumeIntegral<std::uint8_t>();
            const auto b7 = in.ConsumeIntegral<std::uint8_t>();
            for (const std::uint8_t b : EncodeSteuteEvent(e, b2, b7)) push(b);
            sent.push_back(e);
        }
        QUORIX_FUZZ_CHECK(got == sent);
        // Back-to-back telegrams leave nothing pending, and no byte is skipped.
        QUORIX_FUZZ_CHECK(reader.Pending() == 0 && reader.TakeSkipped() == 0);
        return 0;
    }

    while (in.remaining_bytes() > 0) {
        const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        // A byte 0xFF now and then stands for a quiet line instead.
        if (b == 0xFF && in.ConsumeBool()) {
            const std::size_t pending = reader.Pending();
            // Gap reports the number of pending bytes it drops and leaves the reader empty.
            QUORIX_FUZZ_CHECK(reader.Gap() == pending && reader.Pending() == 0);
            continue;
        }
        push(b);
    }
    // Only pushed bytes can be skipped, so the skip count never exceeds them.
    QUORIX_FUZZ_CHECK(reader.TakeSkipped() <= pushed);
    return 0;
}
