#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorix::sim {

// A steute foot-switch receiver on a pseudo-terminal, as the host sees it at
// the end of its USB-serial bridge: the host opens devicePath() as it would
// the bridge's tty. The receiver answers the version request (03 02 27 2C)
// with its ten-byte version reply and sends a twelve-byte event telegram for
// every switch press or release the test scripts. It can stay mute, send
// garbage, lose bytes, be pulled out (the host's reads fail) and plugged in
// again (on a new pty path, as a re-enumerated USB device). Thread-safe.
class SteuteReceiverSimulator {
  public:
    // The reply bytes 3 to 8 after 03 08 27; the tenth byte is the check
    // sum of the nine before it, as the receiver's other telegrams end.
    struct Version {
        std::uint8_t mode = 0x01;
        std::uint8_t rfVersion = 0x03;
        std::uint8_t swHigh = 0x02;
        std::uint8_t swLow = 0x11;
        std::uint8_t hwHigh = 0x01;
        std::uint8_t hwLow = 0x04;
    };

    // Switch states as the receiver reports them.
    static constexpr std::uint8_t kPressed = 0x10;
    static constexpr std::uint8_t kReleased = 0x00;

    SteuteReceiverSimulator();
    explicit SteuteReceiverSimulator(Version version);
    ~SteuteReceiverSimulator();
    SteuteReceiverSimulator(const SteuteReceiverSimulator&) = delete;
    SteuteReceiverSimulator& operator=(const SteuteReceiverSimulator&) = delete;

    // The pty the host opens; changes with plugIn().
    std::string devicePath() const;

    // Off: version requests are taken and not answered.
    void setAnswersVersion(bool on);
    // Replaces the version reply (for a device that is not a receiver).
    void setVersionReply(std::vector<std::uint8_t> reply);

    // The telegram the receiver sends for a switch event.
    static std::array<std::uint8_t, 12> eventTelegram(std::uint32_t address, std::uint8_t state);

    void press(std::uint32_t address) { sendEvent(address, kPressed); }
    void release(std::uint32_t address) { sendEvent(address, kReleased); }
    void sendEvent(std::uint32_t address, std::uint8_t state);
    // An event telegram with byte `index` left out, as a lost byte on the line.
    void sendEventWithoutByte(std::uint32_t address, std::uint8_t state, std::size_t index);
    void sendRaw(const std::vector<std::uint8_t>& bytes);

    // The receiver is pulled out: the host's reads fail, its port cannot be
    // opened again at the old path.
    void unplug();
    // Plugged in again on a fresh pty; returns the new path.
    std::string plugIn();
    bool pluggedIn() const;

    // Version requests taken so far.
    std::size_t versionRequests() const;
    bool waitForVersionRequests(std::size_t n, std::chrono::milliseconds bound) const;
    // Everything the host has sent.
    std::vector<std::uint8_t> received() const;

  private:
    void run();
    void wake();
    void openPty();   // mutex held
    void closePty();  // mutex held, thread not polling the descriptors
    void writeLocked(const std::uint8_t* data, std::size_t n);
    void takeInput(const std::uint8_t* data, std::size_t n);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Version version_;
    std::vector<std::uint8_t> reply_;
    bool answersVersion_ = true;
    int master_ = -1;
    int keepOpen_ = -1;  // our slave handle: the line stays up while the host has it closed
    std::string path_;
    bool plugged_ = false;
    bool unplugRequested_ = false;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> received_;
    std::size_t requests_ = 0;
    bool stop_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace quorix::sim
