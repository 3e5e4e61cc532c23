/*
 * Buffers what one cable's bulk-in transfers deliver. The USB thread's feed() splits each transfer
 * into packets, keeps the latest status and the data under `mutex_`, and then wakes waiting read()
 * calls and the user's callback. fail() marks the cable as dead. The user's thread reads against a
 * deadline and asks for sizes and status under the same lock. The callback has its own lock, so it
 * is never called while the buffer lock is held.
 */
#include "platform/ftdi/FtdiInput.h"

#include <algorithm>
#include <utility>

namespace quorix {

namespace {

constexpr std::size_t kStatusBytes = 2;

}  // namespace

void FtdiInput::feed(std::span<const std::uint8_t> bytes, std::size_t packetSize) {
    // A packet size of 0 would never advance the loop, and one of 1 or 2 leaves no room for data.
    if (packetSize <= kStatusBytes) return;
    bool wakeUser = false;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t at = 0; at < bytes.size(); at += packetSize) {
            // Only the last packet can be short: 130 bytes in 64-byte packets gives 64, 64 and 2.
            const auto packet = bytes.subspan(at, std::min(packetSize, bytes.size() - at));
            if (packet.size() < kStatusBytes) break;
            const std::uint32_t status = packet[0] | (std::uint32_t{packet[1]} << 8);
            // Only the first status or a modem-line change wakes the user; line-status bits alone
            // do not.
            if (!hasStatus_ || ((status ^ status_) & kModemLines) != 0) wakeUser = true;
            status_ = status;
            hasStatus_ = true;
            const auto data = packet.subspan(kStatusBytes);
            if (data.empty()) continue;
            wakeUser = true;
            // With 65530 bytes buffered and 62 arriving, room is 6, so 6 are kept and 56 counted
            // as dropped.
            const std::size_t room = kMaxBuffered - std::min(kMaxBuffered, buffer_.size());
            const std::size_t kept = std::min(room, data.size());
            buffer_.insert(buffer_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept));
            dropped_ += data.size() - kept;
        }
    }
    if (!wakeUser) return;
    arrived_.notify_all();
    wake();
}

void FtdiInput::fail() {
    {
        std::lock_guard lock(mutex_);
        // A second failure neither marks anything new nor wakes the user again.
        if (failed_) return;
        failed_ = true;
    }
    arrived_.notify_all();
    wake();
}

void FtdiInput::wake() {
    std::lock_guard lock(wakeMutex_);
    if (wake_) wake_();
}

void FtdiInput::setWake(Wake wake) {
    // Taking the lock waits for a wake-up still running; the old one is
    // destroyed outside it.
    Wake old;
    {
        std::lock_guard lock(wakeMutex_);
        old = std::exchange(wake_, std::move(wake));
    }
}

bool FtdiInput::read(std::span<std::uint8_t> out, Clock::time_point deadline, std::size_t& got) {
    std::unique_lock lock(mutex_);
    // On timeout, fewer than asked may be taken, including none.
    arrived_.wait_until(lock, deadline, [&] { return failed_ || buffer_.size() >= out.size(); });
    got = std::min(out.size(), buffer_.size());
    std::copy_n(buffer_.begin(), got, out.begin());
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(got));
    return !failed_;
}

std::size_t FtdiInput::size() const {
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

bool FtdiInput::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

void FtdiInput::clear() {
    std::lock_guard lock(mutex_);
    buffer_.clear();
}

bool FtdiInput::status(std::uint32_t& status) const {
    std::lock_guard lock(mutex_);
    status = status_;
    return hasStatus_;
}

std::size_t FtdiInput::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace quorix
