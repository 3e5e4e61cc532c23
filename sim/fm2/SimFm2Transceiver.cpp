/*
 * Plays the far end of a simulated cable. Bytes the host writes arrive through onWrite, are cut
 * into CR-ended lines and answered by handleCommand. The answers go back into the cable through
 * deliver, delayed, dropped or replaced according to the answer mode. Test code drives the senders
 * through addTransmitter, sendValue and pressConfig, which change the transmitter list under
 * mutex_ and deliver their lines the same way. No lock of this object is held while the cable's
 * receive runs. attach is the only way to build one, since the constructor is private.
 */
#include "sim/fm2/SimFm2Transceiver.h"

#include <algorithm>
#include <charconv>

namespace quorix {

namespace {

// Accepts exactly two hex digits. The length and end pointer are both checked because from_chars
// alone would take one digit or stop early. For example, "1F" gives 31, while "1G" fails because
// parsing ends after the 1.
bool parseHexByte(std::string_view text, std::uint8_t& value) {
    if (text.size() != 2) return false;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

// The cable holds the only strong reference, and this object keeps the weak one from its
// constructor, so once the cable is destroyed deliver drops its bytes.
std::shared_ptr<SimFm2Transceiver> SimFm2Transceiver::attach(const std::shared_ptr<SimFtDevice>& cable) {
    std::shared_ptr<SimFm2Transceiver> sim(new SimFm2Transceiver(cable));
    cable->setPeer(sim);
    return sim;
}

void SimFm2Transceiver::setAnswerMode(AnswerMode mode, std::uint64_t delayMs) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
    delayMs_ = delayMs;
}

// Refuses a sender beyond kMaxTransmitters (32) and any repeated Id. New senders start switched on
// and out of configuration mode.
bool SimFm2Transceiver::addTransmitter(std::string id, std::string value) {
    std::lock_guard lock(mutex_);
    if (transmitters_.size() >= kMaxTransmitters || find(id)) return false;
    transmitters_.push_back(Transmitter{std::move(id), std::move(value)});
    return true;
}

// An unknown Id is ignored without error.
void SimFm2Transceiver::setValue(std::string_view id, std::string value) {
    std::lock_guard lock(mutex_);
    if (Transmitter* t = find(id)) t->value = std::move(value);
}

// Nothing is sent for an unknown Id or for a sender switched off by "R <Id> 05". The line bypasses
// the answer mode entirely.
void SimFm2Transceiver::sendValue(std::string_view id, std::uint64_t delayMs) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        const Transmitter* t = find(id);
        if (!t || !t->on) return;
        line = t->id + " " + t->value + "\r";
    }
    deliver(line, delayMs);
}

// Stores the value first, so later plain sendValue calls and "R <Id> 03" requests repeat it.
void SimFm2Transceiver::sendValue(std::string_view id, std::string value, std::uint64_t delayMs) {
    setValue(id, std::move(value));
    sendValue(id, delayMs);
}

void SimFm2Transceiver::pressConfig(std::string_view id, std::uint64_t delayMs) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        Transmitter* t = find(id);
        if (!t) return;
        // Pressing the key also wakes a sender that was switched off.
        t->on = true;
        // configuring() takes the first sender in list order with inConfig set. If two are pressed
        // without an EKO between them, settings go to the one added earlier.
        t->inConfig = true;
        line = t->id + " KONFIG\r";
    }
    deliver(line, delayMs);
}

// Goes straight to the cable, untouched by the answer mode or any sender's state.
void SimFm2Transceiver::sendRaw(std::string_view bytes, std::uint64_t delayMs) {
    deliver(bytes, delayMs);
}

// Returns a copy, so the caller holds a snapshot that later commands do not change.
std::optional<SimFm2Transceiver::Transmitter> SimFm2Transceiver::transmitter(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const Transmitter& t : transmitters_)
        if (t.id == id) return t;
    return std::nullopt;
}

std::vector<std::string> SimFm2Transceiver::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

