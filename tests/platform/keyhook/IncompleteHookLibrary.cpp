// Exports only some of the hook library's entry points.
#include "platform/keyhook/KeyHookApi.h"

namespace {
QuorixHookRec record{sizeof(QuorixHookRec), 1};
}

extern "C" {
QuorixHookRec* GetHookRecPointer() {
    return &record;
}
std::int32_t InstallHook(const QuorixHookTarget*) {
    return 1;
}
}
