// The exported entry points of the keyboard hook library.

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/keyhook/KeyHook.h"
#include "platform/keyhook/KeyHookApi.h"
#include "platform/keyhook/XInputKeySource.h"

namespace {

quorix::KeyHook& hook() {
    static quorix::KeyHook instance;
    return instance;
}

QuorixHookRec record{sizeof(QuorixHookRec), 1};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) QuorixHookRec* GetHookRecPointer() {
    return &record;
}

__attribute__((visibility("default"))) std::int32_t InstallHook(const QuorixHookTarget* target) {
    if (target == nullptr || target->post == nullptr) return 0;
    const QuorixHookTarget copy = *target;
    const bool running = hook().install(std::make_unique<quorix::XInputKeySource>(),
                                        [copy](std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) {
                                            copy.post(copy.context, msg, wParam, lParam);
                                        });
    return running ? 1 : 0;
}

__attribute__((visibility("default"))) bool UninstallHook() {
    hook().uninstall();
    return true;
}

__attribute__((visibility("default"))) void HookTastenDeactivate() {
    hook().deactivateAll();
}

__attribute__((visibility("default"))) void HookTasteActivate(std::int32_t index) {
    hook().activate(index);
}

__attribute__((visibility("default"))) void HookIgnoreInjectedKeys(std::int32_t ignore) {
    hook().ignoreInjected(ignore != 0);
}

__attribute__((visibility("default"))) void HookExpectOwnKey(std::int32_t keycode) {
    hook().expectOwnKey(static_cast<std::uint32_t>(keycode));
}

__attribute__((visibility("default"))) std::int32_t HookWaitKeysReleased(std::int32_t boundMs) {
    return hook().waitKeysReleased(std::chrono::milliseconds(std::max(boundMs, 0))) ? 1 : 0;
}

}  // extern "C"
