#include "ui/widgets/InfoWindowRules.h"

#include <algorithm>
#include <chrono>

namespace quorix {
namespace {

// The wait pumps in small steps so the window keeps painting and a show
// from a nested handler is seen at once.
constexpr std::uint64_t kPumpStepMs = 20;

}  // namespace

bool InfoWindowHolds::Show(std::uint32_t minTime) {
    ++shows_;
    const bool creates = !active_;
    if (creates) {
        active_ = true;
        count_ = 1;
        minTime_ = minTime;
    } else {
        ++count_;
    }
    timerTick_ = clock_.nowMs();
    return creates;
}

void InfoWindowHolds::ShowFailed() {
    active_ = false;
    count_ = 0;
}

std::uint64_t InfoWindowHolds::RemainingMs() const {
    const std::uint64_t elapsed = clock_.nowMs() - timerTick_;
    return elapsed >= minTime_ ? 0 : minTime_ - elapsed;
}

bool InfoWindowHolds::waitMinTime() {
    const std::uint64_t showsAtStart = shows_;
    // Bounded by the minimum time as it stood at the start, whatever the
    // clock does: a clock that stands still cannot keep the loop going.
    std::uint64_t rounds = RemainingMs() / kPumpStepMs + 2;
    while (active_ && shows_ == showsAtStart && rounds-- > 0) {
        const std::uint64_t remaining = RemainingMs();
        if (remaining == 0) break;
        loop_.pumpFor(std::chrono::milliseconds(std::min(remaining, kPumpStepMs)));
    }
    return shows_ == showsAtStart;
}

InfoWindowHolds::Removal InfoWindowHolds::RemoveInfo() {
    if (!active_) return Removal::NoWindow;
    if (count_ > 1) {
        --count_;
        return Removal::StillHeld;
    }
    waitMinTime();
    if (!active_) return Removal::NoWindow;
    if (count_ > 1) {
        --count_;
        return Removal::StillHeld;
    }
    active_ = false;
    count_ = 0;
    return Removal::Close;
}

InfoWindowHolds::Removal InfoWindowHolds::RemoveAllInfo() {
    if (!active_) return Removal::NoWindow;
    const std::int32_t holdsAtCall = count_;
    waitMinTime();
    if (!active_) return Removal::NoWindow;
    count_ = std::max(0, count_ - holdsAtCall);
    if (count_ > 0) return Removal::StillHeld;
    active_ = false;
    return Removal::Close;
}

InfoLayout LayoutInfoWindow(const InfoLayoutInput& in) {
    InfoLayout out;
    const int wider = std::max(in.label1Width, in.label2Width);
    const int w = wider + 3 * in.labelLeft;
    out.labelWidth = w - 3 * in.labelLeft;
    out.label2Top = in.label1Top + in.label1Height;
    out.clientWidth = in.clientWidth;
    out.bevelWidth = -1;
    if (in.clientWidth < w) {
        out.clientWidth = w;
        out.bevelWidth = w - 3 * in.bevelLeft;
    }
    out.clientHeight = (in.hasText2 ? out.label2Top + in.label2Height : out.label2Top) + 3 * in.bevelLeft;
    out.bevelHeight = out.clientHeight - 2 * in.bevelLeft;
    return out;
}

}  // namespace quorix
