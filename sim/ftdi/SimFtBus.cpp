/*
 * Simulates a USB serial bus for tests. SimFtBus stands in for the driver calls, and each
 * SimFtDevice is one cable holding a receive queue, line settings and failure plans. A SimFtPeer
 * at the cable's far end sees written bytes and modem-line changes and answers through receive.
 * Received bytes carry a due time on the injected clock; read and getQueueStatus see only bytes
 * whose time has come, and a timer thread calls the wake callback when delayed bytes fall due.
 * Each handle records its device's generation, which unplug bumps, so older handles fail with
 * FT_IO_ERROR.
 */
#include "sim/ftdi/SimFtBus.h"

#include <algorithm>
#include <chrono>

namespace quorix {

// ---------------------------------------------------------------- peer

void SimFtScriptedPeer::on(std::string request, std::string answer, std::uint64_t delayMs) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::move(request), std::move(answer), delayMs});
}

// Rules are tried in order against the tail of everything written since the last match, so a
// request split across writes still matches, and the first matching rule wins. A match clears the
// buffer, and the answer is queued after the lock is released.
void SimFtScriptedPeer::onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) {
    std::string answer;
    std::uint64_t delayMs = 0;
    bool matched = false;
    {
        std::lock_guard lock(mutex_);
        pending_.append(bytes.begin(), bytes.end());
        for (const Rule& rule : rules_) {
            // Example: with pending "xxPING" and rule "PING", the comparison starts at offset 2
            // and matches.
            if (pending_.size() >= rule.request.size() &&
                pending_.compare(pending_.size() - rule.request.size(), rule.request.size(), rule.request) ==
                    0) {
                answer = rule.answer;
                delayMs = rule.delayMs;
                matched = true;
                pending_.clear();
                break;
            }
        }
        // A request never grows without end when nothing matches.
        if (!matched && pending_.size() > 4096) pending_.erase(0, pending_.size() - 4096);
    }
    if (matched) device.receive(answer, delayMs);
}

// ---------------------------------------------------------------- device

SimFtDevice::SimFtDevice(const Clock& clock, std::string serialNumber, std::string description)
    : clock_(clock), serial_(std::move(serialNumber)), description_(std::move(description)) {}

// The timer thread runs on this object, so it is stopped and joined before any member is
// destroyed.
SimFtDevice::~SimFtDevice() {
    {
        std::lock_guard lock(timerMutex_);
        timerStop_ = true;
    }
    timerChanged_.notify_all();
    if (timer_.joinable()) timer_.join();
}

// wake_ has its own mutex and the callback runs while holding it, so close and setInputWake wait
// for a running callback to return before replacing it.
void SimFtDevice::wakeUser() {
    std::lock_guard lock(wakeMutex_);
    if (wake_) wake_();
}

// The timer thread starts on the first delayed delivery and serves all later ones. Deadlines are
// steady-clock time from now, not the simulated clock.
void SimFtDevice::wakeLater(std::uint64_t delayMs) {
    {
        std::lock_guard lock(timerMutex_);
        timers_.push_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs));
        if (!timer_.joinable()) timer_ = std::thread([this] { runTimers(); });
    }
    timerChanged_.notify_all();
}

void SimFtDevice::runTimers() {
    std::unique_lock lock(timerMutex_);
    while (!timerStop_) {
        if (timers_.empty()) {
            timerChanged_.wait(lock, [this] { return timerStop_ || !timers_.empty(); });
            continue;
        }
        // Only the earliest deadline is waited for. A newly added earlier one notifies
        // timerChanged_, and the loop recomputes.
        const auto due = *std::min_element(timers_.begin(), timers_.end());
        if (std::chrono::steady_clock::now() < due) {
            timerChanged_.wait_until(lock, due);
            continue;
        }
        // Removes the earliest deadline and any equal to it. The lock is dropped during the
        // callback so wakeLater can still add timers meanwhile.
        std::erase_if(timers_, [&](const auto& t) { return t <= due; });
        lock.unlock();
        wakeUser();
        lock.lock();
    }
}

