#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorix {

// The bytes an FM2 transceiver has sent and the worker has not yet taken,
// cut into CR-ended lines. Bounded: a line that grows past kMaxLine without
// its CR is noise (or a cable fault) and is dropped, and at most kMaxBuffered
// bytes of complete lines wait, the oldest going first.
class tFM2LineBuffer {
  public:
    static constexpr std::size_t kMaxLine = 256;
    static constexpr std::size_t kMaxBuffered = 4096;

    // Appends received bytes; returns how many bytes were dropped to keep
    // the bounds.
    std::size_t Append(std::string_view bytes);
    // The oldest complete line, without its CR; false when none is complete.
    bool TakeLine(std::string& line);
    bool HasLine() const { return buffer_.find('\r') != std::string::npos; }
    // The bytes waiting, complete lines and the started one.
    std::size_t Size() const { return buffer_.size(); }
    void Clear() { buffer_.clear(); }

  private:
    std::string buffer_;
};

}  // namespace quorix
