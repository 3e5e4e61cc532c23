#include "platform/keyhook/KeyHook.h"

#include "foundation/WindowMessages.h"

namespace quorix {

KeyHook::~KeyHook() {
    uninstall();
}

bool KeyHook::install(std::unique_ptr<KeyEventSource> source, Post post) {
    uninstall();
    std::lock_guard lock(mutex_);
    down_.reset();
    // The handler is set before the source runs and the source is stopped
    // before it is cleared, so the source thread never sees it change.
    post_ = std::move(post);
    if (!source->start(
            [this](std::uint16_t vk, bool pressed, bool injected) { onKey(vk, pressed, injected); })) {
        post_ = nullptr;
        return false;
    }
    source_ = std::move(source);
    return true;
}

void KeyHook::uninstall() {
    std::lock_guard lock(mutex_);
    if (source_) {
        source_->stop();
        source_.reset();
    }
    post_ = nullptr;
}

bool KeyHook::installed() const {
    std::lock_guard lock(mutex_);
    return source_ != nullptr;
}

void KeyHook::activate(int index) {
    if (index < 1 || index > static_cast<int>(kRequestKeys.size())) return;
    active_.fetch_or(static_cast<std::uint16_t>(1u << (index - 1)));
}

void KeyHook::onKey(std::uint16_t vk, bool pressed, bool injected) {
    // Only request keys are looked at; any other key is dropped at once and
    // leaves no trace here.
    std::size_t index = kRequestKeys.size();
    for (std::size_t i = 0; i < kRequestKeys.size(); ++i)
        if (kRequestKeys[i] == vk) index = i;
    if (index == kRequestKeys.size()) return;
    if (!pressed) {
        down_.reset(index);
        return;
    }
    // A held key repeats as presses without releases.
    if (down_.test(index)) return;
    down_.set(index);
    if (injected && ignoreInjected_) return;
    if ((active_.load() & (1u << index)) != 0) post_(WM_WINKEY, vk, 0);
}

}  // namespace quorix
