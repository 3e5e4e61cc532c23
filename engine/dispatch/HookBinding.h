#pragma once

// The data module's binding of the keyboard hook library: loaded by its full
// path from the program folder at run time, installed with the main window's
// poster, and told which request keys are bound to a gauge function, so that
// only those keys are reported. Without the library (or without a display)
// the program runs on and request keys reach it only through its own
// windows. Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorix {

class MessagePoster;
class tDeviceSet;

// The five entry points of the hook library, and its switch for the keys the
// program types itself.
class tHookLibraryApi {
  public:
    virtual ~tHookLibraryApi() = default;
    virtual void* GetHookRecPointer() = 0;
    // False when the hook cannot run (no X display).
    virtual bool InstallHook(MessagePoster& poster) = 0;
    virtual bool UninstallHook() = 0;
    virtual void HookTastenDeactivate() = 0;
    virtual void HookTasteActivate(int index) = 0;
    // False when the library lacks the switch.
    virtual bool HookIgnoreInjectedKeys(bool ignore) = 0;
    // Whether the library can be told of the program's own presses; an older
    // library cannot.
    virtual bool CanExpectOwnKeys() const { return false; }
    // The program is about to inject a press of the key with this X keycode.
    virtual void HookExpectOwnKey(std::uint32_t /*keycode*/) {}
    // Waits (at most `bound`) until no request key the hook took is held
    // down; false when one still is. An older library cannot tell: true.
    virtual bool HookWaitKeysReleased(std::chrono::milliseconds /*bound*/) { return true; }
};

// How long a value for the keyboard waits for a request key still held
// down. A request key is typically still down when its value is ready (the
// gauge answers within milliseconds); one held longer (a foot pedal kept
// down) gets the value not typed rather than the program stopped.
inline constexpr std::chrono::milliseconds kHeldRequestKeyWait{2000};

// Loads the library at a full path; nullptr with the reason in `error`.
using tHookLoader =
    std::function<std::unique_ptr<tHookLibraryApi>(const std::filesystem::path& path, std::string& error)>;

// The loader of the real library (platform/keyhook).
std::unique_ptr<tHookLibraryApi> LoadHookLibrary(const std::filesystem::path& path, std::string& error);

// Request-key indexes (1 to 16) a gauge's bindings need reported: the
// request key, the timer key of a timer-bound gauge, the keys of the
// functions the gauge can perform and the skip key. A key may appear twice.
std::vector<int> HookKeysOfDevices(tDeviceSet& devices);

class tHookBinding {
  public:
    // `programFolder` holds the library; with `noHook` (command-line switch
    // NOHOOK) nothing is ever loaded. The poster must outlive the binding.
    // With `ignoreInjected` the keys the program types itself are not
    // reported: only those, announced through ExpectOwnKeyPress, when the
    // library can tell them; every key injected through XTest (a test tool
    // such as xdotool or a remote session too) with an older library.
    // Without it every key is reported, the program's own included.
    tHookBinding(std::filesystem::path programFolder, MessagePoster& poster, bool noHook,
                 tHookLoader loader = LoadHookLibrary, bool ignoreInjected = true);
    ~tHookBinding();
    tHookBinding(const tHookBinding&) = delete;
    tHookBinding& operator=(const tHookBinding&) = delete;

    // Loads and installs the hook; any failure leaves it off (logged).
    void InstallZorvHook();
    // Uninstalls the hook and frees the library.
    void UnInstallZorvHook();
    // Deactivates every key, then activates the keys the gauges need.
    void ActivateZorvHookTasten(tDeviceSet& devices);

    // Tells the installed hook the program is about to inject a press of
    // this X keycode (see ExpectOwnKeyPress).
    void ExpectOwnKey(std::uint32_t keycode);
    // Before the program types a value: waits (at most `bound`) until no
    // request key the hook took is held down. While one is, its grab takes
    // every key, and the value would be lost unseen. False when one still
    // is after the bound; true without an installed hook.
    bool WaitKeysReleased(std::chrono::milliseconds bound);

    bool ZorvFxHookOk() const { return library_ != nullptr; }
    // Only the program's own presses are ignored (not every injected one).
    bool TellsOwnKeys() const { return tellsOwnKeys_; }
    bool NoHook() const { return noHook_; }
    // What GetHookRecPointer gave; kept, not used.
    void* HookRec() const { return hookRec_; }

  private:
    std::filesystem::path programFolder_;
    MessagePoster& poster_;
    bool noHook_;
    tHookLoader loader_;
    bool ignoreInjected_;
    std::unique_ptr<tHookLibraryApi> library_;  // set while the hook is installed
    void* hookRec_ = nullptr;
    bool tellsOwnKeys_ = false;
};

// The observer the program's key sink calls before each press it injects:
// passed on to the binding whose hook is installed (the last one installed;
// none: dropped). Any thread.
void ExpectOwnKeyPress(std::uint32_t keycode);

}  // namespace quorix
