#pragma once

// Small readers and writers of the texts that parameter commands and
// answers carry.

#include <string>
#include <string_view>

namespace quorix {

bool HasParamText(std::string_view text, std::string_view what);
// The text as an integer; `fallback` when it is none.
int ParamIntOf(std::string_view text, int fallback);
// The first character as a digit; 0 when it is none.
int ParamDigitOf(std::string_view text);
// A warning limit in tens of percent (0 to 9) as the two digits a command
// carries ("00" to "90").
std::string TwoDigitsTolW(int tolW);

}  // namespace quorix
