/*
 * Turns the environment Qt reads into a name for the session's display, then turns that name into
 * a key fit for file and pipe names. SessionDisplayName asks XDisplayQtWillOpen first and
 * normalizes any X display it gets. It falls back to the Wayland display only when no X display is
 * opened and the platform is Wayland. SessionDisplayKey replaces unsafe characters and, when the
 * result is too long, shortens it and appends StableHash of the whole name.
 */
#include "platform/display/SessionDisplay.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/display/DisplayWait.h"

namespace quorix {

namespace {

// Long enough for any local or forwarded display; short enough that the
// runtime folder's socket names stay within a socket address.
constexpr std::size_t kMaxKey = 40;
// A long key is these 23 characters, a dash and 16 hex digits of the hash: 23 + 1 + 16 = 40,
// exactly kMaxKey.
constexpr std::size_t kKeptOfALongKey = 23;

// FNV-1a: stable from run to run, unlike the hashes of the library.
std::uint64_t StableHash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool IsWaylandPlatform(std::string_view qpa) {
    // Only the first entry of a list counts, cut at ';' or ':', so "wayland-egl;xcb" gives
    // "wayland-egl", a Wayland platform; an unset or empty platform also counts as Wayland.
    const std::string_view first = qpa.substr(0, qpa.find_first_of(";:"));
    return first.empty() || first.substr(0, 7) == "wayland";
}

}  // namespace

std::string NormalXDisplay(std::string_view name) {
    // The last colon splits host from number, so "unix:0.0" becomes ":0" and "remote:10.1" becomes
    // "remote:10".
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::string(name);
    std::string_view host = name.substr(0, colon);
    std::string_view number = name.substr(colon + 1);
    if (host == "unix") host = {};
    if (const std::size_t dot = number.find('.'); dot != std::string_view::npos)
        number = number.substr(0, dot);
    return std::string(host) + ":" + std::string(number);
}

std::string SessionDisplayName(const char* qpaPlatform, const char* waylandDisplay, const char* display) {
    if (const std::optional<std::string> x = XDisplayQtWillOpen(qpaPlatform, waylandDisplay, display))
        return NormalXDisplay(*x);
    if (IsWaylandPlatform(qpaPlatform ? qpaPlatform : "")) return waylandDisplay ? waylandDisplay : "";
    return {};
}

std::string SessionDisplayNameFromProcess() {
    return SessionDisplayName(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                              std::getenv("DISPLAY"));
}

std::string SessionDisplayKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        key += kept ? c : '_';
    }
    if (key.size() <= kMaxKey) return key;
    char hash[17];
    // The original name is hashed, not the cleaned key, so two long names that differ only in
    // replaced characters still get different keys; 16 hex digits plus the terminator fill the
    // 17-byte buffer.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(StableHash(name)));
    return key.substr(0, kKeptOfALongKey) + "-" + hash;
}

}  // namespace quorix