// pending_ keeps a partial line between writes, so commands may arrive split in any way. Replies
// are gathered under the lock and delivered after it is released, in the order the lines came.
void SimFm2Transceiver::onWrite(SimFtDevice& /*device*/, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::pair<std::string, std::uint64_t>> replies;
    std::vector<std::string> heard;
    {
        std::lock_guard lock(mutex_);
        pending_.append(bytes.begin(), bytes.end());
        // Example: a write of "KE\rGE" answers KE and keeps "GE"; a following write of "T\r"
        // completes GET.
        for (auto end = pending_.find('\r'); end != std::string::npos; end = pending_.find('\r')) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            heard.push_back(line);
            Reply reply = handleCommand(line);
            if (reply.bytes.empty()) continue;
            // A sender's value sent for "R <Id> 03" is not an answer, so it leaves at once in
            // every mode.
            if (!reply.isAnswer) {
                replies.emplace_back(std::move(reply.bytes), 0);
                continue;
            }
            switch (mode_) {
                case AnswerMode::Normal:
                    replies.emplace_back(std::move(reply.bytes), 0);
                    break;
                case AnswerMode::Late:
                    replies.emplace_back(std::move(reply.bytes), delayMs_);
                    break;
                case AnswerMode::Silent:
                    break;
                case AnswerMode::Garbage: {
                    // Noise of the same length, ending in CR like a line.
                    std::string noise(reply.bytes.size(), '\0');
                    for (char& c : noise) {
                        // garbageSeed_ persists across replies, so the noise sequence repeats from
                        // the same starting seed in each test run. Bits 16 to 23 of each step give
                        // one byte.
                        garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
                        c = static_cast<char>((garbageSeed_ >> 16) & 0xFF);
                        // Inner CRs are replaced so the noise holds exactly one line end. For
                        // example, "OK\r" becomes two noise bytes and a CR.
                        if (c == '\r') c = '#';
                    }
                    noise.back() = '\r';
                    replies.emplace_back(std::move(noise), 0);
                    break;
                }
            }
        }
        // A host that never ends its line does not fill the memory.
        if (pending_.size() > 4096) pending_.erase(0, pending_.size() - 4096);
    }
    for (const auto& [reply, delay] : replies) deliver(reply, delay);
    // Listed only once answered, so a test that sees a command listed knows
    // its answer is on the way (and when it is due).
    std::lock_guard lock(mutex_);
    commands_.insert(commands_.end(), heard.begin(), heard.end());
}

// Lines are compared whole, so a trailing space or an LF left over from a CR LF pair makes a
// command unknown and unanswered.
SimFm2Transceiver::Reply SimFm2Transceiver::handleCommand(const std::string& line) {
    const std::string_view cmd(line);
    if (cmd == "KE") return {"OK\r", true};
    if (cmd == "GET") return {"FM2 SIM\rCHANNELS 32\rBAUD 4800\rREADY\r", true};
    if (cmd == "OK") return {"OK\r", true};
    if (cmd == "EKO") {
        // EK3 is answered even when no sender is in configuration mode.
        if (Transmitter* t = configuring()) t->inConfig = false;
        return {"EK3\r", true};
    }
    if (cmd == "SDR,1" || cmd == "SDR,0") {
        if (Transmitter* t = configuring()) t->timedRequests = cmd == "SDR,1";
        return {"OK\r", true};
    }
    if (cmd.starts_with("STR,")) {
        // STR,hh,hh,0
        std::uint8_t t1 = 0;
        std::uint8_t t2 = 0;
        // Example: "STR,0A,1F,0" has 11 characters, a comma at index 6 and ",0" from index 9,
        // giving factors 10 and 31. A well-formed line gets OK even with no sender configuring.
        if (cmd.size() != 11 || cmd[6] != ',' || cmd.substr(9) != ",0" ||
            !parseHexByte(cmd.substr(4, 2), t1) || !parseHexByte(cmd.substr(7, 2), t2))
            return {"ERR\r", true};
        if (Transmitter* t = configuring()) {
            t->t1 = t1;
            t->t2 = t2;
        }
        return {"OK\r", true};
    }
    // The Id is everything between "R " and the last space. Example: "R A12 03" has 8 characters,
    // so the Id is substr(2, 3), "A12", and the code is "03".
    if (cmd.starts_with("R ") && cmd.size() > 5 && cmd[cmd.size() - 3] == ' ') {
        const std::string_view id = cmd.substr(2, cmd.size() - 5);
        const std::string_view code = cmd.substr(cmd.size() - 2);
        Transmitter* t = find(id);
        // Unknown or switched-off senders stay silent, so the host sees only a timeout.
        if (!t || !t->on) return {};
        if (code == "03") {
            ++t->requests;
            return {t->id + " " + t->value + "\r", false};
        }
        // Codes other than 03 and 05 are accepted without any answer or change.
        if (code == "05") t->on = false;
        return {};
    }
    // Unknown commands go unanswered.
    return {};
}

// Returns the first match; Ids are unique because addTransmitter refuses repeats.
SimFm2Transceiver::Transmitter* SimFm2Transceiver::find(std::string_view id) {
    for (Transmitter& t : transmitters_)
        if (t.id == id) return &t;
    return nullptr;
}

SimFm2Transceiver::Transmitter* SimFm2Transceiver::configuring() {
    for (Transmitter& t : transmitters_)
        if (t.inConfig) return &t;
    return nullptr;
}

void SimFm2Transceiver::deliver(std::string_view bytes, std::uint64_t delayMs) {
    if (auto cable = cable_.lock()) cable->receive(bytes, delayMs);
}

}  // namespace quorix
