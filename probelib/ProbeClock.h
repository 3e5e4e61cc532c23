#pragma once

#include <chrono>
#include <cstdint>

namespace quorix {

// Microsecond time source of the probe library. The library stands alone (it
// links nothing of the program), so it carries its own small seam; tests
// inject a clock they step by hand.
class ProbeClock {
  public:
    virtual ~ProbeClock() = default;
    virtual std::uint64_t nowUs() const = 0;
};

class SteadyProbeClock final : public ProbeClock {
  public:
    std::uint64_t nowUs() const override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
};

}  // namespace quorix
