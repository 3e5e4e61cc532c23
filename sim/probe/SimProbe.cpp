/*
 * Plays a USB length probe behind the UsbBus seam. Frames written to bulk endpoint 0x02 are
 * decoded by handle(), which changes flash, the measuring state or the pending write header, and
 * queues one answer that bulkRead hands out in order. Samples come from packets queued by the test
 * or, when free-running, from a counter, and interruptRead releases them only while measuring.
 * Test-side and USB-side calls share one mutex, and the fault counters in faults_ are used up one
 * call at a time. claim() must come before the first bulkRead, since it empties the answer queue
 * and offers the identification frame.
 */
#include "sim/probe/SimProbe.h"

#include "probelib/UsbBus.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace quorix {

namespace {


// Reads three bytes as a big-endian number: {0x01, 0x02, 0x03} gives 0x010203.
std::uint32_t be24(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}
// Big-endian over four bytes, built from the first byte and be24 of the other three.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | be24(p + 1);
}

// Writes v least significant byte first: 0x12345678 is stored as 78 56 34 12.
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The probe's own CRC-32 (IEEE 802.3, bitwise): the simulator does not share
// the library's code, so a fault in either shows.
std::uint32_t probeCrc(std::string_view text) {
    // Starts from all ones, folds each byte in low bit first with the reflected polynomial, and
    // inverts the result at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        crc ^= c;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

// The identification frame is byte 1, then the protocol version, then a fixed maker text with the
// name and firmware, cut to 29 bytes so it fits bytes 3 to 31; unused bytes stay zero. Flash
// starts erased, every byte 0xFF.
SimProbe::SimProbe(std::string serial, std::string name, std::string firmware, std::uint8_t protocolMajor,
                   std::uint8_t protocolMinor)
    : serial_(std::move(serial)), flash_(kFlashSize, 0xFF) {
    ident_[0] = 1;
    ident_[1] = protocolMajor;
    ident_[2] = protocolMinor;
    std::string text = "Zorv GmbH " + name + " " + firmware;
    std::memcpy(ident_.data() + 3, text.data(), std::min<std::size_t>(text.size(), 29));
}

void SimProbe::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

// Bytes that would pass the end of flash are dropped, so a write near the top is cut short.
void SimProbe::writeFlash(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kFlashSize - address),
                flash_.begin() + address);
}

// No range check here: address plus length must stay within kFlashSize.
std::vector<std::uint8_t> SimProbe::readFlash(std::uint32_t address, std::size_t length) const {
    std::lock_guard lock(mutex_);
    return {flash_.begin() + address, flash_.begin() + address + length};
}

// Lays out a 12-byte header before the text: the four marker characters, then the text length and
// the CRC, both little-endian. The CRC covers the whole text, terminating zero included, unless
// one is given. A text of 5 bytes fills 17 bytes of flash.
void SimProbe::storeBlock(std::uint32_t at, std::string_view marker, std::string_view text,
                          std::optional<std::uint32_t> crc) {
    std::vector<std::uint8_t> block(12 + text.size());
    std::memcpy(block.data(), marker.data(), 4);
    putLe32(block.data() + 4, static_cast<std::uint32_t>(text.size()));
    putLe32(block.data() + 8, crc.value_or(probeCrc(text)));
    std::memcpy(block.data() + 12, text.data(), text.size());
    writeFlash(at, block);
}

void SimProbe::storeConfigText(std::string_view textWithZero, std::optional<std::uint32_t> crc) {
    // Writes a 28-byte descriptor first: byte 0 is its used length, byte 1 is 3, then each of up
    // to 11 serial characters followed by a zero byte. Serial "AB12" gives length 2 + 8 = 10; 11
    // characters give 24, which still fits.
    std::vector<std::uint8_t> descriptor(28, 0);
    descriptor[0] = static_cast<std::uint8_t>(2 + 2 * std::min<std::size_t>(serial_.size(), 11));
    descriptor[1] = 3;
    for (std::size_t i = 0; i < serial_.size() && i < 11; ++i)
        descriptor[2 + 2 * i] = static_cast<std::uint8_t>(serial_[i]);
    writeFlash(0x3E000, descriptor);
    // 0x3E01C is 0x3E000 plus the 28 descriptor bytes, so the text block follows the descriptor
    // directly.
    storeBlock(0x3E01C, "CONF", textWithZero, crc);
}

void SimProbe::storeCorrectionText(std::string_view textWithZero, std::optional<std::uint32_t> crc) {
    storeBlock(0x3C000, "CORR", textWithZero, crc);
}

void SimProbe::queuePacket(std::vector<std::uint8_t> packet) {
    {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(packet));
    }
    // Notified after the lock is released, so a waiting interruptRead can take the mutex at once.
    samplesReady_.notify_all();
}

