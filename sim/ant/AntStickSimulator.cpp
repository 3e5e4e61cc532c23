/*
 * Simulates an ANT USB stick behind a pseudo-terminal, so host code can open slavePath_ as if it
 * were the stick's serial port. A background thread polls the master side and a wake pipe, appends
 * what the host writes to inbox_, cuts it into checksummed frames and answers each one, and also
 * emits periodic transmit events for open channels. Channel, key, gauge and received-message state
 * is shared with the test-facing methods under mutex_; every write to the pty goes through
 * writeBytes under writeMutex_, which is taken after mutex_ wherever both are held. After each
 * batch of input changed_ is notified so waitFor can check its predicate again.
 */
#include "sim/ant/AntStickSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace quorix::sim {
namespace {

constexpr std::uint8_t kSync = 0xA4;
constexpr std::uint8_t kMsgChannelResponse = 0x40;
constexpr std::uint8_t kMsgChannelEvent = 0x01;
constexpr std::uint8_t kMsgUnassign = 0x41;
constexpr std::uint8_t kMsgAssign = 0x42;
constexpr std::uint8_t kMsgPeriod = 0x43;
constexpr std::uint8_t kMsgRfFrequency = 0x45;
constexpr std::uint8_t kMsgNetworkKey = 0x46;
constexpr std::uint8_t kMsgReset = 0x4A;
constexpr std::uint8_t kMsgOpen = 0x4B;
constexpr std::uint8_t kMsgClose = 0x4C;
constexpr std::uint8_t kMsgRequest = 0x4D;
constexpr std::uint8_t kMsgBroadcast = 0x4E;
constexpr std::uint8_t kMsgAcknowledged = 0x4F;
constexpr std::uint8_t kMsgChannelId = 0x51;
constexpr std::uint8_t kMsgChannelStatus = 0x52;
constexpr std::uint8_t kMsgCapabilities = 0x54;
constexpr std::uint8_t kMsgSerialNumber = 0x61;
constexpr std::uint8_t kMsgStartup = 0x6F;
constexpr std::uint8_t kStartupCommandReset = 0x20;
constexpr std::uint8_t kPairingBit = 0x80;

// Bytes a message needs after its channel byte, by id.
std::size_t expectedLength(std::uint8_t id) {
    // The count includes the channel byte, so it is the minimum data length: kMsgPeriod needs the
    // channel plus a 16-bit period, 3 bytes. Unknown ids give 0.
    switch (id) {
        case kMsgUnassign:
        case kMsgOpen:
        case kMsgClose:
        case kMsgReset:
            return 1;
        case kMsgRfFrequency:
        case kMsgRequest:
            return 2;
        case kMsgAssign:
        case kMsgPeriod:
            return 3;
        case kMsgChannelId:
            return 5;
        case kMsgNetworkKey:
        case kMsgBroadcast:
        case kMsgAcknowledged:
            return 9;
        default:
            return 0;
    }
}

}  // namespace

AntStickSimulator::AntStickSimulator(Options options) : options_(options) {
    // The pty pair stands in for the stick's serial line; any failure while setting it up throws
    // before the thread exists.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("ANT simulator: no pseudo-terminal");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ANT simulator: no pty name");
    // The path host code opens; the simulator keeps its own slave descriptor open too, for its
    // whole life.
    slavePath_ = name;
    // Raw from the start: with the default line discipline the pty would echo
    // the stick's own output back before the host has set the line up.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) throw std::runtime_error("ANT simulator: pty slave");
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The master is made non-blocking just above so that writeBytes can wait with poll on a full
    // buffer instead of blocking while holding writeMutex_.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("ANT simulator: pipe");
    // Started last, once every descriptor run uses is in place.
    thread_ = std::thread([this] { run(); });
    // Kept for threadCpuTime, which reads this thread's CPU clock.
    threadHandle_ = thread_.native_handle();
}

AntStickSimulator::~AntStickSimulator() {
    // Stops the thread and closes the pty first; the wake pipe is closed only afterwards, since
    // unplug writes to it.
    unplug();
    for (int fd : wakePipe_)
        if (fd >= 0) ::close(fd);
}

