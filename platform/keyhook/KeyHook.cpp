#include "platform/keyhook/KeyHook.h"

#include <algorithm>

#include "platform/keyhook/KeyHookApi.h"

namespace quorix {

KeyHook::KeyHook(Now now) : now_(std::move(now)) {}

KeyHook::~KeyHook() {
    uninstall();
}

bool KeyHook::install(std::unique_ptr<KeyEventSource> source, Post post) {
    uninstall();
    std::lock_guard lock(mutex_);
    down_.reset();
    ranOutIn_.store(kNoPress);
    // The handler is set before the source runs and the source is stopped
    // before it is cleared, so the source thread never sees it change.
    post_ = std::move(post);
    if (!source->start([this](std::uint16_t vk, bool pressed, bool injected, std::uint32_t code) {
            onKey(vk, pressed, injected, code);
        })) {
        post_ = nullptr;
        return false;
    }
    source_ = std::move(source);
    takeActiveKeys();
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

void KeyHook::deactivateAll() {
    active_ = 0;
    std::lock_guard lock(mutex_);
    takeActiveKeys();
}

void KeyHook::activate(int index) {
    if (index < 1 || index > static_cast<int>(kRequestKeys.size())) return;
    active_.fetch_or(static_cast<std::uint16_t>(1u << (index - 1)));
    std::lock_guard lock(mutex_);
    takeActiveKeys();
}

void KeyHook::takeActiveKeys() {
    if (!source_) return;
    std::vector<std::uint16_t> vks;
    const std::uint16_t mask = active_.load();
    for (std::size_t i = 0; i < kRequestKeys.size(); ++i)
        if ((mask & (1u << i)) != 0) vks.push_back(kRequestKeys[i]);
    // Told once per key and install: the program's log says it once.
    source_->takeKeys(std::move(vks), [this](std::uint16_t vk) {
        if (post_) post_(kQuorixHookKeyRefusedMessage, vk, 0);
    });
}

void KeyHook::expectOwnKey(std::uint32_t code) {
    {
        std::lock_guard lock(echoMutex_);
        const auto now = now_();
        dropExpired(now);
        if (echoes_.size() >= kMaxEchoes) echoes_.erase(echoes_.begin());
        echoes_.push_back(Echo{code, now + kEchoLife});
    }
    // A request key the hook has taken must still reach the focused
    // application when the program types it as an end key.
    if (const std::shared_ptr<KeyEventSource> source = runningSource()) source->lendKey(code);
}

bool KeyHook::waitKeysReleased(std::chrono::milliseconds bound) {
    const std::shared_ptr<KeyEventSource> source = runningSource();
    if (!source) return true;
    // Read before the wait: a release during it ends the press it met.
    const std::uint64_t press = pressesEnded_.load();
    // This press has outlasted a wait already: asked, not waited for.
    if (ranOutIn_.load() == press) bound = std::chrono::milliseconds(0);
    if (source->waitKeysReleased(bound)) return true;
    ranOutIn_.store(press);
    return false;
}

std::shared_ptr<KeyEventSource> KeyHook::runningSource() const {
    std::lock_guard lock(mutex_);
    return source_;
}

std::size_t KeyHook::pendingOwnKeys() {
    std::lock_guard lock(echoMutex_);
    dropExpired(now_());
    return echoes_.size();
}

void KeyHook::dropExpired(std::chrono::steady_clock::time_point now) {
    std::erase_if(echoes_, [now](const Echo& e) { return e.expires <= now; });
}

bool KeyHook::takeOwnEcho(std::uint32_t code) {
    std::lock_guard lock(echoMutex_);
    if (echoes_.empty()) return false;
    dropExpired(now_());
    const auto it =
        std::find_if(echoes_.begin(), echoes_.end(), [code](const Echo& e) { return e.code == code; });
    if (it == echoes_.end()) return false;
    echoes_.erase(it);
    return true;
}

void KeyHook::onKey(std::uint16_t vk, bool pressed, bool injected, std::uint32_t code) {
    // The program's own press is matched before anything else, whatever the
    // key, so the announcements of ordinary typed characters are used up by
    // their echoes rather than left to expire.
    const bool own = pressed && injected && takeOwnEcho(code);
    // Only request keys are looked at; any other key is dropped at once and
    // leaves no trace here.
    std::size_t index = kRequestKeys.size();
    for (std::size_t i = 0; i < kRequestKeys.size(); ++i)
        if (kRequestKeys[i] == vk) index = i;
    if (index == kRequestKeys.size()) return;
    if (!pressed) {
        down_.reset(index);
        if (down_.none()) pressesEnded_.fetch_add(1);
        return;
    }
    // The program's own press is not marked as held: were its release lost
    // (the key is lent back to the focused application for it), every later
    // press of the key would count as a repeat and never be reported.
    if (own || (injected && ignoreInjected_)) return;
    // A held key repeats as presses without releases.
    if (down_.test(index)) return;
    down_.set(index);
    if ((active_.load() & (1u << index)) != 0) post_(kQuorixHookKeyMessage, vk, 0);
}

}  // namespace quorix
