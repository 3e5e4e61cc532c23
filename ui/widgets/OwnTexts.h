#pragma once

namespace quorix {

// A widget whose texts are its own and not the form's (a log, what the
// operator typed): the language walk over a form leaves it, and everything
// it holds, as it is. Set as a dynamic property, true.
inline constexpr const char* kOwnTextsProperty = "quorixOwnTexts";

}  // namespace quorix
