// What an emulated box's client sends, block by block, taken the way the box
// takes it: appended to the input not yet used, split into commands, the
// rest kept or, when unusable, answered and dropped. Also the value line the
// box sends for a gauge's value text.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "engine/box/BoxProtocol.h"
#include "fuzz/FuzzCheck.h"

using namespace quorix;

namespace {

// The text that spells a command, as the client sent it (case of "I" aside).
std::string CommandText(const BoxCommand& c) {
    const char channel = static_cast<char>('0' + c.channel);
    switch (c.kind) {
        case BoxCommand::RequestAll:
            return "0";
        case BoxCommand::RequestChannel:
            QUORIX_FUZZ_CHECK(c.channel >= 1 && c.channel <= kBoxChannelCount);
            return std::string(1, channel);
        case BoxCommand::Identify:
            return "I";
        case BoxCommand::UnlockSwitch:
            return "L";
        case BoxCommand::LockSwitch:
            return "O";
        case BoxCommand::BlockAll:
            return "D0";
        case BoxCommand::UnblockAll:
            return "E0";
        case BoxCommand::BlockChannel:
        case BoxCommand::UnblockChannel:
            QUORIX_FUZZ_CHECK(c.channel >= 1 && c.channel <= kBoxChannelCount);
            return std::string(1, c.kind == BoxCommand::BlockChannel ? 'D' : 'E') + channel;
    }
    QUORIX_FUZZ_CHECK(false);
    return {};
}

void CheckValueLine(FuzzedDataProvider& in) {
    BoxValue value;
    value.channel = in.ConsumeIntegralInRange<int>(1, kBoxChannelCount);
    value.valueText = in.ConsumeRandomLengthString(24);
    value.inch = in.ConsumeBool();
    value.description = in.ConsumeRandomLengthString(24);
    // The numbers a gauge's answers can give (32-bit parsers).
    value.serialNumber = in.ConsumeIntegral<std::int32_t>();
    value.partNumber = in.ConsumeIntegral<std::int32_t>();
    tAdditionalItems items;
    items.ZusatzBeschreibung = in.ConsumeBool();
    items.ZusatzSerNr = in.ConsumeBool();
    items.ZusatzTeileNr = in.ConsumeBool();
    const std::string line = BoxValueLine(value, items, LocalTime{}, FormatSettings{});
    QUORIX_FUZZ_CHECK(line.size() >= 3 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    QUORIX_FUZZ_CHECK(line.front() == static_cast<char>('0' + value.channel));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) CheckValueLine(in);

    std::string pending;
    while (in.remaining_bytes() > 0) {
        const std::string received = in.ConsumeRandomLengthString(64);
        const std::string appended = BoxAppendInput(pending, received);
        QUORIX_FUZZ_CHECK(appended.size() <= pending.size() + received.size());
        QUORIX_FUZZ_CHECK(appended.find_first_of("\r\n") == std::string::npos);
        if (!appended.empty()) {
            QUORIX_FUZZ_CHECK(static_cast<unsigned char>(appended.front()) > ' ');
            QUORIX_FUZZ_CHECK(static_cast<unsigned char>(appended.back()) > ' ');
        }

        const BoxParseResult r = ParseBoxRequests(appended);
        // The commands spell the input they used; the rest is what follows.
        std::string used;
        for (const BoxCommand& c : r.commands) used += CommandText(c);
        QUORIX_FUZZ_CHECK(used.size() + r.rest.size() == appended.size());
        for (std::size_t i = 0; i < used.size(); ++i)
            QUORIX_FUZZ_CHECK(used[i] == appended[i] || (used[i] == 'I' && appended[i] == 'i'));
        QUORIX_FUZZ_CHECK(appended.compare(used.size(), std::string::npos, r.rest) == 0);
        switch (r.stop) {
            case BoxParseStop::Done:
                QUORIX_FUZZ_CHECK(r.rest.empty());
                break;
            case BoxParseStop::NeedMore:
                QUORIX_FUZZ_CHECK(r.rest.size() == 1);
                break;
            case BoxParseStop::Unusable:
                QUORIX_FUZZ_CHECK(!r.rest.empty());
                break;
        }
        // As the box does: the rest waits, unusable input is answered and dropped.
        pending = r.stop == BoxParseStop::Unusable ? std::string() : r.rest;
    }
    return 0;
}
