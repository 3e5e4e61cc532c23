/*
 * Builds a station in one process. The constructor makes a temp tree with prog, data, ports and
 * lines folders. For each device it adds one simulator gauge, points a symlink at that gauge's pty
 * and enters the link in PORTS.INI. It then builds TD with a LoopPoster, so the workers' WM_NEWMW
 * and WM_ERRORMSG run on whichever thread pumps loop_. The simulator's thread (onLine) and the
 * main loop (onNewValue) share the tallies, answer timestamps and samples under mutex_. pull and
 * plug swap the link and the simulator gauge in place, so device numbers never change.
 */
#include "bench/station/StationRig.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/device/DeviceAnswerOps.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/Clock.h"
#include "foundation/WindowMessages.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"

namespace quorix::bench {

namespace {

// The constructor and plug dereference the byName result directly, so this name has to be a known
// profile.
constexpr const char* kGaugeProfile = "Opto Duplex";  // answers "?\r" like the Bluetooth row
constexpr const char* kDeviceRow = "H520";

// Hands the workers' messages to the main thread's loop, as the window
// system queues them for the main window.
class LoopPoster final : public MessagePoster {
  public:
    LoopPoster(MainLoop& loop, std::function<void(const WindowMessage&)> handle)
        : loop_(loop), handle_(std::move(handle)) {}
    using MessagePoster::post;
    void post(WindowMessage message) override {
        // The queued task captures this and handle_, so the poster has to outlive every task still
        // queued on loop_.
        loop_.post([this, m = std::move(message)] { handle_(m); });
    }