void SimFtDevice::setPeer(std::shared_ptr<SimFtPeer> peer) {
    std::lock_guard lock(mutex_);
    peer_ = std::move(peer);
}

// Example: with the clock at 100 and the queue ending at due 250, receive("AB", 50) gives due
// max(150, 250) = 250. Both bytes wait behind the earlier ones and a timer is set for 150 ms.
// wakeUser also runs at once, even for delayed bytes.
void SimFtDevice::receive(std::string_view bytes, std::uint64_t delayMs) {
    {
        std::lock_guard lock(mutex_);
        std::uint64_t due = clock_.nowMs() + delayMs;
        // Bytes stay in the order they were sent.
        if (!rx_.empty()) due = std::max(due, rx_.back().dueMs);
        for (char c : bytes) rx_.push_back(Pending{due, static_cast<std::uint8_t>(c)});
        if (due > clock_.nowMs()) wakeLater(due - clock_.nowMs());
    }
    changed_.notify_all();
    wakeUser();
}

void SimFtDevice::setModemStatus(std::uint32_t status) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // Only the modem lines travel in every packet's status bytes.
        changed = (modemStatus_ & 0xFFu) != (status & 0xFFu);
        modemStatus_ = status;
    }
    if (changed) wakeUser();
}

void SimFtDevice::setPins(std::uint8_t pins) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = pins_ != pins;
        pins_ = pins;
    }
    // The chip's input pin (a foot switch) is one of its modem lines (DSR),
    // whose change comes with a status packet like any other line's.
    if (changed) wakeUser();
}

void SimFtDevice::setComPortNumber(std::int32_t number) {
    std::lock_guard lock(mutex_);
    comPortNumber_ = number;
}

// times <= 0 removes any plan for this call; otherwise the new plan replaces the old one. Example:
// failNext(Read, s, 2, 1) lets the next Read succeed, makes the two after it return s, and then
// Reads succeed again.
void SimFtDevice::failNext(SimFtCall call, FtStatus status, int times, int after) {
    std::lock_guard lock(mutex_);
    if (times <= 0) {
        failures_.erase(call);
        return;
    }
    failures_[call] = Failure{status, times, after};
}

std::string SimFtDevice::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

// Each generated getter reads its field under the device mutex_.
#define QUORIX_SIM_GETTER(type, name, field) \
    type SimFtDevice::name() const {         \
        std::lock_guard lock(mutex_);        \
        return field;                        \
    }
// Open while a handle is recorded; unplug clears it without closing the handle.
QUORIX_SIM_GETTER(bool, isOpen, openHandle_ != 0)
QUORIX_SIM_GETTER(int, openCount, openCount_)
QUORIX_SIM_GETTER(bool, dtr, dtr_)
QUORIX_SIM_GETTER(bool, rts, rts_)
QUORIX_SIM_GETTER(std::uint32_t, baudRate, baud_)
QUORIX_SIM_GETTER(std::uint8_t, wordLength, wordLength_)
QUORIX_SIM_GETTER(std::uint8_t, stopBits, stopBits_)
QUORIX_SIM_GETTER(std::uint8_t, parity, parity_)
QUORIX_SIM_GETTER(std::uint16_t, flowControl, flow_)
QUORIX_SIM_GETTER(std::uint32_t, readTimeoutMs, readTimeoutMs_)
QUORIX_SIM_GETTER(std::uint32_t, writeTimeoutMs, writeTimeoutMs_)
QUORIX_SIM_GETTER(bool, plugged, plugged_)
#undef QUORIX_SIM_GETTER

std::size_t SimFtDevice::dueBytes() const {
    // Callers hold mutex_. receive keeps due times non-decreasing, so counting from the front
    // until the first byte not yet due gives the number of readable bytes.
    const std::uint64_t now = clock_.nowMs();
    std::size_t n = 0;
    while (n < rx_.size() && rx_[n].dueMs <= now) ++n;
    return n;
}

