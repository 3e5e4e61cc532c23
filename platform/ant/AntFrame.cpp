/*
 * Encodes ANT messages and cuts a byte stream back into them. Both directions use the XOR checksum
 * over every byte before it. The reader keeps a tail that is not yet complete in pending_ between
 * push calls, and it counts skipped bytes and checksum failures until the caller asks for them.
 */
#include "platform/ant/AntFrame.h"

#include <algorithm>

namespace quorix {

std::uint8_t antChecksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum ^= b;
    return sum;
}

std::vector<std::uint8_t> encodeAntFrame(std::uint8_t id, std::span<const std::uint8_t> data) {
    if (data.size() > kAntMaxDataLength) return {};
    // Four bytes wrap the data (sync, length, id, checksum), so three data bytes make a seven-byte
    // frame.
    std::vector<std::uint8_t> out(data.size() + 4);
    out[0] = kAntSync;
    out[1] = static_cast<std::uint8_t>(data.size());
    out[2] = id;
    std::copy(data.begin(), data.end(), out.begin() + 3);
    out.back() = antChecksum(std::span(out).first(out.size() - 1));
    return out;
}

void AntFrameReader::reset() {
    pending_.clear();
}

std::vector<AntFrame> AntFrameReader::push(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<AntFrame> frames;
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        if (pending_[pos] != kAntSync) {
            ++pos;
            ++skippedBytes_;
            continue;
        }
        // A sync byte without its length byte stays in pending_ for the next push.
        if (pending_.size() - pos < 2) break;
        const std::size_t length = pending_[pos + 1];
        if (length > kAntMaxDataLength) {
            ++pos;
            ++skippedBytes_;
            continue;
        }
        const std::size_t total = length + 4;
        // An incomplete frame is kept from its sync byte on, so the next push can complete it.
        if (pending_.size() - pos < total) break;
        const auto frame = std::span(pending_).subspan(pos, total);
        // On a bad checksum only the sync byte is skipped, so a sync byte inside the rejected
        // bytes can still start a frame.
        if (antChecksum(frame.first(total - 1)) != frame[total - 1]) {
            ++checksumErrors_;
            ++pos;
            ++skippedBytes_;
            continue;
        }
        frames.push_back(AntFrame{frame[2], {frame.begin() + 3, frame.end() - 1}});
        pos += total;
    }
    // Everything before pos has been consumed or skipped; what remains is an incomplete frame or
    // nothing.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
    return frames;
}

}  // namespace quorix