void AntStickSimulator::unplug() {
    // The byte in the wake pipe makes a sleeping poll return at once, so the join does not wait
    // out the poll timeout.
    stop_ = true;
    const char byte = 'x';
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
    if (thread_.joinable()) thread_.join();
    // Closing under writeMutex_ means a test thread inside writeBytes never writes to a descriptor
    // being closed; later writes see -1 and return.
    std::lock_guard lock(writeMutex_);
    for (int* fd : {&master_, &slave_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void AntStickSimulator::run() {
    std::uint8_t chunk[256];
    while (!stop_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // The simulator sleeps until the host writes, the next period event
        // is due or it is stopped (the wake pipe): a measurement of the
        // program's idle cost should count as little of the stick's as it can.
        const int ready = ::poll(fds, 2, options_.txEvents ? sendTxEvents() : kIdleWaitMs);
        // An interrupted poll just loops; any other poll error ends the thread.
        if (ready < 0 && errno != EINTR) break;
        if (stop_) break;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) handleBytes(chunk, static_cast<std::size_t>(n));
        }
    }
}

void AntStickSimulator::handleBytes(const std::uint8_t* bytes, std::size_t size) {
    std::lock_guard lock(mutex_);
    // A partial frame stays in inbox_ across reads, so a frame split over two reads is handled
    // once its last byte arrives.
    inbox_.insert(inbox_.end(), bytes, bytes + size);
    // Frame search: sync, length, id, data, checksum. A frame failing its
    // checksum is skipped by one byte, as a stick resynchronises.
    std::size_t pos = 0;
    while (true) {
        while (pos < inbox_.size() && inbox_[pos] != kSync) ++pos;
        // Four bytes is the smallest frame, one with no data: sync, length, id, checksum. A length
        // of 1 needs five bytes.
        if (inbox_.size() - pos < 4) break;
        const std::size_t length = inbox_[pos + 1];
        if (inbox_.size() - pos < length + 4) break;
        std::uint8_t sum = 0;
        // The checksum is the XOR of every byte from the sync through the last data byte.
        for (std::size_t i = 0; i < length + 3; ++i) sum ^= inbox_[pos + i];
        if (sum != inbox_[pos + length + 3]) {
            ++checksumErrors_;
            ++pos;
            continue;
        }
        const std::uint8_t id = inbox_[pos + 2];
        std::vector<std::uint8_t> data(inbox_.begin() + static_cast<std::ptrdiff_t>(pos + 3),
                                       inbox_.begin() + static_cast<std::ptrdiff_t>(pos + 3 + length));
        pos += length + 4;
        // Each good frame is recorded before it is handled, so waitFor sees it even when handling
        // sends nothing.
        received_.push_back({id, data});
        handleMessage(id, data);
    }
    // Removes the handled frames and any bytes skipped before a sync; only an unfinished frame at
    // the end is kept.
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(pos));
    changed_.notify_all();
}

std::uint8_t AntStickSimulator::takeForcedCode(std::uint8_t messageId) {
    // A forced code is one-shot: the first command with that id consumes it.
    const auto it = forcedCodes_.find(messageId);
    if (it == forcedCodes_.end()) return kNoError;
    const std::uint8_t code = it->second;
    forcedCodes_.erase(it);
    return code;
}