// Callers hold mutex_. The after count is spent before times, as in the failNext example.
FtStatus SimFtDevice::takeFailure(SimFtCall call) {
    auto it = failures_.find(call);
    if (it == failures_.end()) return FT_OK;
    if (it->second.after > 0) {
        --it->second.after;
        return FT_OK;
    }
    const FtStatus status = it->second.status;
    if (--it->second.times <= 0) failures_.erase(it);
    return status;
}

// ---------------------------------------------------------------- bus

SimFtBus::SimFtBus(const Clock& clock) : clock_(clock) {}

std::shared_ptr<SimFtDevice> SimFtBus::plug(std::string serialNumber, std::string description) {
    auto device = std::make_shared<SimFtDevice>(clock_, std::move(serialNumber), std::move(description));
    std::lock_guard lock(mutex_);
    devices_.push_back(device);
    return device;
}

// Bumps generation_ so every existing handle fails in lockOpen and a waiting read returns
// FT_IO_ERROR. Handles stay in handles_ until close, and queued bytes are dropped.
void SimFtBus::unplug(const std::shared_ptr<SimFtDevice>& device) {
    {
        std::lock_guard lock(device->mutex_);
        device->plugged_ = false;
        ++device->generation_;
        device->openHandle_ = 0;
        device->rx_.clear();
    }
    device->changed_.notify_all();
    device->wakeUser();
}

// Leaves generation_ and openHandle_ as unplug set them, so old handles keep failing and the
// device must be opened again.
void SimFtBus::replug(const std::shared_ptr<SimFtDevice>& device) {
    std::lock_guard lock(device->mutex_);
    device->plugged_ = true;
}

// These bus-level plans have no after count, and in this file only listNumber consults them.
void SimFtBus::failNext(SimFtCall call, FtStatus status, int times) {
    std::lock_guard lock(mutex_);
    failures_[call] = {status, times};
}

std::vector<std::shared_ptr<SimFtDevice>> SimFtBus::present() const {
    std::vector<std::shared_ptr<SimFtDevice>> result;
    for (const auto& device : devices_)
        if (device->plugged()) result.push_back(device);
    return result;
}

// listed_ is the snapshot that listByIndex, getDeviceInfoDetail and open index into. It is
// assigned only here, so indices stay stable until the next listNumber; entries unplugged since
// then give FT_DEVICE_NOT_FOUND.
FtStatus SimFtBus::listNumber(std::uint32_t& count) {
    count = 0;
    std::lock_guard lock(mutex_);
    auto it = failures_.find(SimFtCall::ListNumber);
    if (it != failures_.end()) {
        const FtStatus status = it->second.first;
        if (--it->second.second <= 0) failures_.erase(it);
        return status;
    }
    listed_ = present();
    count = static_cast<std::uint32_t>(listed_.size());
    return FT_OK;
}

FtStatus SimFtBus::listByIndex(std::uint32_t index, FtListField field, std::string& text) {
    text.clear();
    std::shared_ptr<SimFtDevice> device;
    {
        std::lock_guard lock(mutex_);
        if (index >= listed_.size()) return FT_DEVICE_NOT_FOUND;
        device = listed_[index];
    }
    std::lock_guard lock(device->mutex_);
    if (!device->plugged_) return FT_DEVICE_NOT_FOUND;
    const FtStatus status = device->takeFailure(
        field == FtListField::SerialNumber ? SimFtCall::ListSerialNumber : SimFtCall::ListDescription);
    if (status != FT_OK) return status;
    const std::string& full = field == FtListField::SerialNumber ? device->serial_ : device->description_;
    // Text stops at the first NUL, so a stored string with an embedded NUL reports only the part
    // before it.
    text = full.substr(0, full.find('\0'));
    return FT_OK;
}

