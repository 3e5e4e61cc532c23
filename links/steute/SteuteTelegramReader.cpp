/*
 * Implements the byte-by-byte framer. Push stores each byte in a twelve-byte buffer, checks the
 * preamble at position 0 and the length byte at position 1, and hands a full buffer to
 * CheckSteuteEvent. resync shifts the buffer down to the next plausible start, so framing recovers
 * within the bytes already held. Gap and TakeSkipped return their counters and reset them.
 */
#include "links/steute/SteuteTelegramReader.h"

#include <algorithm>

namespace quorix {

tSteuteTelegramReader::Result tSteuteTelegramReader::Push(std::uint8_t b) {
    buf_[count_++] = b;
    if (count_ == 1) {
        if (b != kSteutePreamble) {
            count_ = 0;
            ++skipped_;
        }
        return {};
    }
    if (count_ == 2) {
        // For the input 03 03, the second 03 is kept as a possible start and one byte is counted
        // as skipped.
        if (b != kSteuteEventLength) resync(1, true);
        return {};
    }
    if (count_ < kSteuteEventSize) return {};

    Result result;
    result.bytes = buf_;
    result.fault = CheckSteuteEvent(buf_);
    if (result.fault == tSteuteTelegramFault::None) {
        result.kind = Result::Kind::Event;
        result.event = *DecodeSteuteEvent(buf_);
        count_ = 0;
        return result;
    }
    result.kind = Result::Kind::Fault;
    // The refused bytes are reported as a whole; a start found among them
    // is given its chance as the next telegram.
    resync(1, false);
    return result;
}

// Starting at from = 1 always removes at least one byte. When no start is found, i reaches count_
// and the buffer empties.
void tSteuteTelegramReader::resync(std::size_t from, bool countSkipped) {
    std::size_t i = from;
    for (; i < count_; ++i) {
        // A preamble that is the last byte held is kept, because its length byte has not arrived
        // yet.
        if (buf_[i] == kSteutePreamble && (i + 1 == count_ || buf_[i + 1] == kSteuteEventLength)) break;
    }
    if (countSkipped) skipped_ += i;
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(i),
              buf_.begin() + static_cast<std::ptrdiff_t>(count_), buf_.begin());
    count_ -= i;
}

std::size_t tSteuteTelegramReader::Gap() {
    const auto dropped = count_;
    count_ = 0;
    return dropped;
}

std::uint64_t tSteuteTelegramReader::TakeSkipped() {
    const auto n = skipped_;
    skipped_ = 0;
    return n;
}

}  // namespace quorix
