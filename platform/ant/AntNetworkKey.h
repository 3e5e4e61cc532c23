#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorix {

// The 8-byte private key of the ANT network the gauges use. It is a setting
// of the installation; the type deliberately has no way to print itself, and
// whoever holds one hands it only to ANT_SetNetworkKey.
class AntNetworkKey {
  public:
    // Sixteen hexadecimal digits, optionally grouped by '-', ':' or blanks
    // ("01-23-45-67-89-AB-CD-EF"); nullopt for anything else.
    static std::optional<AntNetworkKey> parse(std::string_view text);

    // The environment variable QUORIX_ANT_NETWORK_KEY, when set and valid.
    static std::optional<AntNetworkKey> fromEnvironment();

    AntNetworkKey(const AntNetworkKey&) = default;
    AntNetworkKey& operator=(const AntNetworkKey&) = default;
    ~AntNetworkKey();

    // For the library call, which takes a non-const pointer.
    std::uint8_t* data() { return bytes_.data(); }
    const std::array<std::uint8_t, 8>& bytes() const { return bytes_; }

  private:
    AntNetworkKey() = default;
    std::array<std::uint8_t, 8> bytes_{};
};

}  // namespace quorix