FtStatus SimFtBus::getDeviceInfoDetail(std::uint32_t index, FtDeviceInfo& info) {
    info = {};
    std::shared_ptr<SimFtDevice> device;
    {
        std::lock_guard lock(mutex_);
        if (index >= listed_.size()) return FT_DEVICE_NOT_FOUND;
        device = listed_[index];
    }
    std::lock_guard lock(device->mutex_);
    if (!device->plugged_) return FT_DEVICE_NOT_FOUND;
    if (const FtStatus status = device->takeFailure(SimFtCall::InfoDetail); status != FT_OK) return status;
    // Flags are 1 while the device is open; locId is the list index plus one.
    info.flags = device->openHandle_ != 0 ? 1 : 0;
    info.type = 5;
    info.id = 0x04036001;
    info.locId = index + 1;
    info.serialNumber = device->serial_.substr(0, device->serial_.find('\0'));
    info.description = device->description_.substr(0, device->description_.find('\0'));
    info.handle = device->openHandle_;
    return FT_OK;
}

// Callers hold the bus mutex_, and the device lock is taken inside it. A planned Open failure is
// used before the already-open check. A second open while a handle is live gives
// FT_DEVICE_NOT_OPENED. A successful open drops stale received bytes and records the current
// generation.
FtStatus SimFtBus::openDevice(const std::shared_ptr<SimFtDevice>& device, FtHandle& handle) {
    std::lock_guard lock(device->mutex_);
    if (!device->plugged_) return FT_DEVICE_NOT_FOUND;
    if (const FtStatus status = device->takeFailure(SimFtCall::Open); status != FT_OK) return status;
    if (device->openHandle_ != 0) return FT_DEVICE_NOT_OPENED;
    handle = nextHandle_++;
    device->openHandle_ = handle;
    ++device->openCount_;
    device->rx_.clear();
    handles_.emplace(handle, OpenHandle{device, device->generation_});
    return FT_OK;
}

FtStatus SimFtBus::open(std::uint32_t index, FtHandle& handle) {
    handle = 0;
    std::lock_guard lock(mutex_);
    if (index >= listed_.size()) return FT_DEVICE_NOT_FOUND;
    return openDevice(listed_[index], handle);
}

// The whole stored string is compared here, unlike listing, which cuts at a NUL.
FtStatus SimFtBus::openEx(std::string_view arg, std::uint32_t flags, FtHandle& handle) {
    handle = 0;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION) return FT_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    for (const auto& device : present()) {
        const std::string& text = flags == FT_OPEN_BY_SERIAL_NUMBER ? device->serial_ : device->description_;
        if (text == arg) return openDevice(device, handle);
    }
    return FT_DEVICE_NOT_FOUND;
}

// The bus mutex is released first, and the device comes back locked through Locked's unique_lock,
// so callers read and write fields under the device mutex. A stale generation or an unplugged
// device gives FT_IO_ERROR without using a planned failure.
SimFtBus::Locked SimFtBus::lockOpen(FtHandle handle, SimFtCall call) {
    Locked locked;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end()) {
            locked.status = FT_INVALID_HANDLE;
            return locked;
        }
        locked.device = it->second.device;
        generation = it->second.generation;
    }
    locked.lock = std::unique_lock(locked.device->mutex_);
    if (!locked.device->plugged_ || locked.device->generation_ != generation)
        locked.status = FT_IO_ERROR;
    else
        locked.status = locked.device->takeFailure(call);
    return locked;
}

// The handle is removed even for an unplugged device. openHandle_ is cleared only if it still
// belongs to this handle, so a stale close never frees a newer open. The wake callback is cleared
// before the planned Close failure is taken.
FtStatus SimFtBus::close(FtHandle handle) {
    std::shared_ptr<SimFtDevice> device;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end()) return FT_INVALID_HANDLE;
        device = it->second.device;
        generation = it->second.generation;
        handles_.erase(it);
    }
    {
        std::lock_guard wakeLock(device->wakeMutex_);
        device->wake_ = nullptr;
    }
    std::lock_guard lock(device->mutex_);
    if (device->generation_ == generation && device->openHandle_ == handle) device->openHandle_ = 0;
    return device->takeFailure(SimFtCall::Close);
}

FtStatus SimFtBus::resetDevice(FtHandle handle) {
    Locked d = lockOpen(handle, SimFtCall::Reset);
    if (d.status == FT_OK) d.device->rx_.clear();
    return d.status;
}

