#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/fm2/FM2Action.h"

namespace quorix {

// The line protocol of an FM2 transceiver: 4800 Bd 8N1, single-byte text,
// every line in either direction ends with CR.
//
// From the transceiver come value lines ("<Id> <value>", the Id is 8
// characters), configuration lines ("<Id> KONFIG", when the operator puts a
// sender into configuration mode) and the answers to the host's commands.
inline constexpr char kFM2LineEnd = '\r';
inline constexpr std::size_t kFM2IdLength = 8;
inline constexpr std::string_view kFM2ConfigWord = "KONFIG";

enum class FM2LineKind {
    Value,   // Id and value text
    Config,  // Id of a sender in configuration mode
    Other,   // an answer to a command, or noise
};

struct FM2Line {
    FM2LineKind kind = FM2LineKind::Other;
    std::string id;
    std::string value;
};

// Classifies one line (without its CR). A line is a value line when it has
// at least 11 characters and a blank as 9th; a line holding "KONFIG" is a
// configuration line (it would also pass as a value line, so it is checked
// first), its Id is the text before "KONFIG" without the blank in front.
// A configuration line without an Id is noise.
FM2Line ParseFM2Line(std::string_view line);

// What ends the wait of an action.
enum class FM2AnswerRule {
    Immediately,     // sends nothing, awaits nothing
    NotAwaited,      // sends its command and is done
    EqualsOk,        // the answer is exactly "OK" CR
    EqualsEk3,       // the answer is exactly "EK3" CR
    AnyLine,         // any answer line
    MoreThan3Lines,  // the setup: more than three answer lines
    ConfigLine,      // a configuration line from a sender (nothing is sent)
};

struct FM2ActionRow {
    tFM2Action action;
    FM2AnswerRule rule;
    std::uint32_t waitMs;  // 0 where nothing is awaited
};

// The row of one action.
const FM2ActionRow& FM2ActionRowOf(tFM2Action action);

// The command an action sends, without its CR; empty when it sends nothing.
// `senderId` is the Id of the action's channel, `requestTimeout` its request
// interval in seconds.
std::string FM2CommandText(tFM2Action action, std::string_view senderId, std::int32_t requestTimeout);

// Whether the answer lines collected so far (each followed by its CR) end
// the wait of an action with this rule.
bool FM2AnswerComplete(FM2AnswerRule rule, std::string_view answer);

// A request interval of `time` seconds as two factors whose product counts
// periods of 32.6 ms, the closest the sender can take. Times below 1 s count
// as 1 s; a factor above 255 cannot be sent in its two hexadecimal digits and
// is held at 255, the longest interval the sender can keep (about 2120 s).
void CalcFM2RequestTime(std::int32_t time, std::uint8_t& T1, std::uint8_t& T2);

}  // namespace quorix
