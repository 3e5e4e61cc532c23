#include "engine/outputs/SpreadsheetRoad.h"

#include <utility>

namespace quorix {

void tPlainSpreadsheetRoad::After(std::function<void()> work) {
    if (!Taken()) {
        work();
        return;
    }
    queued_.push_back(std::move(work));
}

void tPlainSpreadsheetRoad::Leave() {
    if (--depth_ > 0) return;
    // Each piece of work may take the road again and queue more behind it.
    while (!Taken() && !queued_.empty()) {
        auto work = std::move(queued_.front());
        queued_.erase(queued_.begin());
        work();
    }
}

}  // namespace quorix
