#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ftdi/SimFtBus.h"

namespace quorix {

// An FM2 radio transceiver at the far end of a simulated FTDI cable,
// speaking the transceiver's line protocol (every line ends with CR):
//
//   host sends      transceiver answers
//   KE              OK
//   GET             four setup lines
//   OK              OK            (a sender in configuration mode takes its settings)
//   SDR,1 / SDR,0   OK            (timed values on / off for that sender)
//   STR,hh,hh,0     OK            (the two request factors, hexadecimal)
//   EKO             EK3           (the sender leaves configuration mode)
//   R <Id> 03       <Id> <value>  (the sender measures, when it is on)
//   R <Id> 05       nothing       (the sender switches off)
//
// Senders send "<Id> <value>" on their own and "<Id> KONFIG" when the
// operator puts them into configuration mode. A test scripts the senders and
// can make the command answers come late, not at all, or as noise.
class SimFm2Transceiver final : public SimFtPeer {
  public:
    static constexpr std::size_t kMaxTransmitters = 32;

    enum class AnswerMode { Normal, Late, Silent, Garbage };

    struct Transmitter {
        std::string id;
        std::string value;
        bool on = true;
        bool inConfig = false;       // in configuration mode
        bool timedRequests = false;  // "SDR,1" received in configuration mode
        std::uint8_t t1 = 0;         // request factors from "STR"
        std::uint8_t t2 = 0;
        int requests = 0;  // "R <Id> 03" received
    };

    // Makes a transceiver and plugs it in as the cable's peer. The cable
    // keeps it alive; it refers back to the cable only weakly.
    static std::shared_ptr<SimFm2Transceiver> attach(const std::shared_ptr<SimFtDevice>& cable);

    // How command answers come; `delayMs` (bus clock) for Late.
    void setAnswerMode(AnswerMode mode, std::uint64_t delayMs = 0);

    // A sender in range, on one of the 32 places; false when all are taken
    // or the Id is there already.
    bool addTransmitter(std::string id, std::string value = "0.000");
    void setValue(std::string_view id, std::string value);
    // The sender sends its value (or `value`) now, after `delayMs`.
    void sendValue(std::string_view id, std::uint64_t delayMs = 0);
    void sendValue(std::string_view id, std::string value, std::uint64_t delayMs = 0);
    // The operator puts the sender into configuration mode.
    void pressConfig(std::string_view id, std::uint64_t delayMs = 0);
    // Any bytes from the transceiver (noise, broken lines, several lines).
    void sendRaw(std::string_view bytes, std::uint64_t delayMs = 0);

    std::optional<Transmitter> transmitter(std::string_view id) const;
    // Every command line received, in order, without CR; a command is
    // listed once its answer has been handed to the cable.
    std::vector<std::string> commands() const;

    void onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) override;

  private:
    explicit SimFm2Transceiver(std::weak_ptr<SimFtDevice> cable) : cable_(std::move(cable)) {}

    struct Reply {
        std::string bytes;
        bool isAnswer;  // subject to the answer mode; a sender's value is not
    };
    // With mutex_ held.
    Reply handleCommand(const std::string& line);
    Transmitter* find(std::string_view id);
    Transmitter* configuring();
    void deliver(std::string_view bytes, std::uint64_t delayMs);

    std::weak_ptr<SimFtDevice> cable_;
    mutable std::mutex mutex_;
    std::vector<Transmitter> transmitters_;
    std::vector<std::string> commands_;
    std::string pending_;
    AnswerMode mode_ = AnswerMode::Normal;
    std::uint64_t delayMs_ = 0;
    unsigned garbageSeed_ = 1;
};

}  // namespace quorix
