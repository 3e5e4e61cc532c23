/*
 * Provides a scriptable serial port for tests. FakeSerialLine holds all state of the wire and the
 * device behind one mutex and condition variable. FakeSerialPort, a friend of the line, reads and
 * changes that state through the SerialPort interface. The test scripts the line with the set
 * calls and feed, then checks what the port did through the observers. feed, setReadFails and
 * hangUp notify the condition variable that a waiting read sleeps on. Port calls other than open,
 * close and isOpen return false or Failed while the port object is not open.
 */
#include "platform/serial/FakeSerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace quorix {

namespace {

// Keeps the low dataBits bits: 7 gives (1<<7)-1 = 0x7F, 8 or more gives 0xFF, and values below 1
// count as 1, giving 0x01.
std::uint8_t dataMask(int dataBits) {
    return dataBits >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << std::max(dataBits, 1)) - 1u);
}

}  // namespace

void FakeSerialLine::setOpenError(int err) {
    std::lock_guard lock(mutex_);
    openError_ = err;
}

// Notifies after the lock is released, so the woken reader can take the mutex at once.
void FakeSerialLine::feed(const std::string& bytes) {
    {
        std::lock_guard lock(mutex_);
        input_.insert(input_.end(), bytes.begin(), bytes.end());
    }
    changed_.notify_all();
}

void FakeSerialLine::setModemLines(ModemLines lines) {
    std::lock_guard lock(mutex_);
    modem_ = lines;
}

void FakeSerialLine::setModemStatusFails(bool fails) {
    std::lock_guard lock(mutex_);
    modemFails_ = fails;
}

void FakeSerialLine::setReadFails(bool fails) {
    {
        std::lock_guard lock(mutex_);
        readFails_ = fails;
    }
    changed_.notify_all();
}

void FakeSerialLine::setWriteFails(bool fails) {
    std::lock_guard lock(mutex_);
    writeFails_ = fails;
}

void FakeSerialLine::setConfigureFails(bool fails) {
    std::lock_guard lock(mutex_);
    configureFails_ = fails;
}

void FakeSerialLine::setWriteCapacity(long bytes) {
    std::lock_guard lock(mutex_);
    writeCapacity_ = bytes;
}

// Stays set until the next successful open clears it.
void FakeSerialLine::hangUp() {
    {
        std::lock_guard lock(mutex_);
        hungUp_ = true;
    }
    changed_.notify_all();
}

bool FakeSerialLine::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int FakeSerialLine::openCount() const {
    std::lock_guard lock(mutex_);
    return openCount_;
}

std::string FakeSerialLine::openedPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

SerialLineSettings FakeSerialLine::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

int FakeSerialLine::configureCount() const {
    std::lock_guard lock(mutex_);
    return configureCount_;
}

std::string FakeSerialLine::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::vector<FakeSerialLine::LineEvent> FakeSerialLine::lineEvents() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool FakeSerialLine::dtr() const {
    std::lock_guard lock(mutex_);
    return dtr_;
}

bool FakeSerialLine::rts() const {
    std::lock_guard lock(mutex_);
    return rts_;
}

bool FakeSerialLine::breakOn() const {
    std::lock_guard lock(mutex_);
    return break_;
}

int FakeSerialLine::lastReadTimeoutMs() const {
    std::lock_guard lock(mutex_);
    return lastReadTimeout_;
}

int FakeSerialLine::lastWriteTimeoutMs() const {
    std::lock_guard lock(mutex_);
    return lastWriteTimeout_;
}

std::size_t FakeSerialLine::pendingInput() const {
    std::lock_guard lock(mutex_);
    return input_.size();
}

int FakeSerialLine::purgeCount() const {
    std::lock_guard lock(mutex_);
    return purgeCount_;
}

int FakeSerialPort::open(const std::string& path) {
    // Dropping this object's own hold first lets a test reopen the same port; a second port on the
    // same line still finds open_ set and gets EBUSY. A scripted open error takes precedence over
    // busy.
    close();
    std::lock_guard lock(line_->mutex_);
    if (line_->openError_ != 0) return line_->openError_;
    if (line_->open_) return EBUSY;
    line_->open_ = true;
    line_->hungUp_ = false;
    ++line_->openCount_;
    line_->path_ = path;
    // Both output lines rise on open and are logged as two events.
    line_->dtr_ = true;
    line_->rts_ = true;
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Dtr, true});
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Rts, true});
    open_ = true;
    return 0;
}

void FakeSerialPort::close() {
    // A second close does nothing; only the first touches the shared line.
    if (!open_) return;
    open_ = false;
    {
        std::lock_guard lock(line_->mutex_);
        line_->open_ = false;
        line_->dtr_ = false;
        line_->rts_ = false;
        // The output lines drop here without any LineEvent being logged.
        line_->break_ = false;
    }
    line_->changed_.notify_all();
}

