/*
 * Loads the keyboard hook library from the program folder through an injectable loader, installs
 * it with the message poster, and activates the request keys that the gauges' function bindings
 * name. tKeyHookLibraryApi adapts the loaded KeyHookLibrary to the tHookLibraryApi interface by
 * forwarding each call. ActivateZorvHookTasten has an effect only after InstallZorvHook has
 * succeeded. The hook is uninstalled when the binding is destroyed.
 */
#include "engine/HookBinding.h"

#include "engine/Device.h"
#include "engine/DeviceSet.h"
#include "engine/RequestKeys.h"
#include "foundation/DiagLog.h"
#include "platform/keyhook/KeyHookLibrary.h"

namespace quorix {

namespace {

class tKeyHookLibraryApi final : public tHookLibraryApi {
  public:
    explicit tKeyHookLibraryApi(std::unique_ptr<KeyHookLibrary> library) : library_(std::move(library)) {}
    void* GetHookRecPointer() override { return library_->GetHookRecPointer(); }
    bool InstallHook(MessagePoster& poster) override { return library_->InstallHook(poster); }
    bool UninstallHook() override { return library_->UninstallHook(); }
    void HookTastenDeactivate() override { library_->HookTastenDeactivate(); }
    void HookTasteActivate(int index) override { library_->HookTasteActivate(index); }
    bool HookIgnoreInjectedKeys(bool ignore) override { return library_->HookIgnoreInjectedKeys(ignore); }

  private:
    std::unique_ptr<KeyHookLibrary> library_;
};

}  // namespace

// Returns null when loading fails; `error` then holds whatever KeyHookLibrary::load wrote into it.
std::unique_ptr<tHookLibraryApi> LoadHookLibrary(const std::filesystem::path& path, std::string& error) {
    auto library = KeyHookLibrary::load(path, error);
    if (!library) return nullptr;
    return std::make_unique<tKeyHookLibraryApi>(std::move(library));
}

// Keys are gathered gauge by gauge in function order. A function contributes only when it is bound
// to the keyboard with a valid request key index and the gauge supports it. Two gauges sharing a
// key add it twice.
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
        // Start/stop counts only when the request function is bound to timer-or-button.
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

// Does nothing when hooking is switched off, when a library is already held or when no loader is
// set. The loaded library is kept only after InstallHook succeeds; on any earlier return it is
// freed when the local goes out of scope.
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
        // request key pressed by the operator.
        if (!library->HookIgnoreInjectedKeys(ignoreInjected_) && ignoreInjected_)
            FrmDiag().AddLog("Keyboard hook cannot ignore the program's own keys");
        if (!library->InstallHook(poster_)) {
            FrmDiag().AddLog("Keyboard hook not installed (no display)");
            return;
        }
        library_ = std::move(library);
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Keyboard hook not installed: ") + e.what());
    }
}

// The library is moved out first, so `library_` is already null while UninstallHook runs.
void tHookBinding::UnInstallZorvHook() {
    if (noHook_ || library_ == nullptr) return;
    auto library = std::move(library_);
    library->UninstallHook();
    // Freeing the library object unloads it.
}

void tHookBinding::ActivateZorvHookTasten(tDeviceSet& devices) {
    if (noHook_ || library_ == nullptr) return;
    // All keys are deactivated first, so keys of removed devices or changed bindings stop counting
    // before the current set is activated.
    library_->HookTastenDeactivate();
    for (const int key : HookKeysOfDevices(devices)) library_->HookTasteActivate(key);
}

}  // namespace quorix
