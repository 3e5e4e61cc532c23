/*
 * Cuts one answer at a time off the front of collected text, at the earlier of the part end and
 * the full end; FindEnd ignores empty end strings and ends found too far in.
 */
#include "engine/answers/AnswerSplit.h"

namespace quorix {
namespace {

std::size_t FindEnd(const std::string& text, std::string_view chars) {
    if (chars.empty()) return std::string::npos;
    const std::size_t at = text.find(chars);
    return at < kMaxEndOffset ? at : std::string::npos;
}

}  // namespace

std::optional<tCutAnswer> TakeAnswer(std::string& collected, std::string_view partEndChars,
                                     std::string_view endChars) {
    std::size_t at = FindEnd(collected, partEndChars);
    std::size_t endLength = partEndChars.size();
    bool full = false;
    const std::size_t fullAt = FindEnd(collected, endChars);
    // On equal offsets the part end wins. For example, "12.5\r\nX" with full end "\r\n" and no
    // part end gives "12.5", line "12.5\r", and leaves "X".
    if (fullAt != std::string::npos && (at == std::string::npos || fullAt < at)) {
        at = fullAt;
        endLength = endChars.size();
        full = true;
    }
    if (at == std::string::npos) return std::nullopt;
    tCutAnswer cut{collected.substr(0, at), collected.substr(0, at + 1), full};
    collected.erase(0, at + endLength);
    return cut;
}

}  // namespace quorix