bool FakeSerialPort::isOpen() const {
    return open_;
}

bool FakeSerialPort::configure(const SerialLineSettings& settings) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    // Only 5 to 8 data bits are accepted, so dataBits 4 fails here.
    const bool ok = !line_->configureFails_ && settings.dataBits >= 5 && settings.dataBits <= 8;
    if (ok) {
        line_->settings_ = settings;
        ++line_->configureCount_;
    }
    // DTR and RTS are applied and logged even when the settings are refused, while settings_ and
    // configureCount_ change only on success.
    line_->dtr_ = settings.dtrOn;
    line_->rts_ = settings.rtsOn;
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Dtr, settings.dtrOn});
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Rts, settings.rtsOn});
    return ok;
}

bool FakeSerialPort::setQueueSizes(int inSize, int outSize) {
    // Nothing is sized; only an open port and non-negative sizes are checked.
    return open_ && inSize >= 0 && outSize >= 0;
}

SerialIoResult FakeSerialPort::read(std::span<std::uint8_t> buffer, int timeoutMs) {
    using S = SerialIoResult::Status;
    if (!open_) return {S::Failed, 0};
    std::unique_lock lock(line_->mutex_);
    line_->lastReadTimeout_ = timeoutMs;
    const auto ready = [&] { return !line_->input_.empty() || line_->hungUp_ || line_->readFails_; };
    // A negative timeout is clamped to 0, which checks the predicate once without waiting; the
    // predicate also absorbs spurious wakeups.
    line_->changed_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), ready);
    // Failure is tested before input, so a hung-up line fails even with unread bytes queued.
    if (line_->hungUp_ || line_->readFails_) return {S::Failed, 0};
    if (line_->input_.empty()) return {S::Timeout, 0};
    // Bytes are masked with the data bits in force when they are read, not when they were fed.
    const auto mask = dataMask(line_->settings_.dataBits);
    std::size_t n = 0;
    while (n < buffer.size() && !line_->input_.empty()) {
        const std::uint8_t b = line_->input_.front() & mask;
        line_->input_.pop_front();
        // NUL is tested after masking: with 7 data bits and nullDiscard, a fed 0x80 becomes 0 and
        // is dropped, so the call can return Ok with a count of 0.
        if (b == 0 && line_->settings_.nullDiscard) continue;
        buffer[n++] = b;
    }
    return {S::Ok, n};
}

SerialIoResult FakeSerialPort::write(std::span<const std::uint8_t> bytes, int timeoutMs) {
    using S = SerialIoResult::Status;
    if (!open_) return {S::Failed, 0};
    std::lock_guard lock(line_->mutex_);
    // The timeout is only recorded for the test; writing never waits.
    line_->lastWriteTimeout_ = timeoutMs;
    if (line_->writeFails_ || line_->hungUp_) return {S::Failed, 0};
    const auto mask = dataMask(line_->settings_.dataBits);
    std::size_t n = 0;
    for (const auto b : bytes) {
        // A capacity of -1 means no limit. With capacity 2 and 5 bytes, two bytes reach written_
        // and the call returns Timeout with count 2; later writes time out until the test raises
        // the capacity.
        if (line_->writeCapacity_ == 0) return {S::Timeout, n};
        if (line_->writeCapacity_ > 0) --line_->writeCapacity_;
        line_->written_.push_back(static_cast<char>(b & mask));
        ++n;
    }
    return {S::Ok, n};
}

bool FakeSerialPort::setDtr(bool on) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    line_->dtr_ = on;
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Dtr, on});
    return true;
}

bool FakeSerialPort::setRts(bool on) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    line_->rts_ = on;
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Rts, on});
    return true;
}

bool FakeSerialPort::setBreak(bool on) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    line_->break_ = on;
    line_->events_.push_back({FakeSerialLine::LineEvent::Line::Break, on});
    return true;
}

bool FakeSerialPort::modemLines(ModemLines& lines) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    // Fails when scripted to, or once the line is hung up.
    if (line_->modemFails_ || line_->hungUp_) return false;
    lines = line_->modem_;
    return true;
}

bool FakeSerialPort::purge(bool transmit, bool receive) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    ++line_->purgeCount_;
    if (receive) line_->input_.clear();
    (void)transmit;  // written bytes have already reached the device
    return true;
}

bool FakeSerialPort::queueStatus(std::uint32_t& inQueue, std::uint32_t& outQueue) {
    if (!open_) return false;
    std::lock_guard lock(line_->mutex_);
    inQueue = static_cast<std::uint32_t>(line_->input_.size());
    // Written bytes go straight to written_, so nothing ever waits to be sent.
    outQueue = 0;
    return true;
}

}  // namespace quorix
