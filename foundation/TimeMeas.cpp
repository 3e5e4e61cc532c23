/*
 * Holds the process-wide stopwatch, made and started on the first call.
 */
#include "foundation/TimeMeas.h"

namespace quorix {

tTimeMeas& TimeMeas() {
    static tTimeMeas meas;
    return meas;
}

}  // namespace quorix