  private:
    MainLoop& loop_;
    std::function<void(const WindowMessage&)> handle_;
};

// Tells values from reports by the first non-space character. "  -1.5" yields '-' and counts as a
// value. An empty or all-space text, or "no data", does not.
bool LooksLikeValue(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const char c = text[first];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

double Micros(SteadyTime from, SteadyTime to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

}  // namespace

StationRig::StationRig(int gauges, tMwZielAppl target) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder");
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/prog");
    std::filesystem::create_directories(root_ + "/data");
    std::filesystem::create_directories(root_ + "/ports");
    std::filesystem::create_directories(root_ + "/lines");

    // Both vectors are indexed by device and sized before any gauge exists. The line observer is
    // installed only after every gauge and its mapping are in place.
    tally_.resize(static_cast<std::size_t>(gauges));
    lines_.resize(static_cast<std::size_t>(gauges));
    const GaugeProfile profile = *GaugeProfile::byName(kGaugeProfile);
    for (int i = 0; i < gauges; ++i) {
        const std::size_t g = sim_.addGauge(profile);
        // At first device i and gauge i coincide. Both directions are kept because plug may reuse
        // a gauge slot.
        gaugeOfDevice_.push_back(g);
        deviceOfGauge_.push_back(i);
        // PORTS.INI gets the link, not the pty, so a later plug only has to re-point the link.
        pointLine(i, sim_.slavePath(g));
        // Every rebuild reads the COM numbers from PORTS.INI again.
        if (!WriteComPortEntry(root_ + "/data/", i + 1, lineLink(i)))
            throw std::runtime_error("PORTS.INI refused a gauge");
    }
    sim_.setLineObserver(
        [this](std::size_t g, GaugeSimulator::LineEvent e, SteadyTime at) { onLine(g, e, at); });

    poster_ = std::make_unique<LoopPoster>(loop_, [this](const WindowMessage& m) {
        if (m.msg == WM_NEWMW) onNewValue(m.lParam);
        // Handled on the loop's thread, but tally_ is shared with the simulator's thread, hence
        // the lock. An error message for a device index outside the range is dropped.
        if (m.msg == WM_ERRORMSG && m.lParam >= 0 && m.lParam < static_cast<int>(tally_.size())) {
            std::lock_guard lock(mutex_);
            ++tally_[static_cast<std::size_t>(m.lParam)].errorMessages;
        }
    });
    tDataModuleEnv e;
    e.clock = &systemClock();
    e.programDir = root_ + "/prog/";
    e.dataDir = root_ + "/data/";
    e.exeBaseName = "QuorixProf";
    e.iniName = e.dataDir + "QuorixProf.INI";
    e.olderIniName = e.programDir + "QuorixProf.INI";
    e.version = {1, 0, 0, 0};
    e.codeWordStrength = tCodeWordStrength::Minimum();
    keyboard_.setSink(&sink_);
    e.keyboard = &keyboard_;
    e.poster = poster_.get();
    e.loop = &loop_;
    e.openableCom12 = [] { return std::vector<int>{}; };
    // For gauges = 3 this reports ports {1, 2, 3}, the same COM numbers written to PORTS.INI.
    e.bluetoothPorts = [gauges] {
        std::vector<int> ports;
        for (int i = 1; i <= gauges; ++i) ports.push_back(i);
        return ports;
    };
    e.boxPortFolder = root_ + "/ports";
    td_ = std::make_unique<TD>(e);
    // Switch NOID: the simulated gauge does not know the Bluetooth row's
    // identity commands; the identity exchange is no part of a value's road.
    td_->Flags.NoId = true;
    td_->GetDevices(false, false, false, false, false, false, false);
    const int descr = td_->Catalogue().FindIndex(itBThCom, kDeviceRow);
    // A catalogue index below 1 is taken as not found.
    if (descr < 1) throw std::runtime_error("no catalogue row for the Bluetooth gauge");
    for (int i = 0; i < gauges; ++i) {
        if (!td_->CreateNewBThComDevice()) throw std::runtime_error("device not made");
        // Device i in LstDevices is taken to be the i-th one created here, which ties it to gauge
        // i and COM i+1.
        tDevice& d = td_->LstDevices.At(i);
        d.SetDescription(td_->Catalogue(), descr);
        d.NewCreated = false;
        d.MwZielAppl = target;
        d.MwTxtZielFile = textFile(i);
    }
}

StationRig::~StationRig() {
    // Workers are stopped before td_ is destroyed, and the observer is cleared only after that.
    // The ComPortMap entries are global, so they are erased here, or they would outlast the rig.
    stopWorkers();
    td_.reset();
    sim_.setLineObserver({});
    for (int i = 0; i < gaugeCount(); ++i) ComPortMap::global().erase(i + 1);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string StationRig::lineLink(int dev) const {
    return root_ + "/lines/gauge" + std::to_string(dev + 1);
}

void StationRig::pointLine(int dev, const std::string& slavePath) {
    // Swapped in one step, as udev replaces a /dev/serial/by-id link.
    const std::string fresh = lineLink(dev) + ".new";
    // create_symlink fails when the target name exists, so any leftover .new is removed first.
    // rename replaces the old link atomically on POSIX, so an opener sees either the old target or
    // the new one, never no link.
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(slavePath, fresh);
    std::filesystem::rename(fresh, lineLink(dev));
}

std::string StationRig::textFile(int dev) const {
    return root_ + "/data/values" + std::to_string(dev + 1) + ".txt";
}

void StationRig::bindToKey() {
    td_->Gate().Locked([&] {
        for (int i = 0; i < gaugeCount(); ++i) td_->LstDevices.At(i).Binding(dfAnforder) = {affKeyb, 1, {}};
    });
}

void StationRig::startTimers(std::uint32_t periodMs) {
    // One time stamp for all timers, so every gauge starts its period from the same moment. This
    // overrides a key binding set by bindToKey.
    const std::uint64_t now = systemClock().nowMs();
    td_->Gate().Locked([&] {
        for (int i = 0; i < gaugeCount(); ++i) {
            tDevice& d = td_->LstDevices.At(i);
            d.Binding(dfAnforder).Fkt = affTimerOrButton;
            d.AnforderTicksTimer = periodMs;
            StartTimer(d, now);
        }
    });
}

void StationRig::stopTimers() {
    td_->Gate().Locked([&] {
        for (int i = 0; i < gaugeCount(); ++i) StopTimer(td_->LstDevices.At(i));
    });
}

void StationRig::startWorkers() {
    td_->StartAllDevices(true, false);
}

void StationRig::stopWorkers() {
    if (td_) td_->StopAllDevices(true);
}

SteadyTime StationRig::pressRequestKey() {
    const SteadyTime at = std::chrono::steady_clock::now();
    // Marked before the key goes in, so the request bytes it causes are measured from at and not
    // skipped as already seen.
    markRequest(at);
    td_->KeyboardAnforderung(TasteToScanCode(1));
    return at;
}

void StationRig::markRequest(SteadyTime at) {
    std::lock_guard lock(mutex_);
    keyAt_ = at;
    // requestSeen starts true, so no keyToRequest sample is taken before the first mark.
    for (auto& l : lines_) l.requestSeen = false;
}

bool StationRig::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return loop_.pumpUntil(done, bound);
}

void StationRig::pumpFor(std::chrono::milliseconds duration) {
    loop_.pumpFor(duration);
}

void StationRig::onLine(std::size_t gauge, GaugeSimulator::LineEvent event, SteadyTime at) {
    std::lock_guard lock(mutex_);
    // Runs on the simulator's thread; a gauge without a device mapping is ignored.
    if (gauge >= deviceOfGauge_.size()) return;
    const auto dev = static_cast<std::size_t>(deviceOfGauge_[gauge]);
    LineState& line = lines_[dev];
    if (event == GaugeSimulator::LineEvent::AnswerLastByte) {
        ++tally_[dev].answersSent;
        // Answer times are queued whether or not recording is on; onNewValue pops them in order.
        line.answers.push_back(at);
    } else {
        // Every event other than an answer's last byte counts as a request. Only the first one
        // after a mark gives a keyToRequest sample.
        ++tally_[dev].requestsTaken;
        if (!line.requestSeen) {
            line.requestSeen = true;
            if (recording_) samples_.keyToRequest.push_back(Micros(keyAt_, at));
        }
    }
}

// What the main window does with a new value: everything queued now is
// scanned and delivered to its target.
void StationRig::onNewValue(int dev) {
    if (dev < 0 || dev >= td_->LstDevices.Count()) return;
    tDevice& device = td_->LstDevices.At(dev);
    // The budget is the queue size on entry, so the loop runs at most that many times. With 3
    // answers queued it scans at most 3, and answers that arrive meanwhile wait for a later
    // WM_NEWMW.
    for (std::size_t budget = device.LstAntworten.Size(); budget > 0 && !device.LstAntworten.Empty();
         --budget) {
        const SteadyTime begin = std::chrono::steady_clock::now();
        td_->ScanNewMwStr(dev);
        // Copied before ClearLastMw.
        const std::string text = device.ActMesswertStr;
        td_->ClearLastMw(dev);
        // A report counts as reported and pops no answer time, since the gauge wrote no value
        // answer for it.
        if (!LooksLikeValue(text)) {
            std::lock_guard lock(mutex_);
            ++tally_[static_cast<std::size_t>(dev)].reported;
            continue;
        }
        const SteadyTime sendBegin = std::chrono::steady_clock::now();
        // A device whose cycle is stopped is counted as delivered without calling SendNewMw.
        const int result = device.CycleStopped ? kMwDelivered : td_->SendNewMw(dev);
        const SteadyTime at = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        // Failed deliveries also count toward the slowest time.
        slowestDeliveryUs_ = std::max(slowestDeliveryUs_, Micros(sendBegin, at));
        GaugeTally& t = tally_[static_cast<std::size_t>(dev)];
        if (result != kMwDelivered) {
            ++t.failedDeliveries;
            continue;
        }
        ++t.values;
        if (recording_) samples_.mainThread.push_back(Micros(begin, at));
        LineState& line = lines_[static_cast<std::size_t>(dev)];
        // The oldest pending answer is paired with this delivery, first in, first out.
        if (!line.answers.empty()) {
            if (recording_) samples_.answerToFile.push_back(Micros(line.answers.front(), at));
            line.answers.pop_front();
        }
    }
}

void StationRig::pull(int dev) {
    // As udev does when an adapter goes: its link goes with it, so a
    // pseudo-terminal that gets the pulled one's number is never reached
    // through the link.
    std::error_code ec;
    // A link that is already gone is not an error.
    std::filesystem::remove(lineLink(dev), ec);
    sim_.hangUp(gaugeOfDevice_[static_cast<std::size_t>(dev)]);
}

void StationRig::plug(int dev) {
    // The new gauge takes the pulled one's place in the simulator: an hour of
    // pulls leaves no trail of gone gauges in the rig's own memory, which
    // would show as the station's growth.
    const std::size_t g = gaugeOfDevice_[static_cast<std::size_t>(dev)];
    {
        // The simulator's thread reports nothing of the gauge while it is
        // replaced; the answers the pulled one wrote are done with.
        std::lock_guard lock(mutex_);
        lines_[static_cast<std::size_t>(dev)].answers.clear();
    }
    // replaceGauge keeps index g, so both mapping vectors stay as they are.
    sim_.replaceGauge(g, *GaugeProfile::byName(kGaugeProfile));
    // The device's worker opens the port again by itself once the link
    // leads to a gauge.
    pointLine(dev, sim_.slavePath(g));
}

GaugeTally StationRig::tally(int dev) const {
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range for a bad device.
    return tally_.at(static_cast<std::size_t>(dev));
}

std::uint64_t StationRig::valuesWaiting() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Includes the answers of a pulled gauge until plug clears them.
    for (const auto& l : lines_) n += l.answers.size();
    return n;
}

double StationRig::slowestDeliveryMs() const {
    std::lock_guard lock(mutex_);
    return slowestDeliveryUs_ / 1000.0;
}

std::uint64_t StationRig::totalValues() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const auto& t : tally_) n += t.values;
    return n;
}

std::size_t StationRig::linesOnDisk(int dev) const {
    // The file is read afresh on each call; a missing file counts as 0 lines.
    std::ifstream in(textFile(dev));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

void StationRig::setRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

StationRig::Samples StationRig::takeSamples() {
    std::lock_guard lock(mutex_);
    // Moved out and reset under the lock, so samples the simulator's thread takes afterwards go
    // into a fresh set.
    Samples out = std::move(samples_);
    samples_ = {};
    return out;
}

long RssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double ProcessCpuSeconds() {
    timespec ts{};
    // CPU time of all the process's threads.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Percentiles Summarise(std::vector<double>& samples) {
    Percentiles p;
    p.n = samples.size();
    if (samples.empty()) return p;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        // Rounds to the nearest rank. With 100 samples and q = 0.99 the index is 98.01 + 0.5 =
        // 98.51, which truncates to 98. With one sample every quantile is index 0, and min keeps
        // the index in range.
        const auto i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
        return samples[std::min(i, samples.size() - 1)];
    };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.max = samples.back();
    return p;
}

}  // namespace quorix::bench
