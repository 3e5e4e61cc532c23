#pragma once

#include <string_view>

namespace quorix {

// Language of the serial component's error texts.
enum class TLanguage : unsigned char { German, English };

// Error numbers of the serial component.
enum CommError : int {
    ceNone = 0,
    ceAlreadyOpen = 1,
    ceAlreadyClosed = 2,
    ceClosed = 3,
    ceBreak = 4,
    ceFrame = 5,
    ceMode = 6,
    ceCharsLost = 7,
    ceParity = 8,
    ceInQueueOverload = 9,
    ceOutQueueOverload = 10,
    ceCannotOpen = 11,
};

// The text of an error number in the given language (UTF-8); empty for a
// number without a text.
std::string_view CommErrorText(int error, TLanguage language);

}  // namespace quorix
