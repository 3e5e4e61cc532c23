#include "engine/dispatch/HookBinding.h"

#include <mutex>
#include <string>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/device/RequestKeys.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "platform/keyhook/KeyHookApi.h"
#include "platform/keyhook/KeyHookLibrary.h"

namespace quorix {

// The hook library posts its key message under its own number; it is the
// program's WM_WINKEY.
static_assert(kQuorixHookKeyMessage == WM_WINKEY);

namespace {

class tKeyHookLibraryApi final : public tHookLibraryApi {
  public:
    explicit tKeyHookLibraryApi(std::unique_ptr<KeyHookLibrary> library) : library_(std::move(library)) {}
    void* GetHookRecPointer() override { return library_->GetHookRecPointer(); }
    bool InstallHook(MessagePoster& poster) override {
        return library_->InstallHook([&poster](std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) {
            // A request key another program holds reaches the focused
            // application as well; the hook still reports it. Said in the log
            // (once per key: the hook tells it once).
            if (msg == kQuorixHookKeyRefusedMessage) {
                FrmDiag().AddLog("Keyboard hook: key " + std::to_string(wParam) +
                                 " is held by another program; it also reaches the focused application");
                return;
            }
            poster.post(msg, wParam, lParam);
        });
    }
    bool UninstallHook() override { return library_->UninstallHook(); }
    void HookTastenDeactivate() override { library_->HookTastenDeactivate(); }
    void HookTasteActivate(int index) override { library_->HookTasteActivate(index); }
    bool HookIgnoreInjectedKeys(bool ignore) override { return library_->HookIgnoreInjectedKeys(ignore); }
    bool CanExpectOwnKeys() const override { return library_->CanExpectOwnKeys(); }
    void HookExpectOwnKey(std::uint32_t keycode) override { library_->HookExpectOwnKey(keycode); }
    bool HookWaitKeysReleased(std::chrono::milliseconds bound) override {
        return library_->HookWaitKeysReleased(bound);
    }

  private:
    std::unique_ptr<KeyHookLibrary> library_;
};

// The binding the key sink's announcements go to. The hook library is one
// per process, and so is the binding that has it installed. The lock is held
// while announcing, so a binding that uninstalls waits for a running
// announcement and is never called after.
std::mutex ownKeyMutex;
tHookBinding* ownKeyBinding = nullptr;

void tellOwnKeysTo(tHookBinding* binding) {
    std::lock_guard lock(ownKeyMutex);
    ownKeyBinding = binding;
}

void stopTellingOwnKeysTo(const tHookBinding* binding) {
    std::lock_guard lock(ownKeyMutex);
    if (ownKeyBinding == binding) ownKeyBinding = nullptr;
}

}  // namespace

void ExpectOwnKeyPress(std::uint32_t keycode) {
    std::lock_guard lock(ownKeyMutex);
    if (ownKeyBinding != nullptr) ownKeyBinding->ExpectOwnKey(keycode);
}

std::unique_ptr<tHookLibraryApi> LoadHookLibrary(const std::filesystem::path& path, std::string& error) {
    auto library = KeyHookLibrary::load(path, error);
    if (!library) return nullptr;
    return std::make_unique<tKeyHookLibraryApi>(std::move(library));
}

std::vector<int> HookKeysOfDevices(tDeviceSet& devices) {
    std::vector<int> keys;
    for (int i = 0; i < devices.Count(); ++i) {
        const tDevice& gauge = devices.At(i);
        if (!gauge.IsGauge()) continue;
        const auto add = [&](tDeviceFunction fn, bool can) {
            const tFunctionBinding& b = gauge.Binding(fn);
            if (can && b.Fkt == affKeyb && IsRequestKeyIndex(b.TasteKeyb)) keys.push_back(b.TasteKeyb);
        };
        add(dfAnforder, true);
        add(dfStartStop, gauge.Binding(dfAnforder).Fkt == affTimerOrButton);
        add(dfNullen, gauge.CanNullen());
        add(dfNullenAna, gauge.CanNullenAna());
        add(dfPreset, gauge.CanPreset());
        add(dfAbsolut, gauge.CanAbsolut());
        add(dfMeister, gauge.CanMeister());
        add(dfResetExtrem, gauge.CanResetExtrem());
        const bool startStopPause = gauge.CanStartStopPause();
        // A max/min gauge stops and pauses by key as well.
        const bool stopPause = startStopPause || gauge.CanMaxMin();
        add(dfStart, startStopPause);
        add(dfStop, stopPause);
        add(dfPause, stopPause);
        add(dfMaxMin, gauge.CanMaxMin());
        add(dfSkip, true);
    }
    return keys;
}

tHookBinding::tHookBinding(std::filesystem::path programFolder, MessagePoster& poster, bool noHook,
                           tHookLoader loader, bool ignoreInjected)
    : programFolder_(std::move(programFolder)),
      poster_(poster),
      noHook_(noHook),
      loader_(std::move(loader)),
      ignoreInjected_(ignoreInjected) {}

tHookBinding::~tHookBinding() {
    UnInstallZorvHook();
}

void tHookBinding::InstallZorvHook() {
    if (noHook_ || library_ != nullptr || !loader_) return;
    const std::filesystem::path path = programFolder_ / KeyHookLibrary::kFileName;
    try {
        std::string error;
        auto library = loader_(path, error);
        if (!library) {
            FrmDiag().AddLog("Keyboard hook not loaded: " + error);
            return;
        }
        hookRec_ = library->GetHookRecPointer();
        // Keys the program types (values, end keys) must never count as a
        // request key pressed by the operator; keys other programs inject
        // (a test tool, a remote session, an on-screen keyboard) do.
        const bool tellsOwnKeys = ignoreInjected_ && library->CanExpectOwnKeys();
        if (tellsOwnKeys) {
            library->HookIgnoreInjectedKeys(false);
        } else if (ignoreInjected_) {
            if (library->HookIgnoreInjectedKeys(true))
                FrmDiag().AddLog(
                    "Keyboard hook cannot tell the program's own keys; keys injected by other programs are "
                    "ignored too");
            else
                FrmDiag().AddLog("Keyboard hook cannot ignore the program's own keys");
        } else {
            library->HookIgnoreInjectedKeys(false);
        }
        if (!library->InstallHook(poster_)) {
            FrmDiag().AddLog("Keyboard hook not installed (no display)");
            return;
        }
        library_ = std::move(library);
        tellsOwnKeys_ = tellsOwnKeys;
        if (tellsOwnKeys_) tellOwnKeysTo(this);
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Keyboard hook not installed: ") + e.what());
    }
}

void tHookBinding::UnInstallZorvHook() {
    if (noHook_ || library_ == nullptr) return;
    stopTellingOwnKeysTo(this);
    tellsOwnKeys_ = false;
    auto library = std::move(library_);
    library->UninstallHook();
    // Freeing the library object unloads it.
}

void tHookBinding::ExpectOwnKey(std::uint32_t keycode) {
    if (library_ != nullptr && tellsOwnKeys_) library_->HookExpectOwnKey(keycode);
}

bool tHookBinding::WaitKeysReleased(std::chrono::milliseconds bound) {
    return library_ == nullptr || library_->HookWaitKeysReleased(bound);
}

void tHookBinding::ActivateZorvHookTasten(tDeviceSet& devices) {
    if (noHook_ || library_ == nullptr) return;
    library_->HookTastenDeactivate();
    for (const int key : HookKeysOfDevices(devices)) library_->HookTasteActivate(key);
}

}  // namespace quorix