std::vector<std::uint8_t> SimProbe::packet(
    std::initializer_list<std::pair<unsigned, std::uint32_t>> samples) {
    std::vector<std::uint8_t> bytes;
    for (auto [sequence, count] : samples) {
        // Each sample is one 32-bit word sent big-endian: the low 11 bits of the sequence number
        // on top, the low 21 bits of the count below. Sample (3, 5) gives 0x00600005, bytes 00 60
        // 00 05.
        std::uint32_t word = ((sequence & 0x7FF) << 21) | (count & 0x1FFFFF);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return bytes;
}

void SimProbe::setFreeRunning(bool on) {
    {
        std::lock_guard lock(mutex_);
        freeRunning_ = on;
    }
    samplesReady_.notify_all();
}

bool SimProbe::measuring() const {
    std::lock_guard lock(mutex_);
    return measuring_;
}

std::uint8_t SimProbe::lastStartMode() const {
    std::lock_guard lock(mutex_);
    return startMode_;
}

std::vector<SimProbe::WriteHeader> SimProbe::writeHeaders() const {
    std::lock_guard lock(mutex_);
    return headers_;
}

int SimProbe::commandCount(std::uint8_t command) const {
    std::lock_guard lock(mutex_);
    auto it = commands_.find(command);
    return it == commands_.end() ? 0 : it->second;
}

std::vector<std::uint8_t> SimProbe::commandLog() const {
    std::lock_guard lock(mutex_);
    return commandLog_;
}

// Clearing the queue drops answers left from an earlier session. While identTimeouts lasts, each
// claim uses one up and leaves the queue empty, so the first bulkRead after it times out;
// claimFails uses nothing up.
int SimProbe::claim() {
    std::lock_guard lock(mutex_);
    if (faults_.claimFails) return kUsbIoError;
    answers_.clear();
    if (faults_.identTimeouts > 0) {
        --faults_.identTimeouts;
        return 0;
    }
    if (faults_.identFrame)
        answers_.push_back(*faults_.identFrame);
    else
        answers_.emplace_back(ident_.begin(), ident_.end());
    return 0;
}

std::optional<std::string> SimProbe::serialString() const {
    std::lock_guard lock(mutex_);
    if (faults_.serialUnreadable) return std::nullopt;
    return serial_;
}

void SimProbe::unplug() {
    {
        std::lock_guard lock(mutex_);
        gone_ = true;
    }
    samplesReady_.notify_all();
}

std::vector<std::chrono::steady_clock::time_point> SimProbe::failedSubmits() const {
    std::lock_guard lock(mutex_);
    return failedSubmits_;
}

int SimProbe::asyncOverlaps() const {
    std::lock_guard lock(mutex_);
    return asyncOverlaps_;
}

void SimProbe::noteAsyncOverlap() {
    std::lock_guard lock(mutex_);
    ++asyncOverlaps_;
}

bool SimProbe::submitAsync() {
    std::lock_guard lock(mutex_);
    if (gone_) failedSubmits_.push_back(std::chrono::steady_clock::now());
    return !gone_;
}

bool SimProbe::asyncSetupFails() const {
    std::lock_guard lock(mutex_);
    return faults_.asyncSetupFails;
}

int SimProbe::bulkWrite(std::uint8_t endpoint, std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    // Unplugging wins over every fault; a transferErrors count is used up here even when endpoint
    // or size would have been refused.
    if (gone_) return kUsbNoDevice;
    if (faults_.transferErrors > 0) {
        --faults_.transferErrors;
        return kUsbIoError;
    }
    // Only full 32-byte frames on the command endpoint reach handle().
    if (endpoint != 0x02 || data.size() != 32) return kUsbIoError;
    handle(std::span<const std::uint8_t, 32>(data.data(), 32));
    return 32;
}

int SimProbe::bulkRead(std::uint8_t endpoint, std::span<std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (gone_) return kUsbNoDevice;
    // bulkWrite and bulkRead draw on the same transferErrors count; here a wrong endpoint is
    // refused before a count is used.
    if (endpoint != 0x83) return kUsbIoError;
    if (faults_.transferErrors > 0) {
        --faults_.transferErrors;
        return kUsbIoError;
    }
    // Answers are made when the command arrives, so an empty queue means the
    // probe has nothing to say: the read times out.
    if (answers_.empty()) return kUsbTimeout;
    // The frame leaves the queue whole; if the caller's buffer is shorter, the rest of it is lost.
    std::vector<std::uint8_t> frame = std::move(answers_.front());
    answers_.pop_front();
    std::size_t n = std::min(frame.size(), data.size());
    std::copy_n(frame.begin(), n, data.begin());
    return static_cast<int>(n);
}

int SimProbe::interruptRead(std::span<std::uint8_t> data, unsigned timeoutMs) {
    std::unique_lock lock(mutex_);
    if (gone_) return kUsbNoDevice;
    if (faults_.interruptErrors > 0) {
        --faults_.interruptErrors;
        return kUsbIoError;
    }
    // The wait is woken by queuePacket, setFreeRunning and unplug, but returns early only once
    // this holds.
    auto ready = [&] { return measuring_ && (!packets_.empty() || freeRunning_); };
    // A probe that does not measure sends nothing; waiting out the whole
    // timeout would only slow the tests down.
    if (!measuring_) return kUsbTimeout;
    if (!samplesReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return kUsbTimeout;
    std::vector<std::uint8_t> packet;
    // Queued packets go before free-running ones. A free-running packet holds four samples with
    // consecutive sequence numbers and counts of 0x100000 plus the sequence modulo 1000: sequence
    // 1 gives the word 0x00300001.
    if (!packets_.empty()) {
        packet = std::move(packets_.front());
        packets_.pop_front();
    } else {
        for (int i = 0; i < 4; ++i) {
            std::uint32_t word = ((nextSequence_ & 0x7FF) << 21) | (0x100000 + nextSequence_ % 1000);
            ++nextSequence_;
            for (int shift = 24; shift >= 0; shift -= 8)
                packet.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    // The packet is already off the queue, so it is not offered again.
    if (packet.size() > data.size()) return kUsbIoError;  // the endpoint's packet is larger than the read
    std::copy(packet.begin(), packet.end(), data.begin());
    return static_cast<int>(packet.size());
}

// Runs under the lock held by its caller, handle(). While shortAnswers lasts, each answer keeps
// only its first 20 bytes.
void SimProbe::answer(std::array<std::uint8_t, 32> frame) {
    std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    if (faults_.shortAnswers > 0) {
        --faults_.shortAnswers;
        bytes.resize(20);
    }
    answers_.push_back(std::move(bytes));
}

void SimProbe::handle(std::span<const std::uint8_t, 32> frame) {
    const std::uint8_t command = frame[0];
    // Each frame that reaches handle() is counted and logged before its status is known, refused
    // and unknown ones included.
    ++commands_[command];
    commandLog_.push_back(command);
    std::array<std::uint8_t, 32> reply{};
    auto forced = faults_.status.find(command);
    // A status forced through faults_.status replaces 0 before the command acts; for start and
    // stop a nonzero status leaves the measuring state unchanged.
    const std::uint8_t status = forced == faults_.status.end() ? 0 : forced->second;
    reply[0] = status;
    switch (command) {
        case 0x20:  // start measuring
            if (status == 0) {
                measuring_ = true;
                startMode_ = frame[1];
            }
            break;
        case 0x21:  // stop measuring
            if (status == 0) measuring_ = false;
            break;
        case 0x14: {  // write header
            // Header layout: chunk count in bytes 1 to 3, flash address in 4 to 7, length in 8 to
            // 11, all big-endian, and a name of up to 20 bytes from byte 12, ended by the first
            // zero.
            pending_ = WriteHeader{be24(&frame[1]), be32(&frame[4]), be32(&frame[8]), {}};
            const char* name = reinterpret_cast<const char*>(&frame[12]);
            pending_.name.assign(name, strnlen(name, 20));
            // Recorded and made pending even when refused, so writeHeaders() shows every header
            // received.
            headers_.push_back(pending_);
            if (faults_.refuseConfig && pending_.address == 0x3E000) reply[0] = 2;
            // Summed in 64 bits so a length near 2^32 cannot wrap past the check; status 1 for out
            // of range replaces the refusal status 2.
            if (std::uint64_t{pending_.address} + pending_.length > kFlashSize) reply[0] = 1;
            break;
        }
        case 0x16: {  // write chunk
            const std::uint32_t k = be24(&frame[1]);
            // Chunks are numbered from 1 and carry 28 data bytes from frame byte 4. With length
            // 60, chunk 3 starts at 56 and copies min(28, 4) = 4 bytes; chunk 0 is refused by k >=
            // 1 before from is used.
            const std::uint32_t from = (k - 1) * 28;
            if (reply[0] == 0 && k >= 1 && k <= pending_.chunks && from < pending_.length) {
                const std::uint32_t n = std::min<std::uint32_t>(28, pending_.length - from);
                std::copy_n(&frame[4], n, flash_.begin() + pending_.address + from);
            } else if (reply[0] == 0) {
                reply[0] = 1;
            }
            // The chunk number is echoed in bytes 1 to 3 even when the chunk is refused.
            const std::uint32_t echo = faults_.wrongChunkEcho ? k + 1 : k;
            reply[1] = static_cast<std::uint8_t>(echo >> 16);
            reply[2] = static_cast<std::uint8_t>(echo >> 8);
            reply[3] = static_cast<std::uint8_t>(echo);
            break;
        }
        case 0x15: {  // read block
            // Reads 24 bytes from the address in bytes 4 to 7 into reply bytes 8 to 31; the copy
            // happens even under a forced status, which then stays.
            const std::uint32_t address = be32(&frame[4]);
            if (address + 24 <= kFlashSize)
                std::copy_n(flash_.begin() + address, 24, reply.begin() + 8);
            else if (reply[0] == 0)
                reply[0] = 1;
            break;
        }
        default:
            // Unknown commands answer 0xFF unless a status is forced for them.
            if (reply[0] == 0) reply[0] = 0xFF;
    }
    answer(reply);
}

}  // namespace quorix
