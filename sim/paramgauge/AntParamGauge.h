#pragma once

// A radio gauge's side of the parameter messages: it keeps presets,
// tolerances, warning limits, lock, switch-off time, factor, mode,
// direction, scale and light time, answers read requests with them and
// takes write messages. Messages are the 10-byte buffers the program hands
// to its radio link; answers are laid out as the program receives them
// (set number in byte 2, data from byte 3, values as header and BCD from
// byte 4). answerOnAir() is the same gauge behind a simulated stick, where
// both directions travel as the eight payload bytes. Thread-safe.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorix {

class AntParamGauge {
  public:
    using Message = std::array<std::uint8_t, 10>;
    using Payload = std::array<std::uint8_t, 8>;

    struct Set {
        std::array<std::uint8_t, 5> Preset{0x34, 0x00, 0x25, 0x01, 0x00};  // 12.500 mm
        std::array<std::uint8_t, 5> Tol0{0xB4, 0x20, 0x00, 0x00, 0x00};    // -0.020
        std::array<std::uint8_t, 5> Tol1{0x34, 0x20, 0x00, 0x00, 0x00};    // 0.020
        std::uint8_t TolW = 0x80;
        std::uint8_t TolWMode = ' ';
    };

    AntParamGauge();

    // The answers to `message` (two for the tolerance request, first and
    // second limit); none for a message the gauge does not know.
    std::vector<Message> answer(const Message& message);
    // The gauge on the air: `payload` is what the stick received (the
    // program's message bytes 0 to 7), the answers are payloads as the
    // gauge sends them (an answer's bytes 1 to 8). Empty link-keeping
    // messages (no command letter) are not parameter messages and get no
    // answer. Fits a simulated stick's command hook.
    std::vector<Payload> answerOnAir(const Payload& payload);
    // Every message received.
    std::vector<Message> received() const;
    // Answers "E" (refused) to requests with this letter.
    void refuse(std::uint8_t letter);

    Set set(int index) const;
    std::array<std::uint8_t, 3> lock() const;
    // The lock bytes the gauge reports from now on.
    void setLock(std::array<std::uint8_t, 3> lock);

  private:
    mutable std::mutex mutex_;
    std::array<Set, 3> sets_{};
    std::array<std::uint8_t, 3> lock_{0x12, 0x34, 0x50};
    std::array<std::uint8_t, 3> off_{'0', '1', '0'};
    std::array<std::uint8_t, 4> factor_{};
    std::array<std::uint8_t, 4> mode_{'A', 0x40 | 'B', 'C', 'D'};
    std::uint8_t direction_ = '+';
    std::uint8_t scale_ = '1';
    std::uint8_t ledTime_ = 2;
    std::uint8_t resolution_ = '3';
    std::vector<std::uint8_t> refused_;
    std::vector<Message> received_;
};

}  // namespace quorix
