// The bytes of an FM2 transceiver, read by read: cut into CR-ended lines by
// the bounded line buffer, each line classified, answers collected for the
// wait rules of the actions; and request intervals turned into the sender's
// two factors.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "links/fm2/FM2LineBuffer.h"
#include "links/fm2/FM2LineProtocol.h"

using namespace quorix;

namespace {

void CheckLine(const std::string& line) {
    QUORIX_FUZZ_CHECK(line.find(kFM2LineEnd) == std::string::npos);
    const FM2Line parsed = ParseFM2Line(line);
    switch (parsed.kind) {
        case FM2LineKind::Value:
            QUORIX_FUZZ_CHECK(parsed.id.size() == kFM2IdLength);
            QUORIX_FUZZ_CHECK(parsed.value.size() >= 2);
            QUORIX_FUZZ_CHECK(parsed.id + ' ' + parsed.value == line);
            break;
        case FM2LineKind::Config: {
            QUORIX_FUZZ_CHECK(!parsed.id.empty() && line.compare(0, parsed.id.size(), parsed.id) == 0);
            // The line a sender sends with that Id reads back as the same Id.
            const FM2Line again = ParseFM2Line(parsed.id + ' ' + std::string(kFM2ConfigWord));
            QUORIX_FUZZ_CHECK(again.kind == FM2LineKind::Config && again.id == parsed.id);
            break;
        }
        case FM2LineKind::Other:
            QUORIX_FUZZ_CHECK(parsed.id.empty() && parsed.value.empty());
            break;
    }
}

void CheckRequestTime(std::int32_t seconds) {
    std::uint8_t t1 = 0;
    std::uint8_t t2 = 0;
    CalcFM2RequestTime(seconds, t1, t2);
    QUORIX_FUZZ_CHECK(t1 >= 1 && t2 >= 1);
    // Within what two factors can hold, the product is the nearest the first
    // factor allows: off by at most that factor.
    if (seconds >= 1 && seconds <= 2000) {
        const long periods = static_cast<long>(seconds) * 10000 / 326;
        QUORIX_FUZZ_CHECK(std::labs(static_cast<long>(t1) * t2 - periods) <= t1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    CheckRequestTime(in.ConsumeIntegral<std::int32_t>());
    const auto rule = static_cast<FM2AnswerRule>(
        in.ConsumeIntegralInRange<int>(0, static_cast<int>(FM2AnswerRule::ConfigLine)));

    tFM2LineBuffer buffer;
    std::size_t received = 0;
    std::size_t taken = 0;
    std::size_t dropped = 0;
    std::string answer;
    while (in.remaining_bytes() > 0) {
        // Mostly short reads, now and then a long burst past the bounds.
        const std::size_t length = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 40)
                                                    : in.ConsumeIntegralInRange<std::size_t>(0, 5000);
        std::string bytes = in.ConsumeBytesAsString(length);
        // A burst repeats its bytes, so that short inputs reach the bounds.
        if (bytes.size() > 40 && bytes.size() < 600)
            bytes = bytes + bytes + bytes + bytes + bytes + bytes + bytes;
        received += bytes.size();
        dropped += buffer.Append(bytes);
        QUORIX_FUZZ_CHECK(buffer.Size() <= tFM2LineBuffer::kMaxBuffered);
        std::string line;
        while (buffer.TakeLine(line)) {
            taken += line.size() + 1;
            CheckLine(line);
            answer += line;
            answer += kFM2LineEnd;
            (void)FM2AnswerComplete(rule, answer);
            if (answer.size() > 2 * tFM2LineBuffer::kMaxBuffered) answer.clear();
        }
        QUORIX_FUZZ_CHECK(!buffer.HasLine());
        // The started line never outgrows its bound.
        QUORIX_FUZZ_CHECK(buffer.Size() <= tFM2LineBuffer::kMaxLine);
        // Every byte is taken, dropped or still waiting.
        QUORIX_FUZZ_CHECK(received == taken + dropped + buffer.Size());
    }
    return 0;
}