void AntStickSimulator::handleMessage(std::uint8_t id, const std::vector<std::uint8_t>& data) {
    const std::size_t need = expectedLength(id);
    // Ids the table does not know are refused with kInvalidMessage, echoing the first data byte as
    // channel, or 0 when there is none.
    if (id != kMsgRequest && need == 0) {
        respond(data.empty() ? 0 : data[0], id, kInvalidMessage);
        return;
    }
    if (data.size() < need) {
        respond(data.empty() ? 0 : data[0], id, kInvalidMessage);
        return;
    }
    if (id == kMsgReset) {
        // Reset clears every channel and key and sends no channel response, only the startup
        // message when answerReset is set.
        channels_ = {};
        keys_ = {};
        if (options_.answerReset) writeFrame(kMsgStartup, {kStartupCommandReset});
        return;
    }
    if (id == kMsgNetworkKey) {
        const std::uint8_t network = data[0];
        if (network >= kNetworks) return respond(network, id, kInvalidNetworkNumber);
        std::array<std::uint8_t, 8> key{};
        std::copy(data.begin() + 1, data.begin() + 9, key.begin());
        // The key is stored even when a forced code is then reported as the response.
        keys_[network] = key;
        return respond(network, id, takeForcedCode(id));
    }
    const std::uint8_t index = data[0];
    // Channel numbers from kChannels up are refused before any channel state is touched.
    if (index >= kChannels) return respond(index, id, kInvalidMessage);
    Channel& ch = channels_[index];
    if (id == kMsgRequest) {
        // data[1] is the id being requested; channel status reports 3 when open, 1 when only
        // assigned, and 0 otherwise.
        switch (data[1]) {
            case kMsgSerialNumber:
                writeFrame(kMsgSerialNumber, {options_.serialNumber.begin(), options_.serialNumber.end()});
                return;
            case kMsgCapabilities:
                writeFrame(kMsgCapabilities, {kChannels, kNetworks, 0, 0, 0, 0});
                return;
            case kMsgChannelStatus: {
                const std::uint8_t state = ch.open ? 3 : ch.assigned ? 1 : 0;
                writeFrame(kMsgChannelStatus, {index, state});
                return;
            }
            default:
                return respond(index, id, kInvalidMessage);
        }
    }
    const std::uint8_t forced = takeForcedCode(id);
    // A forced code is answered in place of the command and leaves the channel unchanged.
    if (forced != kNoError) return respond(index, id, forced);
    switch (id) {
        case kMsgAssign:
            if (ch.assigned) return respond(index, id, kChannelInWrongState);
            if (data[2] >= kNetworks) return respond(index, id, kInvalidNetworkNumber);
            ch.assigned = true;
            ch.type = data[1];
            ch.network = data[2];
            return respond(index, id, kNoError);
        case kMsgUnassign:
            if (!ch.assigned || ch.open) return respond(index, id, kChannelInWrongState);
            // Unassigning resets every field of the channel to its default.
            ch = Channel{};
            return respond(index, id, kNoError);
        case kMsgChannelId:
            if (!ch.assigned) return respond(index, id, kChannelInWrongState);
            ch.deviceNumber = static_cast<std::uint16_t>(data[1] | data[2] << 8);
            ch.deviceType = data[3];
            ch.transmissionType = data[4];
            return respond(index, id, kNoError);
        case kMsgPeriod:
            if (!ch.assigned) return respond(index, id, kChannelInWrongState);
            ch.period = static_cast<std::uint16_t>(data[1] | data[2] << 8);
            return respond(index, id, kNoError);
        case kMsgRfFrequency:
            if (!ch.assigned) return respond(index, id, kChannelInWrongState);
            ch.rfFrequency = data[1];
            return respond(index, id, kNoError);
        case kMsgOpen:
            if (!ch.assigned || ch.open) return respond(index, id, kChannelInWrongState);
            ch.open = true;
            // The first transmit event of a newly opened channel is due at once.
            nextTx_[index] = std::chrono::steady_clock::now();
            return respond(index, id, kNoError);
        case kMsgClose:
            if (!ch.open) return respond(index, id, kChannelInWrongState);
            // The response is written before the closed event, so the host receives them in that
            // order.
            respond(index, id, kNoError);
            ch.open = false;
            return channelEvent(index, kEventChannelClosed);
        case kMsgBroadcast: {
            if (!ch.open) return respond(index, id, kChannelNotOpened);
            Payload payload{};
            std::copy(data.begin() + 1, data.begin() + 9, payload.begin());
            // A broadcast only replaces the stored payload; no response is sent.
            ch.broadcast = payload;
            return;
        }
        case kMsgAcknowledged: {
            if (!ch.open) return respond(index, id, kChannelNotOpened);
            Payload payload{};
            std::copy(data.begin() + 1, data.begin() + 9, payload.begin());
            Gauge* gauge = gaugeFor(ch);
            if (!gauge) return channelEvent(index, kEventTransferTxFailed);
            // failAcks_ counts down per gauge device number: with a count of 2, the next two
            // acknowledged messages to that gauge fail and the third succeeds.
            if (int& fails = failAcks_[gauge->deviceNumber]; fails > 0) {
                --fails;
                return channelEvent(index, kEventTransferTxFailed);
            }
            channelEvent(index, kEventTransferTxCompleted);
            std::vector<Payload> replies;
            // Replies come from onCommand when it is set, else from the next scripted round, and
            // an empty script gives none; each reply goes back as an acknowledged frame on the
            // same channel.
            if (gauge->onCommand) {
                replies = gauge->onCommand(payload);
            } else if (!gauge->script.empty()) {
                replies = std::move(gauge->script.front());
                gauge->script.pop_front();
            }
            {
                for (const Payload& reply : replies) {
                    std::vector<std::uint8_t> out{index};
                    out.insert(out.end(), reply.begin(), reply.end());
                    writeFrame(kMsgAcknowledged, out);
                }
            }
            return;
        }
        default:
            return respond(index, id, kInvalidMessage);
    }
}

