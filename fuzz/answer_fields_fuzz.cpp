// The readers of single answers: identity, version and type answers, the
// cleaning and plausibility test of values, and the text of an error answer.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "engine/answers/AnswerIdentity.h"
#include "engine/answers/AnswerInterpret.h"
#include "engine/valuetext/ValueAnswer.h"
#include "fuzz/FuzzDevice.h"

using namespace quorix;

// Builds a description from the first input bytes and treats everything left as one answer, then
// runs each single-answer reader on it; only crashes and the checks below stop the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    rDeviceDescr descr;
    descr.KabelKennung = in.ConsumeBool() ? "Opto" : "Opto Duplex";
    descr.AntwortEndChars = in.ConsumeRandomLengthString(5);
    descr.AntwortPartEndChars = in.ConsumeRandomLengthString(5);
    // The ranges include -2 and -1 and values past short answers, so negative and oversized
    // positions and lengths reach the plausibility test.
    descr.AntwortPlausPos = in.ConsumeIntegralInRange<int>(-2, 40);
    descr.AntwortPlausStr = in.ConsumeRandomLengthString(10);
    descr.AntwortPlausLen = in.ConsumeIntegralInRange<int>(-2, 40);
    const bool rivulan = in.ConsumeBool();
    // This takes all remaining bytes, so it must be the last value consumed.
    const std::string answer = in.ConsumeRemainingBytesAsString();

    (void)ParseTsIdentity(answer);
    (void)ParseArtPartNumber(answer);
    (void)ParseSnSerialNumber(answer);
    (void)ParseUnderscorePartNumber(answer);
    (void)DeviceTypeOfAnswer(answer);
    if (const auto version = ParseVersion(answer)) QUORIX_FUZZ_CHECK(version->Number >= 0);

    const std::string cleaned = CleanAntwort(answer, descr, {"", rivulan});
    for (const char c : cleaned) {
        const auto code = static_cast<unsigned char>(c);
        // After cleaning, every character must be in 32 to 122 ('z') or be one of the
        // description's end characters.
        QUORIX_FUZZ_CHECK((code >= 32 && code <= 122) || IsEndChar(c, descr));
    }
    (void)AntwortPlausibel(cleaned, descr);
    (void)AnswerIsError(answer, "Vastigon K7305");
    for (const char c : PlainErrorText(answer)) {
        const auto code = static_cast<unsigned char>(c);
        // The error text may hold no control character below 0x20 and no DEL.
        QUORIX_FUZZ_CHECK(code >= 0x20 && code != 0x7F);
    }
    return 0;
}
