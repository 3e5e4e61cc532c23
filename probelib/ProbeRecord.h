/*
 * Views a caller-owned 100-byte record through a span, so every setter writes straight into the
 * caller's buffer. Integers are stored little-endian, and text fields are NUL-padded.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "probelib/Zelbrin.h"

namespace quorix {

// Reads and writes the fields of the 100-byte probe record that crosses the
// library boundary; its layout is fixed, so every field is placed by offset.
class ProbeRecord {
  public:
    static constexpr std::size_t kSize = QZV_RECORD_SIZE;
    static constexpr std::size_t kDescriptionSize = 40;
    static constexpr std::size_t kPathSize = 7;
    static constexpr std::size_t kSerialChars = 11;

    explicit ProbeRecord(std::span<std::uint8_t, kSize> bytes) : bytes_(bytes) {}

    std::uint32_t status() const { return get32(QZV_RECORD_STATUS); }
    void setStatus(std::uint32_t bits) { put32(QZV_RECORD_STATUS, bits); }
    std::uint8_t depth() const { return bytes_[QZV_RECORD_DEPTH]; }
    std::uint8_t hostController() const { return bytes_[QZV_RECORD_PATH]; }
    // Reads 12 bytes and stops at the first NUL. An unterminated field yields all 12 characters.
    std::string serial() const { return text(QZV_RECORD_SERIAL, kSerialChars + 1); }
    std::uint32_t handle() const { return get32(QZV_RECORD_HANDLE); }
    void setHandle(std::uint32_t handle) { put32(QZV_RECORD_HANDLE, handle); }
    // Always writes 29 bytes. Longer text is cut with no terminator.
    void setIdentification(std::string_view text) { putText(QZV_RECORD_IDENT, 29, text); }
    // Forgets what open wrote: identification text and handle.
    void clearOpenState() {
        setStatus(0);
        // Zeroes everything from the identification offset to the record's end, including any
        // field placed after it.
        std::fill(bytes_.begin() + QZV_RECORD_IDENT, bytes_.end(), std::uint8_t{0});
    }

  private:
    std::uint32_t get32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_[at]) | (static_cast<std::uint32_t>(bytes_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::string text(std::size_t at, std::size_t size) const {
        std::string_view chars(reinterpret_cast<const char*>(bytes_.data() + at), size);
        // With no NUL, find returns npos, and substr then keeps the whole field.
        return std::string(chars.substr(0, chars.find('\0')));
    }
    void putText(std::size_t at, std::size_t size, std::string_view text) {
        for (std::size_t i = 0; i < size; ++i)
            bytes_[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{0};
    }

    std::span<std::uint8_t, kSize> bytes_;
};

}  // namespace quorix
