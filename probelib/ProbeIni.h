#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorix {

// Reads one key from an INI text held in memory, in the dialect the probe's
// flash blocks are written in: lines end at LF or after 511 characters,
// section and key names match without regard to ASCII case, "=" (or ":" when
// a line has no "=") separates name and value, ";" and "#" start comments
// outside double quotes, a quoted value loses its quotes (\" and "" inside
// stand for one quote). The text ends at its length or at its first zero
// byte. The result holds at most capacity - 1 characters; a missing section
// or key gives the default, cut the same way.
std::string readProbeIniValue(std::string_view text, std::string_view section, std::string_view key,
                              std::size_t capacity, std::string_view defaultValue = {});

}  // namespace quorix
