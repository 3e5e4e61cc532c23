#pragma once

#include <cstdint>
#include <optional>

#include "foundation/Clock.h"

namespace quorix {

// What became of a request key.
enum class KeyVerdict {
    Ignored,   // too soon after the previous key: nothing, not even a log line
    Blocked,   // the device set is being rebuilt or the program closes
    HandedOn,  // goes to the request triggers
};

// The timing rule of the request keys: a key handed on blocks further keys
// for 100 ms (a key held down repeats, and the hook may see both press
// paths), a key that arrives while the program cannot take it blocks them
// for 10.1 s, so the keys the operator hammers during a rebuild do not all
// fire at once afterwards. The tick counter is the program's 64-bit clock,
// so the rule keeps working however long the machine runs.
class RequestKeyGate {
  public:
    explicit RequestKeyGate(const Clock& clock) : clock_(clock) {}

    // `blocked`: the device set is being built or cleared, or the program closes.
    KeyVerdict onKey(bool blocked);

  private:
    const Clock& clock_;
    std::optional<std::uint64_t> winKeyTick_;  // keys are ignored until this + 100 ms
};

}  // namespace quorix
