#pragma once

#include <cstddef>
#include <cstdint>

#include "links/steute/SteuteTelegram.h"

namespace quorix {

// Cuts the steute receiver's byte stream into event telegrams. A telegram
// starts with the preamble and the length byte (0x03 0x0A); bytes before such
// a start are skipped. After a faulty telegram the reader looks for the next
// start among the bytes it already holds, so a lost or extra byte costs only
// the telegrams it touches instead of shifting the framing for good. A gap in
// the input drops a partial telegram. Never holds more than one telegram.
class tSteuteTelegramReader {
  public:
    struct Result {
        enum class Kind : std::uint8_t { None, Event, Fault };
        Kind kind = Kind::None;
        tSteuteEvent event{};          // Kind::Event
        tSteuteEventBytes bytes{};     // the twelve bytes of an event or a refused telegram
        tSteuteTelegramFault fault{};  // Kind::Fault
    };

    Result Push(std::uint8_t b);
    // The line has been quiet: a partial telegram will not be completed.
    // Returns how many bytes were dropped.
    std::size_t Gap();
    // Bytes of the telegram being assembled.
    std::size_t Pending() const { return count_; }
    // Bytes skipped outside telegrams since the last call; resets the count.
    std::uint64_t TakeSkipped();

  private:
    // Keeps the bytes from the first telegram start at or after `from`.
    void resync(std::size_t from, bool countSkipped);

    tSteuteEventBytes buf_{};
    std::size_t count_ = 0;
    std::uint64_t skipped_ = 0;
};

}  // namespace quorix