FtStatus SimFtBus::purge(FtHandle handle, std::uint32_t mask) {
    Locked d = lockOpen(handle, SimFtCall::Purge);
    if (d.status == FT_OK && (mask & FT_PURGE_RX)) d.device->rx_.clear();
    return d.status;
}

// The peer is copied and the device lock released before onModemLines, so the peer may call
// receive, which locks the device, from inside the callback.
FtStatus SimFtBus::lines(FtHandle handle, bool isDtr, bool on) {
    Locked d = lockOpen(handle, SimFtCall::ModemLines);
    if (d.status != FT_OK) return d.status;
    (isDtr ? d.device->dtr_ : d.device->rts_) = on;
    const bool dtr = d.device->dtr_;
    const bool rts = d.device->rts_;
    std::shared_ptr<SimFtPeer> peer = d.device->peer_;
    d.lock.unlock();
    if (peer) peer->onModemLines(*d.device, dtr, rts);
    return FT_OK;
}

FtStatus SimFtBus::setRts(FtHandle handle) {
    return lines(handle, false, true);
}
FtStatus SimFtBus::clrRts(FtHandle handle) {
    return lines(handle, false, false);
}
FtStatus SimFtBus::setDtr(FtHandle handle) {
    return lines(handle, true, true);
}
FtStatus SimFtBus::clrDtr(FtHandle handle) {
    return lines(handle, true, false);
}

FtStatus SimFtBus::setBaudRate(FtHandle handle, std::uint32_t baud) {
    Locked d = lockOpen(handle, SimFtCall::BaudRate);
    if (d.status != FT_OK) return d.status;
    // The planned failure is taken before validation, so baud 0 with a plan pending returns the
    // planned status.
    if (baud == 0) return FT_INVALID_PARAMETER;
    d.device->baud_ = baud;
    return FT_OK;
}

FtStatus SimFtBus::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                          std::uint8_t parity) {
    Locked d = lockOpen(handle, SimFtCall::DataCharacteristics);
    if (d.status != FT_OK) return d.status;
    // The word length must be 5 to 8, and stop bits and parity must not exceed their largest
    // constants.
    if (wordLength < 5 || wordLength > 8 || stopBits > FT_STOP_BITS_2 || parity > FT_PARITY_SPACE)
        return FT_INVALID_PARAMETER;
    d.device->wordLength_ = wordLength;
    d.device->stopBits_ = stopBits;
    d.device->parity_ = parity;
    return FT_OK;
}

FtStatus SimFtBus::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t, std::uint8_t) {
    Locked d = lockOpen(handle, SimFtCall::FlowControl);
    if (d.status == FT_OK) d.device->flow_ = flow;
    return d.status;
}

FtStatus SimFtBus::setChars(FtHandle handle, std::uint8_t, bool, std::uint8_t, bool) {
    // The characters and flags are ignored; only the handle check and planned failures decide the
    // result.
    return lockOpen(handle, SimFtCall::Chars).status;
}

FtStatus SimFtBus::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    Locked d = lockOpen(handle, SimFtCall::Timeouts);
    if (d.status != FT_OK) return d.status;
    d.device->readTimeoutMs_ = readMs;
    d.device->writeTimeoutMs_ = writeMs;
    return FT_OK;
}

FtStatus SimFtBus::setLatencyTimer(FtHandle handle, std::uint8_t ms) {
    Locked d = lockOpen(handle, SimFtCall::Latency);
    if (d.status != FT_OK) return d.status;
    if (ms == 0) return FT_INVALID_PARAMETER;
    d.device->latencyMs_ = ms;
    return FT_OK;
}

FtStatus SimFtBus::getLatencyTimer(FtHandle handle, std::uint8_t& ms) {
    ms = 0;
    Locked d = lockOpen(handle, SimFtCall::Latency);
    if (d.status == FT_OK) ms = d.device->latencyMs_;
    return d.status;
}