AntStickSimulator::Gauge* AntStickSimulator::gaugeFor(const Channel& ch) {
    // A zero field of the channel id is a wildcard, as while searching.
    for (Gauge& g : gauges_) {
        if (ch.deviceNumber != 0 && ch.deviceNumber != g.deviceNumber) continue;
        // The pairing bit is masked off before the device type is compared.
        const std::uint8_t type = ch.deviceType & static_cast<std::uint8_t>(~kPairingBit);
        if (type != 0 && type != g.deviceType) continue;
        if (ch.transmissionType != 0 && ch.transmissionType != g.transmissionType) continue;
        return &g;
    }
    return nullptr;
}

void AntStickSimulator::respond(std::uint8_t channel, std::uint8_t messageId, std::uint8_t code) {
    writeFrame(kMsgChannelResponse, {channel, messageId, code});
}

void AntStickSimulator::channelEvent(std::uint8_t channel, std::uint8_t event) {
    writeFrame(kMsgChannelResponse, {channel, kMsgChannelEvent, event});
}

int AntStickSimulator::sendTxEvents() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    auto wakeAt = now + std::chrono::milliseconds(kIdleWaitMs);
    for (std::uint8_t i = 0; i < kChannels; ++i) {
        const Channel& ch = channels_[i];
        // Only open channels with a non-zero period and bit 0x10 set in their type produce
        // transmit events.
        if (!ch.open || (ch.type & 0x10) == 0 || ch.period == 0) continue;
        if (now >= nextTx_[i]) {
            // Each channel keeps its own phase, as on the radio; a simulator
            // that fell behind (a stopped process) does not catch up in a burst.
            const auto period = std::chrono::microseconds(1'000'000LL * ch.period / 32768);
            nextTx_[i] += period;
            // If the next slot is already past, it restarts one period from now instead of sending
            // the missed events.
            if (nextTx_[i] <= now) nextTx_[i] = now + period;
            channelEvent(i, kEventTx);
        }
        // The wait ends at the earliest next event of any channel, or kIdleWaitMs from now when
        // none is sooner.
        wakeAt = std::min(wakeAt, nextTx_[i]);
    }
    // Rounded up: a wake-up a little early would only find nothing due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

void AntStickSimulator::writeFrame(std::uint8_t id, const std::vector<std::uint8_t>& data) {
    // Same layout handleBytes parses: sync, length, id, data, then the XOR of all preceding bytes.
    std::vector<std::uint8_t> bytes(data.size() + 4);
    bytes[0] = kSync;
    bytes[1] = static_cast<std::uint8_t>(data.size());
    bytes[2] = id;
    std::copy(data.begin(), data.end(), bytes.begin() + 3);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum ^= bytes[i];
    bytes.back() = sum;
    writeBytes(bytes);
}

