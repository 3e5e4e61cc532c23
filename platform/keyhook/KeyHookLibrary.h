#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/keyhook/KeyHookApi.h"

namespace quorix {

// The keyboard hook library bound by name at run time. A missing file or
// entry point leaves the hook unavailable; the rest of the program runs on
// without it (request keys then reach the program only through its own
// windows).
class KeyHookLibrary {
  public:
    // The library's file name in the program folder.
    static constexpr const char* kFileName = "ZorvFxHook.so";

    // Loads the library from `path` (a full path: the library is never
    // searched for) and binds its entry points. nullptr with the reason in
    // `error` when the file or an entry point is missing.
    static std::unique_ptr<KeyHookLibrary> load(const std::filesystem::path& path, std::string& error);
    // Uninstalls a running hook, then unloads the library.
    ~KeyHookLibrary();

    KeyHookLibrary(const KeyHookLibrary&) = delete;
    KeyHookLibrary& operator=(const KeyHookLibrary&) = delete;

    QuorixHookRec* GetHookRecPointer() { return getHookRecPointer_(); }
    // Where activated keys go: (message, wParam, lParam), called on the
    // hook's own thread; the message is kQuorixHookKeyMessage with the
    // virtual key in wParam.
    using Post = std::function<void(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam)>;
    // Starts reporting activated keys to `post`. False when the hook cannot
    // run (no X display).
    bool InstallHook(Post post);
    bool UninstallHook();
    void HookTastenDeactivate() { deactivate_(); }
    void HookTasteActivate(int index) { activate_(index); }
    // Keys the program types itself are not reported (when the library
    // offers the switch; false otherwise).
    bool HookIgnoreInjectedKeys(bool ignore);
    // Announces a press the program is about to inject (an X keycode), so
    // the hook does not take it for the operator's. False when the library
    // cannot tell own presses from others.
    bool HookExpectOwnKey(std::uint32_t keycode);
    bool CanExpectOwnKeys() const { return expectOwnKey_ != nullptr; }
    // Waits (at most `bound`) until no key the hook took is held down; false
    // when one still is. True at once with a library that cannot tell.
    bool HookWaitKeysReleased(std::chrono::milliseconds bound);

  private:
    KeyHookLibrary() = default;

    void* handle_ = nullptr;
    GetHookRecPointerFn getHookRecPointer_ = nullptr;
    InstallHookFn install_ = nullptr;
    UninstallHookFn uninstall_ = nullptr;
    HookTastenDeactivateFn deactivate_ = nullptr;
    HookTasteActivateFn activate_ = nullptr;
    HookIgnoreInjectedKeysFn ignoreInjected_ = nullptr;
    HookExpectOwnKeyFn expectOwnKey_ = nullptr;
    HookWaitKeysReleasedFn waitKeysReleased_ = nullptr;
    Post post_;
    QuorixHookTarget target_{};
    bool installed_ = false;
};

}  // namespace quorix
