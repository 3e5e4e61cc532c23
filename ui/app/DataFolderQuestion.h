#pragma once

#include <optional>

namespace quorix {

// Where the data goes (the shared public folder or the personal one), asked
// at the first start; nothing when the question was closed unanswered.
std::optional<bool> askUsePublicDir(bool currentlyPublic);

}  // namespace quorix