void AntStickSimulator::writeBytes(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(writeMutex_);
    if (master_ < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Loops because a write to the pty may take only part of the frame.
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            // Waits up to one second for room; after that, or on any other error, the rest of the
            // frame is dropped without notice.
            if (::poll(&p, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

void AntStickSimulator::addGauge(Gauge gauge) {
    std::lock_guard lock(mutex_);
    gauges_.push_back(std::move(gauge));
}

void AntStickSimulator::failNextAcks(std::uint16_t deviceNumber, int count) {
    std::lock_guard lock(mutex_);
    // Sets the count of acknowledged messages to fail rather than adding to it.
    failAcks_[deviceNumber] = count;
}

void AntStickSimulator::failNextCommand(std::uint8_t messageId, std::uint8_t code) {
    std::lock_guard lock(mutex_);
    // Replaces any code already forced for this message id.
    forcedCodes_[messageId] = code;
}

bool AntStickSimulator::gaugeSend(std::uint16_t deviceNumber, const Payload& payload, bool acknowledged) {
    std::lock_guard lock(mutex_);
    // Sends on the first open channel whose matched gauge has this device number; when none does,
    // nothing is written and the result is false.
    for (std::uint8_t i = 0; i < kChannels; ++i) {
        const Channel& ch = channels_[i];
        if (!ch.open) continue;
        const Gauge* g = gaugeFor(ch);
        if (!g || g->deviceNumber != deviceNumber) continue;
        std::vector<std::uint8_t> out{i};
        out.insert(out.end(), payload.begin(), payload.end());
        writeFrame(acknowledged ? kMsgAcknowledged : kMsgBroadcast, out);
        return true;
    }
    return false;
}

void AntStickSimulator::sendFrame(std::uint8_t id, const std::vector<std::uint8_t>& data) {
    // Takes no mutex_; only writeMutex_ inside writeBytes.
    writeFrame(id, data);
}

void AntStickSimulator::sendRaw(const std::vector<std::uint8_t>& bytes) {
    // Bytes go out as given, with no framing or checksum, so a test can send input that is not a
    // valid frame.
    writeBytes(bytes);
}

std::vector<AntStickSimulator::Message> AntStickSimulator::received() const {
    std::lock_guard lock(mutex_);
    // Returned as a copy, so it stays usable while the thread goes on receiving.
    return received_;
}

AntStickSimulator::Channel AntStickSimulator::channel(std::uint8_t index) const {
    std::lock_guard lock(mutex_);
    // An out-of-range index gives a default Channel.
    return index < kChannels ? channels_[index] : Channel{};
}

std::optional<std::array<std::uint8_t, 8>> AntStickSimulator::networkKey(std::uint8_t network) const {
    std::lock_guard lock(mutex_);
    // Empty for an out-of-range network as well as for one never given a key.
    return network < kNetworks ? keys_[network] : std::nullopt;
}

std::uint64_t AntStickSimulator::checksumErrors() const {
    std::lock_guard lock(mutex_);
    return checksumErrors_;
}

std::chrono::nanoseconds AntStickSimulator::threadCpuTime() const {
    // Only unplug ends the thread; measuring while unplugging is the
    // caller's mistake.
    if (stop_) return {};
    clockid_t clock{};
    timespec ts{};
    // Reads the simulator thread's own CPU clock; zero when that cannot be read.
    if (::pthread_getcpuclockid(threadHandle_, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return {};
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool AntStickSimulator::waitFor(const std::function<bool(const std::vector<Message>&)>& pred,
                                std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, once at the start and again after each notify from
    // handleBytes; the result is false when it still fails at the timeout.
    return changed_.wait_for(lock, timeout, [&] { return pred(received_); });
}

bool AntStickSimulator::waitForMessage(std::uint8_t id, std::vector<std::uint8_t> prefix,
                                       std::chrono::milliseconds timeout) const {
    return waitFor(
        [&](const std::vector<Message>& messages) {
            // Example: id 0x40 with prefix {0, 0x4B} matches the response to an open of channel 0;
            // an empty prefix matches any message with that id.
            return std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
                return m.id == id && m.data.size() >= prefix.size() &&
                       std::equal(prefix.begin(), prefix.end(), m.data.begin());
            });
        },
        timeout);
}

}  // namespace quorix::sim
