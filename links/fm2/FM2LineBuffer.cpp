#include "links/fm2/FM2LineBuffer.h"

namespace quorix {

std::size_t tFM2LineBuffer::Append(std::string_view bytes) {
    buffer_.append(bytes);
    std::size_t dropped = 0;
    // The started line: everything after the last CR.
    const auto lastEnd = buffer_.rfind('\r');
    const std::size_t tailStart = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    if (buffer_.size() - tailStart > kMaxLine) {
        dropped += buffer_.size() - tailStart;
        buffer_.erase(tailStart);
    }
    // Complete lines beyond the bound: the oldest whole lines go.
    while (buffer_.size() > kMaxBuffered) {
        const auto end = buffer_.find('\r');
        const std::size_t cut = end == std::string::npos ? buffer_.size() : end + 1;
        dropped += cut;
        buffer_.erase(0, cut);
    }
    return dropped;
}

bool tFM2LineBuffer::TakeLine(std::string& line) {
    const auto end = buffer_.find('\r');
    if (end == std::string::npos) return false;
    line.assign(buffer_, 0, end);
    buffer_.erase(0, end + 1);
    return true;
}

}  // namespace quorix
