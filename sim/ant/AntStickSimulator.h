#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorix::sim {

// An ANT USB stick on a pseudo-terminal, speaking the ANT serial message
// protocol from the host's side of the wire: the host opens devicePath() as it
// would the stick's ttyUSB. Simulated gauges in range answer acknowledged
// messages on a channel whose id matches them.
//
// Everything it does is driven by the messages it receives and by the calls
// below; it has no knowledge of the library it talks to.
class AntStickSimulator {
  public:
    using Payload = std::array<std::uint8_t, 8>;

    static constexpr std::uint8_t kChannels = 8;
    static constexpr std::uint8_t kNetworks = 3;
    // The longest sleep of the simulator's thread with nothing to do.
    static constexpr int kIdleWaitMs = 1000;

    // Response codes of the protocol.
    static constexpr std::uint8_t kNoError = 0x00;
    static constexpr std::uint8_t kChannelInWrongState = 0x15;
    static constexpr std::uint8_t kChannelNotOpened = 0x16;
    static constexpr std::uint8_t kInvalidMessage = 0x28;
    static constexpr std::uint8_t kInvalidNetworkNumber = 0x29;

    // Channel events (sent as channel response message id 0x01).
    static constexpr std::uint8_t kEventTx = 0x03;
    static constexpr std::uint8_t kEventTransferTxCompleted = 0x05;
    static constexpr std::uint8_t kEventTransferTxFailed = 0x06;
    static constexpr std::uint8_t kEventChannelClosed = 0x07;

    struct Options {
        std::array<std::uint8_t, 4> serialNumber{0x1A, 0x2B, 0x3C, 0x4D};
        // Master channels raise EVENT_TX once per channel period while open.
        bool txEvents = false;
        // Answer a reset with the startup message.
        bool answerReset = true;
    };

    struct Gauge {
        std::uint16_t deviceNumber = 0;
        std::uint8_t deviceType = 0;
        std::uint8_t transmissionType = 0;
        // Called on the simulator thread for every acknowledged message the
        // gauge confirms; the payloads returned are sent back as
        // acknowledged data. Must not call the simulator.
        std::function<std::vector<Payload>(const Payload&)> onCommand;
        // Without onCommand: the replies to the confirmed acknowledged
        // messages in turn, one entry per message (an empty entry answers
        // nothing); once used up the gauge stays silent.
        std::deque<std::vector<Payload>> script;
    };

    struct Channel {
        bool assigned = false;
        bool open = false;
        std::uint8_t type = 0;
        std::uint8_t network = 0;
        std::uint16_t deviceNumber = 0;
        std::uint8_t deviceType = 0;  // with the pairing bit as the host sent it
        std::uint8_t transmissionType = 0;
        std::uint16_t period = 8192;
        std::uint8_t rfFrequency = 66;
        std::optional<Payload> broadcast;  // last broadcast the host sent
    };

    // A message from the host, as it arrived.
    struct Message {
        std::uint8_t id = 0;
        std::vector<std::uint8_t> data;
    };

    AntStickSimulator() : AntStickSimulator(Options{}) {}
    explicit AntStickSimulator(Options options);
    ~AntStickSimulator();
    AntStickSimulator(const AntStickSimulator&) = delete;
    AntStickSimulator& operator=(const AntStickSimulator&) = delete;

    const std::string& devicePath() const { return slavePath_; }

    void addGauge(Gauge gauge);
    // The next `count` acknowledged messages to this gauge end in EVENT_TRANSFER_TX_FAILED.
    void failNextAcks(std::uint16_t deviceNumber, int count);
    // The next command with this message id is answered with `code` instead of success.
    void failNextCommand(std::uint8_t messageId, std::uint8_t code);

    // The gauge sends data on the open channel that tracks it; false when no
    // open channel matches the gauge.
    bool gaugeSend(std::uint16_t deviceNumber, const Payload& payload, bool acknowledged);
    // Sends a message built by hand (any id, data) on the wire.
    void sendFrame(std::uint8_t id, const std::vector<std::uint8_t>& data);
    // Puts raw bytes on the wire (noise, broken frames).
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    // The stick is pulled out: the line hangs up and nothing more is answered.
    void unplug();

    std::vector<Message> received() const;
    Channel channel(std::uint8_t index) const;
    std::optional<std::array<std::uint8_t, 8>> networkKey(std::uint8_t network) const;
    std::uint64_t checksumErrors() const;
    // CPU time used so far by the simulator's own thread (zero once it has
    // ended), so that a measurement of the host's cost can leave it out.
    std::chrono::nanoseconds threadCpuTime() const;

    // Waits (bounded) until pred() holds; pred runs under the simulator's lock
    // and sees the messages received so far.
    bool waitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
    // Waits for a message with this id whose data starts with `prefix`.
    bool waitForMessage(std::uint8_t id, std::vector<std::uint8_t> prefix = {},
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

  private:
    void run();
    void handleBytes(const std::uint8_t* bytes, std::size_t size);
    void handleMessage(std::uint8_t id, const std::vector<std::uint8_t>& data);
    void respond(std::uint8_t channel, std::uint8_t messageId, std::uint8_t code);
    void channelEvent(std::uint8_t channel, std::uint8_t event);
    std::uint8_t takeForcedCode(std::uint8_t messageId);
    Gauge* gaugeFor(const Channel& ch);
    void writeFrame(std::uint8_t id, const std::vector<std::uint8_t>& data);
    void writeBytes(const std::vector<std::uint8_t>& bytes);
    // Raises the period events that are due; returns the milliseconds until
    // the next one (at most kIdleWaitMs).
    int sendTxEvents();

    Options options_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays raw and never hangs up
    std::string slavePath_;
    int wakePipe_[2] = {-1, -1};
    std::thread thread_;
    std::thread::native_handle_type threadHandle_{};
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::mutex writeMutex_;
    std::vector<std::uint8_t> inbox_;
    std::vector<Message> received_;
    std::array<Channel, kChannels> channels_{};
    std::array<std::optional<std::array<std::uint8_t, 8>>, kNetworks> keys_{};
    std::vector<Gauge> gauges_;
    std::map<std::uint16_t, int> failAcks_;
    std::map<std::uint8_t, std::uint8_t> forcedCodes_;
    std::array<std::chrono::steady_clock::time_point, kChannels> nextTx_{};
    std::uint64_t checksumErrors_ = 0;
};

}  // namespace quorix::sim