FtStatus SimFtBus::getModemStatus(FtHandle handle, std::uint32_t& status) {
    status = 0;
    Locked d = lockOpen(handle, SimFtCall::ModemStatus);
    if (d.status == FT_OK) status = d.device->modemStatus_;
    return d.status;
}

FtStatus SimFtBus::getBitMode(FtHandle handle, std::uint8_t& pins) {
    pins = 0;
    Locked d = lockOpen(handle, SimFtCall::BitMode);
    if (d.status == FT_OK) pins = d.device->pins_;
    return d.status;
}

FtStatus SimFtBus::getQueueStatus(FtHandle handle, std::uint32_t& rxBytes) {
    rxBytes = 0;
    Locked d = lockOpen(handle, SimFtCall::QueueStatus);
    // Counts only bytes already due on the simulated clock.
    if (d.status == FT_OK) rxBytes = static_cast<std::uint32_t>(d.device->dueBytes());
    return d.status;
}

FtStatus SimFtBus::write(FtHandle handle, std::span<const std::uint8_t> bytes, std::uint32_t& written) {
    written = 0;
    Locked d = lockOpen(handle, SimFtCall::Write);
    if (d.status != FT_OK) return d.status;
    // written_ keeps every byte even with no peer attached; an empty write reaches no peer.
    d.device->written_.append(bytes.begin(), bytes.end());
    written = static_cast<std::uint32_t>(bytes.size());
    std::shared_ptr<SimFtPeer> peer = d.device->peer_;
    d.lock.unlock();
    if (peer && !bytes.empty())
        peer->onWrite(*d.device, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return FT_OK;
}

// Waits until enough due bytes fill the buffer or the read timeout ends on either clock, then
// returns whatever is due, possibly nothing with FT_OK. Example: with a 500 ms timeout, a 10-byte
// buffer and 4 bytes due, got is 4 after 500 ms on either clock.
FtStatus SimFtBus::read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& got) {
    got = 0;
    Locked d = lockOpen(handle, SimFtCall::Read);
    if (d.status != FT_OK) return d.status;
    SimFtDevice& device = *d.device;
    const std::uint64_t timeoutMs = device.readTimeoutMs_;
    const std::uint64_t clockEnd = clock_.nowMs() + timeoutMs;
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::uint64_t generation = device.generation_;
    for (;;) {
        // An unplug during the wait bumps generation_, so the read ends with FT_IO_ERROR.
        if (device.generation_ != generation) return FT_IO_ERROR;
        if (device.dueBytes() >= buffer.size()) break;
        // Without the steady-clock bound, a read on a simulated clock that never advances would
        // never return.
        if (clock_.nowMs() >= clockEnd || std::chrono::steady_clock::now() >= realEnd) break;
        // The fake clock sends no signal when it moves: look again soon.
        device.changed_.wait_for(d.lock, std::chrono::milliseconds(1));
    }
    const std::size_t n = std::min(buffer.size(), device.dueBytes());
    for (std::size_t i = 0; i < n; ++i) buffer[i] = device.rx_[i].byte;
    // Only the copied bytes leave the queue; any others stay for the next read.
    device.rx_.erase(device.rx_.begin(), device.rx_.begin() + static_cast<std::ptrdiff_t>(n));
    got = static_cast<std::uint32_t>(n);
    return FT_OK;
}

FtStatus SimFtBus::getComPortNumber(FtHandle handle, std::int32_t& number) {
    number = -1;
    Locked d = lockOpen(handle, SimFtCall::ComPortNumber);
    if (d.status == FT_OK) number = d.device->comPortNumber_;
    return d.status;
}

// Skips lockOpen, so it works on a handle whose device was unplugged and uses no planned failure.
// close clears the callback again.
FtStatus SimFtBus::setInputWake(FtHandle handle, InputWake wake) {
    std::shared_ptr<SimFtDevice> device;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end()) return FT_INVALID_HANDLE;
        device = it->second.device;
    }
    std::lock_guard lock(device->wakeMutex_);
    device->wake_ = std::move(wake);
    return FT_OK;
}

}  // namespace quorix
