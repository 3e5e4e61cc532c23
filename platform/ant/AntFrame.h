#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorix {

// One message of the ANT serial protocol: sync 0xA4, data length, message id,
// data, and an XOR of every byte before the checksum.
struct AntFrame {
    std::uint8_t id = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const AntFrame&) const = default;
};

inline constexpr std::uint8_t kAntSync = 0xA4;
// Longer than any message a stick sends; a bigger length byte is taken as noise.
inline constexpr std::size_t kAntMaxDataLength = 32;

std::uint8_t antChecksum(std::span<const std::uint8_t> bytes);

// The bytes on the wire for a message; data longer than kAntMaxDataLength is
// a programming error and yields an empty vector.
std::vector<std::uint8_t> encodeAntFrame(std::uint8_t id, std::span<const std::uint8_t> data);

// Splits a byte stream into frames. Bytes before a sync byte are skipped; a
// frame with a bad checksum or an impossible length is dropped and the search
// starts again one byte after its sync, so a good frame hidden behind noise
// is still found.
class AntFrameReader {
  public:
    // Appends bytes and returns every frame completed by them.
    std::vector<AntFrame> push(std::span<const std::uint8_t> bytes);

    std::uint64_t checksumErrors() const { return checksumErrors_; }
    std::uint64_t skippedBytes() const { return skippedBytes_; }
    void reset();

  private:
    std::vector<std::uint8_t> pending_;
    std::uint64_t checksumErrors_ = 0;
    std::uint64_t skippedBytes_ = 0;
};

}  // namespace quorix
