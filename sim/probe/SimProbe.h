#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorix {

// A USB length probe as its protocol describes it: 32-byte command frames in
// on bulk endpoint 0x02, answers out on 0x83, samples on interrupt endpoint
// 0x81 while it measures, a flash of 0x40000 bytes, and an identification
// frame offered first after its interface is claimed. Tests script samples
// and inject faults. Thread-safe.
class SimProbe {
  public:
    static constexpr std::size_t kFlashSize = 0x40000;

    struct Faults {
        int identTimeouts = 0;  // claims after which no identification frame is offered
        std::optional<std::vector<std::uint8_t>> identFrame;  // offered instead of the proper frame
        std::map<std::uint8_t, std::uint8_t> status;          // command byte -> status answered
        bool refuseConfig = false;    // status 2 to a write header at the configuration block
        bool wrongChunkEcho = false;  // chunk numbers answered off by one
        int transferErrors = 0;       // next bulk transfers that fail
        int shortAnswers = 0;         // next answers cut to 20 bytes
        int interruptErrors = 0;      // next interrupt reads that fail
        bool asyncSetupFails = false;
        bool serialUnreadable = false;
        bool claimFails = false;
    };

    struct WriteHeader {
        std::uint32_t chunks = 0;
        std::uint32_t address = 0;
        std::uint32_t length = 0;
        std::string name;
    };

    explicit SimProbe(std::string serial, std::string name = "LP10", std::string firmware = "1.2.3",
                      std::uint8_t protocolMajor = 1, std::uint8_t protocolMinor = 0);

    // Test side.
    void setFaults(const Faults& faults);
    void writeFlash(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> readFlash(std::uint32_t address, std::size_t length) const;
    // Stores a text block with a correct header (or the given CRC).
    void storeConfigText(std::string_view textWithZero, std::optional<std::uint32_t> crc = std::nullopt);
    void storeCorrectionText(std::string_view textWithZero, std::optional<std::uint32_t> crc = std::nullopt);
    // Samples: a packet is delivered on endpoint 0x81 only while measuring.
    void queuePacket(std::vector<std::uint8_t> packet);
    static std::vector<std::uint8_t> packet(
        std::initializer_list<std::pair<unsigned, std::uint32_t>> samples);
    // While measuring and nothing is queued, sends packets of 4 counting
    // samples by itself.
    void setFreeRunning(bool on);
    bool measuring() const;
    std::uint8_t lastStartMode() const;
    std::vector<WriteHeader> writeHeaders() const;
    int commandCount(std::uint8_t command) const;
    // The command byte of every frame received, in order.
    std::vector<std::uint8_t> commandLog() const;
    std::string serial() const { return serial_; }
    // Pulled from the bus while open: every transfer and every submit of the
    // asynchronous read fails at once with "no device".
    void unplug();
    // When each failed submit of the asynchronous read happened.
    std::vector<std::chrono::steady_clock::time_point> failedSubmits() const;
    // Calls on the asynchronous read (set up, submit, collect, cancel) that
    // came while another thread's call was still in it. A real backend is
    // not safe for that.
    int asyncOverlaps() const;

    // USB side.
    int claim();
    std::optional<std::string> serialString() const;
    int bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data);
    int bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data);
    int interruptRead(std::span<std::uint8_t> data, unsigned timeoutMs);
    bool asyncSetupFails() const;
    // Whether a submit of the asynchronous read goes through; a failed one
    // is recorded.
    bool submitAsync();
    void noteAsyncOverlap();

  private:
    void answer(std::array<std::uint8_t, 32> frame);
    void handle(std::span<const std::uint8_t, 32> frame);
    void storeBlock(std::uint32_t at, std::string_view marker, std::string_view text,
                    std::optional<std::uint32_t> crc);

    mutable std::mutex mutex_;
    std::condition_variable samplesReady_;
    std::string serial_;
    std::array<std::uint8_t, 32> ident_{};
    std::vector<std::uint8_t> flash_;
    Faults faults_;
    std::deque<std::vector<std::uint8_t>> answers_;
    std::deque<std::vector<std::uint8_t>> packets_;
    bool measuring_ = false;
    bool freeRunning_ = false;
    bool gone_ = false;
    std::vector<std::chrono::steady_clock::time_point> failedSubmits_;
    int asyncOverlaps_ = 0;
    unsigned nextSequence_ = 0;
    std::uint8_t startMode_ = 0;
    WriteHeader pending_;
    std::vector<WriteHeader> headers_;
    std::map<std::uint8_t, int> commands_;
    std::vector<std::uint8_t> commandLog_;
};

}  // namespace quorix
