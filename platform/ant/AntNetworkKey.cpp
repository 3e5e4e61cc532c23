/*
 * Turns sixteen hex digits into the 8-byte ANT network key and clears the bytes when a key object
 * is destroyed.
 */
#include "platform/ant/AntNetworkKey.h"

#include <cstdlib>

namespace quorix {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

AntNetworkKey::~AntNetworkKey() {
    // The volatile pointer keeps the compiler from dropping stores to memory that is about to be
    // freed.
    volatile std::uint8_t* wipe = bytes_.data();
    for (std::size_t i = 0; i < bytes_.size(); ++i) wipe[i] = 0;
}

std::optional<AntNetworkKey> AntNetworkKey::parse(std::string_view text) {
    AntNetworkKey key;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '-' || c == ':' || c == ' ') continue;
        const int value = hexValue(c);
        // A seventeenth digit fails at once.
        if (value < 0 || digits >= 16) return std::nullopt;
        // Two digits fill one byte, high nibble first, so "AB" gives 0xAB.
        key.bytes_[digits / 2] = static_cast<std::uint8_t>(key.bytes_[digits / 2] << 4 | value);
        ++digits;
    }
    if (digits != 16) return std::nullopt;
    return key;
}

std::optional<AntNetworkKey> AntNetworkKey::fromEnvironment() {
    const char* text = std::getenv("QUORIX_ANT_NETWORK_KEY");
    return text ? parse(text) : std::nullopt;
}

}  // namespace quorix
