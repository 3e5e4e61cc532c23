#include "probelib/ProbeLibrary.h"

#include <pthread.h>
#include <sched.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "probelib/ProbeBlocks.h"
#include "probelib/ProbeConfigText.h"
#include "probelib/ProbeFlash.h"
#include "probelib/ProbeIdentification.h"
#include "probelib/ProbeRecord.h"

namespace quorix {

namespace {

constexpr std::size_t kRingRows = 2048;
constexpr std::size_t kPacketBytes = 64;
constexpr unsigned kPacketTimeoutMs = 100;
constexpr unsigned kIdentTimeoutMs = 100;
constexpr unsigned kDrainTimeoutMs = 10;
constexpr int kDrainReads = 1000;
constexpr std::uint64_t kStaleUs = 10'000;
constexpr double kDefaultDigitsPerMm = 434782.6;
constexpr double kDefaultDigitsPerMmSingle = 434782.59375;
constexpr std::uint32_t kZeroCount = 0x100000;
// Only a whole pair of samples gives the two values of a poll.
constexpr int kMinPollPacket = 8;

std::span<std::uint8_t, ProbeRecord::kSize> recordSpan(std::uint8_t* record) {
    return std::span<std::uint8_t, ProbeRecord::kSize>(record, ProbeRecord::kSize);
}

std::uint32_t sampleWord(const std::uint8_t* at) {
    return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
           (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

// The text passed by a caller with its terminating zero; one is added when
// the last character is not one.
std::string terminatedText(const char* text, std::int32_t length) {
    std::string s(text, static_cast<std::size_t>(length));
    if (s.empty() || s.back() != '\0') s.push_back('\0');
    return s;
}

// Above every normal thread and below the kernel's interrupt threads (50):
// the acquisition waits for USB completions that those threads deliver.
constexpr int kAcquisitionPriority = 15;

// The set whose acquisition thread this is (none on every other thread).
thread_local const void* currentAcquisition = nullptr;

void raiseToRealtime() {
    sched_param param{};
    param.sched_priority = kAcquisitionPriority;
    // Without the right to real-time scheduling the thread keeps its priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

struct ProbeLibrary::Streaming {
    std::vector<std::shared_ptr<ProbeContext>> members;
    std::mutex stopLock;
    std::condition_variable stopped;       // run cleared
    std::vector<double> ring;              // kRingRows x members, row = sequence number
    std::vector<std::uint16_t> completed;  // per row: probes that delivered it
    qzvDataCallback callback = nullptr;
    void* user = nullptr;
    std::atomic<bool> run{true};
    std::thread thread;  // registration_
};

ProbeLibrary::ProbeLibrary(Environment environment) : env_(std::move(environment)) {}

ProbeLibrary::~ProbeLibrary() {
    unregisterDataCallback();
    joinRetired();
}

std::shared_ptr<ProbeContext> ProbeLibrary::find(qzvHandle probe) {
    std::lock_guard lock(lock_);
    auto it = handles_.find(probe);
    return it == handles_.end() ? nullptr : it->second;
}

int ProbeLibrary::checkedContext(qzvHandle probe, std::shared_ptr<ProbeContext>& context) {
    if (probe == 0) return QZV_ERR_NOT_OPEN;
    context = find(probe);
    return context ? QZV_OK : QZV_ERR_NOT_A_PROBE;
}

int ProbeLibrary::initialize(std::int32_t* count) {
    if (count == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    // A callback runs on an acquisition thread, so the library is
    // initialised. It must not wait for a free either: the free holds the
    // lock below while it waits for this very thread to end.
    if (currentAcquisition != nullptr) return QZV_OK;
    // Concurrent first calls wait here, so none of them sees a half-made library.
    std::lock_guard init(initLock_);
    if (initialised_.load()) return QZV_OK;
    std::shared_ptr<UsbBus> bus = env_.makeBus();
    if (!bus) return QZV_ERR_FAILED;
    ProbeList list = ProbeList::fromScan(bus->rescan());
    {
        std::lock_guard lock(lock_);
        bus_ = std::move(bus);
        listed_ = list.size() > 0;
        *count = static_cast<std::int32_t>(list.size());
        list_ = std::move(list);
    }
    initialised_.store(true);
    return QZV_OK;
}

int ProbeLibrary::free() {
    // From a callback the free would have to wait for its own thread to end,
    // or free what that thread still uses once the callback returns.
    if (currentAcquisition != nullptr) return QZV_ERR_FAILED;
    std::lock_guard init(initLock_);
    if (!initialised_.load()) return QZV_ERR_FAILED;
    // Callers are to stop streaming and close their probes first; if they did
    // not, the thread still ends before anything it reads goes away.
    unregisterDataCallback();
    joinRetired();
    std::map<qzvHandle, std::shared_ptr<ProbeContext>> open;
    std::shared_ptr<UsbBus> bus;
    {
        std::lock_guard lock(lock_);
        open.swap(handles_);
        bus.swap(bus_);
        list_ = ProbeList{};
        listed_ = false;
    }
    openProbes_.store(0);
    initialised_.store(false);
    return QZV_OK;
}

int ProbeLibrary::getDevice(std::int32_t index, std::uint8_t* record) {
    std::lock_guard lock(lock_);
    if (!listed_) return QZV_OK;
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return QZV_ERR_BAD_INDEX;
    if (record == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    const auto& bytes = list_.record(static_cast<std::size_t>(index));
    std::memcpy(record, bytes.data(), bytes.size());
    return QZV_OK;
}

int ProbeLibrary::getVersion(std::int32_t* version) const {
    if (version == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    const std::int32_t library[4] = {2, 0, 0, 0};
    std::memcpy(version, library, sizeof library);
    version[4] = env_.usbVersion.major;
    version[5] = env_.usbVersion.minor;
    version[6] = env_.usbVersion.micro;
    version[7] = env_.usbVersion.nano;
    // The driver underneath the USB layer is the kernel's: its release.
    int kernel[4] = {0, 0, 0, 0};
    utsname name{};
    if (uname(&name) == 0) std::sscanf(name.release, "%d.%d.%d", &kernel[0], &kernel[1], &kernel[2]);
    for (int i = 0; i < 4; ++i) version[8 + i] = kernel[i];
    return QZV_OK;
}

int ProbeLibrary::open(std::uint8_t* record, std::uint32_t flags) {
    if (record == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    if (!initialised_.load()) return QZV_ERR_FAILED;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool retry = false;
        int rc = openAttempt(record, flags, retry);
        if (!retry) return rc;
    }
    return QZV_ERR_FAILED;
}

int ProbeLibrary::openAttempt(std::uint8_t* recordBytes, std::uint32_t flags, bool& retry) {
    ProbeRecord record(recordSpan(recordBytes));
    std::shared_ptr<UsbBus> bus;
    std::size_t listed = 0;
    {
        std::lock_guard lock(lock_);
        bus = bus_;
        listed = list_.size();
    }
    if (!bus) return QZV_ERR_FAILED;

    // Find the probe by its serial number. The record holds at most 11
    // characters of it, so a longer serial string is compared by those. A
    // probe that answers with another serial number is never taken for the
    // listed one; only a probe without a readable serial string is, and only
    // when the list has just one probe.
    const std::string wanted = record.serial();
    std::unique_ptr<UsbDevice> device;
    for (const auto& entry : bus->rescan()) {
        if (entry.vendorId != kProbeVendorId || entry.productId != kProbeProductId) continue;
        auto candidate = bus->open(entry);
        if (!candidate) continue;
        auto serial = candidate->serialNumber();
        if ((serial && serial->substr(0, ProbeRecord::kSerialChars) == wanted) || (!serial && listed == 1)) {
            device = std::move(candidate);
            break;
        }
    }
    if (!device) return QZV_ERR_FAILED;

    if (device->claimInterface(0) < 0) return QZV_ERR_FAILED;
    std::array<std::uint8_t, kProbeFrameSize> frame{};
    int got = device->bulkRead(ProbeLink::kAnswerEndpoint, frame, kIdentTimeoutMs);
    if (got == kUsbTimeout) {
        // A probe that missed its first frame offers it again after a reset of
        // its configuration.
        device->releaseInterface(0);
        device->setConfiguration(0);
        if (device->setConfiguration(1) < 0 || device->claimInterface(0) < 0) return QZV_ERR_FAILED;
        got = device->bulkRead(ProbeLink::kAnswerEndpoint, frame, kIdentTimeoutMs);
    }
    ProbeIdentification id;
    if (got >= 0) {
        if (got < static_cast<int>(kProbeFrameSize)) return QZV_ERR_SHORT_ANSWER;
        id = parseProbeIdentification(frame);
        if (id.frameType != 1 || id.protocolMajor > 1) return QZV_ERR_PROTOCOL;
        record.setIdentification(id.text);
    }

    auto context = std::make_shared<ProbeContext>(std::move(device));
    context->protocolWord = got >= 0 ? id.protocolWord : 0;
    context->firmwareWord = got >= 0 ? id.firmwareWord : 0;
    context->busId = record.hostController();
    std::uint32_t ownFlags = flags & ~static_cast<std::uint32_t>(QZV_FLAG_STREAMING);
    const int mode = env_.simulationMode ? env_.simulationMode() : 0;
    if (mode >= 1 && mode <= 3) {
        static constexpr std::uint32_t kModeBit[] = {QZV_FLAG_SIMULATION_1, QZV_FLAG_SIMULATION_2,
                                                     QZV_FLAG_SIMULATION_3};
        ownFlags = (ownFlags & ~kSimulationBits) | kModeBit[mode - 1];
    }
    {
        std::lock_guard lock(lock_);
        context->flags = ownFlags;
        do {
            ++nextHandle_;  // never 0, and not given out again while in use
        } while (nextHandle_ == 0 || handles_.count(nextHandle_) != 0);
        handles_[nextHandle_] = context;
        record.setHandle(nextHandle_);
    }

    readBlocks(recordBytes, *context);

    std::array<double, 2> test{};
    if (!pollOne(*context, test.data())) {
        closeContext(recordBytes, context);
        retry = true;
        return QZV_ERR_FAILED;
    }
    {
        std::lock_guard sequence(context->sequence);
        std::lock_guard lock(lock_);
        startStop(*context, kStop | kDrain);
    }
    openProbes_.fetch_add(1);
    if (context->link.device().setupAsyncRead(ProbeLink::kSampleEndpoint, kPacketBytes) < 0)
        return QZV_ERR_FAILED;
    return QZV_OK;
}

void ProbeLibrary::readBlocks(std::uint8_t* recordBytes, ProbeContext& context) {
    ProbeRecord record(recordSpan(recordBytes));
    std::uint32_t status = record.status();
    std::vector<char> buffer(kMaxBlockBytes);
    int length = 0;
    int version = 1;
    double digitsPerMm = kDefaultDigitsPerMm;
    std::optional<ProbePolynomial> polynomial;
    std::unique_lock sequence(context.sequence);
    if (readProbeTextBlock(context.link, ProbeTextBlock::kConfig, buffer, length) != QZV_OK) {
        status |= QZV_STATUS_CONFIG_UNUSABLE;
    } else {
        std::string_view text(buffer.data(), static_cast<std::size_t>(length));
        polynomial = readProbePolynomial(text);
        if (!polynomial) status |= QZV_STATUS_CONFIG_UNUSABLE;
        version = readProbeSystemVersion(text);
        if (version >= 2) digitsPerMm = readProbeDigitsToMm(text).value_or(kDefaultDigitsPerMmSingle);
    }
    std::optional<ProbePolynomial> correction;
    if (readProbeTextBlock(context.link, ProbeTextBlock::kCorrection, buffer, length) == QZV_OK)
        correction = readProbePolynomial({buffer.data(), static_cast<std::size_t>(length)});
    sequence.unlock();
    if (correction)
        polynomial = correction;
    else
        status |= QZV_STATUS_CORRECTION_UNUSABLE;
    ProbePolynomial c = polynomial.value_or(ProbePolynomial{});
    // Probe systems before version 2 store the slope's deviation from 1.
    if (version < 2) c[1] = 1 - c[1];
    {
        std::lock_guard lock(lock_);
        context.digitsPerMm = digitsPerMm;
        context.polynomial = c;
    }
    record.setStatus(status);
}

bool ProbeLibrary::onOwnAcquisitionThread(const ProbeContext& context) {
    if (currentAcquisition == nullptr) return false;
    const auto& members = static_cast<const Streaming*>(currentAcquisition)->members;
    return std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.get() == &context; });
}

int ProbeLibrary::closeContext(std::uint8_t* recordBytes, const std::shared_ptr<ProbeContext>& context) {
    // A probe of a running set is not closed: the set's rows need every
    // member, so closing one would stop the whole stream. Callers unregister
    // first. An acquisition thread that is still ending (unregistered from
    // its own callback) owns the asynchronous read until it has ended, so
    // the close waits for it; that thread itself may close at once.
    const auto free = [&] { return context->acquisitions == 0 || onOwnAcquisitionThread(*context); };
    const qzvHandle handle = ProbeRecord(recordSpan(recordBytes)).handle();
    for (;;) {
        {
            std::unique_lock lock(lock_);
            if (context->flags & QZV_FLAG_STREAMING) return QZV_ERR_FAILED;
            acquisitionEnded_.wait(lock, free);
        }
        std::lock_guard sequence(context->sequence);
        std::lock_guard lock(lock_);
        // Another close of the same handle got here first: the probe is no
        // longer open (and must not be counted out twice).
        auto it = handles_.find(handle);
        if (it == handles_.end() || it->second != context) return QZV_ERR_NOT_OPEN;
        if (context->flags & QZV_FLAG_STREAMING) return QZV_ERR_FAILED;
        if (!free()) continue;  // a set came and went meanwhile
        startStop(*context, kStop | kDrain);
        // Once the handle is gone no set can take the probe in.
        handles_.erase(it);
        break;
    }
    context->link.device().cancelAsyncRead();
    ProbeRecord(recordSpan(recordBytes)).clearOpenState();
    return QZV_OK;
}

int ProbeLibrary::close(std::uint8_t* recordBytes) {
    if (recordBytes == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(ProbeRecord(recordSpan(recordBytes)).handle(), context);
    if (rc != QZV_OK) return rc;
    // Only the close that took the handle away counts the probe out.
    rc = closeContext(recordBytes, context);
    if (rc != QZV_OK) return rc;
    openProbes_.fetch_sub(1);
    return QZV_OK;
}

int ProbeLibrary::getPolynom(qzvHandle probe, double* coefficients) {
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    if (coefficients == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    std::lock_guard lock(lock_);
    std::copy(context->polynomial.begin(), context->polynomial.end(), coefficients);
    return QZV_OK;
}

int ProbeLibrary::getConfigData(qzvHandle probe, char* buffer, std::int32_t* length) {
    if (buffer == nullptr || length == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    std::lock_guard sequence(context->sequence);
    return readProbeTextBlock(context->link, ProbeTextBlock::kConfig, {buffer, kMaxConfigText}, *length);
}

int ProbeLibrary::getCorrectionData(qzvHandle probe, char* buffer, std::int32_t* length) {
    if (buffer == nullptr || length == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    std::lock_guard sequence(context->sequence);
    return readProbeTextBlock(context->link, ProbeTextBlock::kCorrection, {buffer, kMaxCorrectionText},
                              *length);
}

int ProbeLibrary::setConfigData(qzvHandle probe, const char* text, std::int32_t length, const char* name) {
    std::string full;
    if (text != nullptr) {
        if (length < 0) return QZV_ERR_INVALID_ARGUMENT;
        full = terminatedText(text, length);
        if (probeBlockSize(kConfigHeaderBytes, full.size()) > kMaxBlockBytes) return QZV_ERR_SHORT_ANSWER;
    }
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    if (openProbes_.load() != 1) return QZV_ERR_NEED_ONE_PROBE;
    std::vector<std::uint8_t> block;
    if (text != nullptr) {
        auto serial = readProbeSerialNo(full);
        if (!readProbePolynomial(full) || !serial) return QZV_ERR_BAD_CONFIG_TEXT;
        block = buildProbeConfigBlock(full, *serial);
    } else {
        block.assign(kConfigHeaderBytes, 0);  // erases the configuration
    }
    std::size_t written = 0;
    std::lock_guard sequence(context->sequence);
    return context->link.writeBlock(block, kConfigBlockAddress,
                                    name ? std::string_view(name) : std::string_view(), written);
}

int ProbeLibrary::setCorrectionData(qzvHandle probe, const char* text, std::int32_t length) {
    if (text == nullptr || length < 0) return QZV_ERR_INVALID_ARGUMENT;
    std::string full = terminatedText(text, length);
    if (probeBlockSize(kCorrectionHeaderBytes, full.size()) > kMaxBlockBytes) return QZV_ERR_SHORT_ANSWER;
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    std::optional<ProbePolynomial> polynomial;
    if (full.size() > 1) {
        polynomial = readProbePolynomial(full);
        if (!polynomial) return QZV_ERR_BAD_CONFIG_TEXT;
    }
    std::size_t written = 0;
    std::lock_guard sequence(context->sequence);
    rc = context->link.writeBlock(buildProbeCorrectionBlock(full), kCorrectionBlockAddress, {}, written);
    if (rc == QZV_OK && polynomial) {
        std::lock_guard lock(lock_);
        context->polynomial = *polynomial;
    }
    return rc;
}

int ProbeLibrary::updateFirmware(qzvHandle probe, const std::uint8_t* image, std::int32_t length) {
    std::shared_ptr<ProbeContext> context;
    int rc = checkedContext(probe, context);
    if (rc != QZV_OK) return rc;
    if (openProbes_.load() != 1) return QZV_ERR_NEED_ONE_PROBE;
    // The image must end below the text blocks, or it would overwrite the
    // probe's calibration.
    if (image == nullptr || length < 0 || static_cast<std::uint32_t>(length) > kCorrectionBlockAddress)
        return QZV_ERR_INVALID_ARGUMENT;
    std::size_t written = 0;
    std::lock_guard sequence(context->sequence);
    return context->link.writeBlock({image, static_cast<std::size_t>(length)}, kFirmwareAddress, {}, written);
}

int ProbeLibrary::startStop(ProbeContext& context, unsigned what) {
    if (context.protocolWord < kProbeMinProtocolWord) return QZV_ERR_PROTOCOL;
    std::array<std::uint8_t, kProbeFrameSize> answer{};
    if (what & kStop) {
        const std::uint8_t command[] = {ProbeLink::kStop};
        int got = context.link.transaction(command, answer);
        if (got < 0) return got;
        if (got > 0 && answer[0] == 0) context.running = false;
    }
    if ((what & kDrain) && !context.running) {
        std::array<std::uint8_t, kPacketBytes> packet{};
        for (int i = 0; i < kDrainReads; ++i)
            if (context.link.device().interruptRead(ProbeLink::kSampleEndpoint, packet, kDrainTimeoutMs) < 0)
                break;
    }
    if (what & (kStart | kStartHighRate)) {
        std::uint8_t mode = 0;
        if (context.flags & QZV_FLAG_SIMULATION_1)
            mode = 1;
        else if (context.flags & QZV_FLAG_SIMULATION_2)
            mode = 2;
        else if (context.flags & QZV_FLAG_SIMULATION_3)
            mode = 3;
        if ((what & kStartHighRate) && context.firmwareWord > 6) mode |= 0x80;
        const std::uint8_t command[] = {ProbeLink::kStart, mode};
        int got = context.link.transaction(command, answer);
        if (got < 0) return got;
        if (got > 0 && answer[0] == 0) {
            context.running = true;
            context.firstPacket = true;
            context.expectedSequence = 0xFFFF;
        }
    }
    return QZV_OK;
}

double ProbeLibrary::sampleValue(const ProbeContext& context, std::uint32_t count) const {
    if (context.flags & kSimulationBits) return count;
    const double x = (static_cast<double>(count) - kZeroCount) / context.digitsPerMm;
    if (context.flags & QZV_FLAG_LINEAR) return x;
    const auto& c = context.polynomial;
    return c[0] + x * (c[1] + x * (c[2] + x * c[3]));
}

bool ProbeLibrary::pollOne(ProbeContext& context, double* values) {
    std::lock_guard sequence(context.sequence);
    {
        std::lock_guard lock(lock_);
        if ((context.flags & QZV_FLAG_STREAMING) && streaming_) {
            const std::size_t n = streaming_->members.size();
            const std::size_t last = context.lastSlot;
            const std::size_t before = (last + kRingRows - 1) % kRingRows;
            values[0] = streaming_->ring[before * n + context.column];
            values[1] = streaming_->ring[last * n + context.column];
            return true;
        }
        if (!context.running) startStop(context, kStop | kStartHighRate);
    }
    std::array<std::uint8_t, kPacketBytes> packet{};
    int got = context.link.device().interruptRead(ProbeLink::kSampleEndpoint, packet, kPacketTimeoutMs);
    if (got < kMinPollPacket) return false;
    const std::uint64_t now = env_.clock->nowUs();
    const std::uint64_t previous = context.lastPollUs.exchange(now);
    bool stale = false;
    if (context.firmwareWord >= 7 && now - previous > kStaleUs) {
        // The probe buffers one packet: after a pause it is old news.
        stale = true;
        got = context.link.device().interruptRead(ProbeLink::kSampleEndpoint, packet, kPacketTimeoutMs);
        if (got < kMinPollPacket) return false;
    }
    const std::size_t samples = static_cast<std::size_t>(got) / 4;
    const std::uint32_t newer = sampleWord(&packet[(samples - 1) * 4]) & 0x1FFFFF;
    const std::uint32_t older = stale ? newer : sampleWord(&packet[(samples - 2) * 4]) & 0x1FFFFF;
    std::lock_guard lock(lock_);
    values[0] = sampleValue(context, older);
    values[1] = sampleValue(context, newer);
    return true;
}

int ProbeLibrary::pollData(std::int32_t count, const qzvHandle* probes, double* values) {
    if (probes == nullptr || values == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    if (count < 1) return QZV_OK;
    bool failed = false;
    for (std::int32_t i = 0; i < count; ++i) {
        auto context = find(probes[i]);
        if (!context) return QZV_ERR_NOT_A_PROBE;
        std::array<double, 2> pair{};
        if (pollOne(*context, pair.data())) {
            values[2 * i] = pair[0];
            values[2 * i + 1] = pair[1];
        } else {
            failed = true;
        }
    }
    return failed ? QZV_ERR_TRANSFER : QZV_OK;
}

bool ProbeLibrary::joinRetired() {
    std::vector<std::thread> done;
    bool self = false;
    {
        std::lock_guard lock(retiredLock_);
        for (auto& t : retired_) {
            if (t.get_id() == std::this_thread::get_id())
                self = true;
            else
                done.push_back(std::move(t));
        }
        std::erase_if(retired_, [](const std::thread& t) { return !t.joinable(); });
    }
    // A retired thread has its run flag cleared and ends after its current read.
    for (auto& t : done) t.join();
    return !self;
}

int ProbeLibrary::registerDataCallback(qzvDataCallback callback, std::int32_t count, const qzvHandle* probes,
                                       void* user) {
    // A callback runs on an acquisition thread whose set is registered or
    // still ending; a new set of the same probes would have to wait for that
    // very thread.
    if (currentAcquisition != nullptr) return QZV_ERR_ALREADY_REGISTERED;
    std::shared_ptr<Streaming> streaming;
    std::unique_lock<std::mutex> registration;  // held until the thread runs
    for (;;) {
        joinRetired();
        registration = std::unique_lock(registration_);
        {
            std::lock_guard lock(lock_);
            if (streaming_) return QZV_ERR_ALREADY_REGISTERED;
        }
        if (callback == nullptr || probes == nullptr || count < 1 || count > kMaxStreamingProbes ||
            probes[0] == 0)
            return QZV_ERR_INVALID_ARGUMENT;
        streaming = std::make_shared<Streaming>();
        for (std::int32_t i = 0; i < count; ++i) {
            auto context = find(probes[i]);
            if (!context) return QZV_ERR_NOT_A_PROBE;
            if (i > 0 && context->busId != streaming->members.front()->busId)
                return QZV_ERR_MIXED_CONTROLLERS;
            streaming->members.push_back(std::move(context));
        }
        streaming->ring.assign(kRingRows * streaming->members.size(), 0.0);
        streaming->completed.assign(kRingRows, 0);
        streaming->callback = callback;
        streaming->user = user;
        std::unique_lock lock(lock_);
        // A probe closed since it was looked up is no member.
        for (std::int32_t i = 0; i < count; ++i) {
            auto it = handles_.find(probes[i]);
            if (it == handles_.end() || it->second != streaming->members[static_cast<std::size_t>(i)])
                return QZV_ERR_NOT_A_PROBE;
        }
        // The thread of a set that was unregistered may still be ending (its
        // callback unregistered it, or the unregister is still waiting for
        // it). On its way out it stops its probes and cancels their reads,
        // which would silence the new set or share a read with it, so the new
        // set waits for it: it ends after its current read and callback.
        const auto ended = [&] {
            return std::all_of(streaming->members.begin(), streaming->members.end(),
                               [](const auto& m) { return m->acquisitions == 0; });
        };
        if (ended()) {
            // Columns are given before the thread runs, so that no sample is
            // stored under a column that is about to change.
            for (std::size_t i = 0; i < streaming->members.size(); ++i) {
                streaming->members[i]->flags |= QZV_FLAG_STREAMING;
                streaming->members[i]->column = static_cast<std::uint8_t>(i);
                ++streaming->members[i]->acquisitions;
            }
            streaming_ = streaming;
            break;
        }
        // The ending callback may itself unregister (again), so the
        // registration lock is not held meanwhile; everything is checked
        // afresh once the thread has ended.
        registration.unlock();
        acquisitionEnded_.wait(lock, ended);
    }
    try {
        streaming->thread = std::thread([this, streaming] { acquire(*streaming); });
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(lock_);
            for (auto& m : streaming->members) {
                m->flags &= ~static_cast<std::uint32_t>(QZV_FLAG_STREAMING);
                --m->acquisitions;
            }
            streaming_.reset();
        }
        acquisitionEnded_.notify_all();
        return QZV_ERR_FAILED;
    }
    return QZV_OK;
}

int ProbeLibrary::unregisterDataCallback() {
    std::shared_ptr<Streaming> streaming;
    std::thread thread;
    {
        std::lock_guard registration(registration_);
        {
            std::lock_guard lock(lock_);
            streaming.swap(streaming_);
            if (!streaming) return QZV_OK;
            for (auto& m : streaming->members) m->flags &= ~static_cast<std::uint32_t>(QZV_FLAG_STREAMING);
        }
        {
            std::lock_guard stop(streaming->stopLock);
            streaming->run.store(false);
        }
        streaming->stopped.notify_all();
        thread = std::move(streaming->thread);
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        // Unregistered from its own data callback: the thread cannot wait for
        // itself; it ends when the callback returns and is joined later.
        std::lock_guard lock(retiredLock_);
        retired_.push_back(std::move(thread));
        return QZV_OK;
    }
    // The thread checks its run flag after every read (100 ms at most), so
    // this wait is bounded by the transfer timeouts.
    if (thread.joinable()) thread.join();
    return QZV_OK;
}

int ProbeLibrary::registerErrorCallback(qzvErrorCallback callback) {
    if (callback == nullptr) return QZV_ERR_INVALID_ARGUMENT;
    std::lock_guard lock(errorLock_);
    if (errorCallback_ != nullptr) return QZV_ERR_ALREADY_REGISTERED;
    errorCallback_ = callback;
    return QZV_OK;
}

int ProbeLibrary::unregisterErrorCallback() {
    std::unique_lock lock(errorLock_);
    errorCallback_ = nullptr;
    // After this returns the caller may free what its callback uses, so
    // calls still in the old callback are waited for; a callback that
    // unregisters itself cannot wait for its own call.
    const auto self = std::this_thread::get_id();
    errorCallEnded_.wait(lock, [&] {
        return std::all_of(errorCalls_.begin(), errorCalls_.end(), [&](auto id) { return id == self; });
    });
    return QZV_OK;
}

void ProbeLibrary::reportError(std::int32_t code, const char* text) {
    qzvErrorCallback callback = nullptr;
    {
        std::lock_guard lock(errorLock_);
        callback = errorCallback_;
        if (callback == nullptr) return;
        errorCalls_.push_back(std::this_thread::get_id());
    }
    callback(code, text);
    {
        std::lock_guard lock(errorLock_);
        errorCalls_.erase(std::find(errorCalls_.begin(), errorCalls_.end(), std::this_thread::get_id()));
    }
    errorCallEnded_.notify_all();
}

void ProbeLibrary::acquire(Streaming& streaming) {
    if (env_.realtimeThread) raiseToRealtime();
    currentAcquisition = &streaming;
    // Every probe of the set starts afresh so that its sequence numbers and
    // first packet are known.
    for (auto& m : streaming.members) {
        std::lock_guard sequence(m->sequence);
        std::lock_guard lock(lock_);
        startStop(*m, m->running ? kStop | kStart : kStart);
    }
    std::array<std::uint8_t, kPacketBytes> packet{};
    const std::size_t n = streaming.members.size();
    std::vector<bool> submitted(n, false);
    // A probe whose reads fail is reported once until it delivers again.
    std::vector<bool> failing(n, false);
    const auto failed = [&](std::size_t i, int rc) {
        streaming.members[i]->lastAsyncResult = rc;
        if (failing[i]) return;
        failing[i] = true;
        reportReadFailure(streaming, i, rc);
    };
    while (streaming.run.load()) {
        // Whether this round waited for the probes at all (a packet or a
        // timeout), and whether a read failed.
        bool waited = false;
        bool anyFailed = false;
        for (std::size_t i = 0; i < n; ++i) {
            const int rc = streaming.members[i]->link.device().submitAsyncRead();
            submitted[i] = rc >= 0;
            if (rc < 0) {
                failed(i, rc);
                anyFailed = true;
            }
        }
        for (std::size_t i = 0; i < n && streaming.run.load(); ++i) {
            if (!submitted[i]) continue;
            ProbeContext& m = *streaming.members[i];
            int got = m.link.device().reapAsyncRead(packet, kPacketTimeoutMs);
            m.lastAsyncResult = got;
            if (got > 0) {
                waited = true;
                failing[i] = false;
                handlePacket(streaming, i, {packet.data(), static_cast<std::size_t>(got)});
            } else if (got == kUsbTimeout || got == 0) {
                waited = true;
            } else {
                failed(i, got);
                anyFailed = true;
            }
        }
        // A probe that was unplugged fails at once, round after round: without
        // this pause the thread would spin (at real-time priority where it
        // has it). An unregister ends the pause.
        if (anyFailed && !waited) waitOrStop(streaming, std::chrono::milliseconds(kPacketTimeoutMs));
    }
    for (auto& m : streaming.members) {
        std::lock_guard sequence(m->sequence);
        std::lock_guard lock(lock_);
        if (m->running && m->protocolWord >= kProbeMinProtocolWord) startStop(*m, kStop);
    }
    for (auto& m : streaming.members) m->link.device().cancelAsyncRead();
    // The asynchronous reads are free for a close now.
    {
        std::lock_guard lock(lock_);
        for (auto& m : streaming.members) --m->acquisitions;
    }
    acquisitionEnded_.notify_all();
    currentAcquisition = nullptr;
}

void ProbeLibrary::waitOrStop(Streaming& streaming, std::chrono::milliseconds bound) {
    std::unique_lock lock(streaming.stopLock);
    streaming.stopped.wait_for(lock, bound, [&] { return !streaming.run.load(); });
}

void ProbeLibrary::reportReadFailure(Streaming& streaming, std::size_t column, int rc) {
    if (!streaming.run.load()) return;
    char text[64];
    std::snprintf(text, sizeof text, "Probe %zu: sample read failed (%d)%s", column + 1, rc,
                  rc == kUsbNoDevice ? ", unplugged?" : "");
    reportError(QZV_ERR_TRANSFER, text);
}

void ProbeLibrary::handlePacket(Streaming& streaming, std::size_t column,
                                std::span<const std::uint8_t> packet) {
    ProbeContext& context = *streaming.members[column];
    const std::size_t n = streaming.members.size();
    {
        std::lock_guard lock(lock_);
        if (context.firstPacket) {
            context.firstPacket = false;
            return;
        }
    }
    for (std::size_t at = 0; at + 4 <= packet.size(); at += 4) {
        const std::uint32_t word = sampleWord(&packet[at]);
        const std::uint16_t sequence = static_cast<std::uint16_t>(word >> 21);
        const std::uint32_t count = word & 0x1FFFFF;
        bool gap = false;
        bool complete = false;
        std::uint16_t expected = 0;
        std::uint32_t errors = 0;
        {
            std::lock_guard lock(lock_);
            if (context.expectedSequence != 0xFFFF && context.expectedSequence != sequence) {
                gap = true;
                expected = context.expectedSequence;
                errors = sequenceErrors_.fetch_add(1) + 1;
            }
            context.expectedSequence = static_cast<std::uint16_t>((sequence + 1) % kRingRows);
            std::uint16_t& done = streaming.completed[sequence];
            ++done;
            streaming.ring[sequence * n + column] = sampleValue(context, count);
            context.lastSlot = sequence;
            if (done >= n) {
                complete = true;
                done = 0;
            }
            // Rows that never completed (a probe lost a sample) must not count
            // towards the next round of the same sequence number.
            streaming.completed[(sequence + kRingRows - 1000) % kRingRows] = 0;
        }
        if (!streaming.run.load()) return;  // unregistered meanwhile, perhaps by a callback
        if (gap) {
            char text[64];
            std::snprintf(text, sizeof text, "Sequence no. error %u (%04x != %04x)", errors,
                          static_cast<unsigned>(expected), static_cast<unsigned>(sequence));
            reportError(QZV_ERR_SEQUENCE, text);
        }
        // Only this thread writes the ring, so the row can be handed out
        // without the lock.
        if (complete) streaming.callback(&streaming.ring[sequence * n], streaming.user);
    }
}

}  // namespace quorix
