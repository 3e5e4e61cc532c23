#pragma once

// Cutting complete text answers out of what a gauge has sent so far. A
// description names the characters that end an answer and, for gauges that
// send a value in several parts, the characters that end one part. Text
// without an end stays collected for the next read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// One answer cut from the front of the collected text.
struct tCutAnswer {
    std::string Text;      // the answer without its end characters
    std::string LineText;  // the answer and the first end character, for the input line
    bool Full = false;     // ended by the full end characters (false: a part)

    friend bool operator==(const tCutAnswer&, const tCutAnswer&) = default;
};

// An end found at or beyond this 0-based offset is not taken.
inline constexpr std::size_t kMaxEndOffset = 9998;

// Cuts the first answer off `collected`: the earlier of the part end and the
// full end wins; nothing when neither has arrived yet.
std::optional<tCutAnswer> TakeAnswer(std::string& collected, std::string_view partEndChars,
                                     std::string_view endChars);

}  // namespace quorix
