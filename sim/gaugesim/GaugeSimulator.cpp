/*
 * Each gauge is served on a pseudo-terminal pair, and one background thread in run() polls an
 * eventfd plus every open master descriptor. Setters on other threads change gauge state under
 * mutex_ and write to the eventfd, so the poll returns and rebuilds its set and timeout. Bytes
 * read from a master go through takeInput, which matches requests and commands and queues answers
 * in pending_; sendDue then writes the answers that are due and the streamed values. A hang-up
 * takes two steps: the caller clears alive, and the thread closes the descriptors between polls
 * and signals changed_, so no descriptor is closed while poll may be using it.
 */
#include "sim/gaugesim/GaugeSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "foundation/Clock.h"

namespace quorix {

namespace {

std::uint64_t nowMs() {
    // Answer delays and stream times are counted in milliseconds on the system clock; every due
    // time in pending_ and every nextStream is on this scale.
    return systemClock().nowMs();
}

}  // namespace

GaugeSimulator::GaugeSimulator() {
    // Non-blocking, so wake() never blocks; several wakes add to one counter, which a single read
    // in run() clears.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("gauge simulator: no eventfd");
    // The thread starts last, once wakeFd_ is valid, because run() polls it from the first pass.
    thread_ = std::thread([this] { run(); });
}

GaugeSimulator::~GaugeSimulator() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Without this write the thread would only see stop_ when its poll timed out, after up to 100
    // ms.
    wake();
    thread_.join();
    // Gauges are closed only after join, so the thread can no longer be polling their descriptors.
    for (auto& g : gauges_) closeGauge(*g);
    ::close(wakeFd_);
}

void GaugeSimulator::closeGauge(Gauge& g) {
    if (g.master >= 0) ::close(g.master);
    if (g.keepOpen >= 0) ::close(g.keepOpen);
    g.master = -1;
    g.keepOpen = -1;
    g.alive = false;
    // A soak pulls hundreds of gauges: the gone ones keep no records, and of
    // their profile only the name.
    std::string().swap(g.buffer);
    std::string().swap(g.received);
    std::string().swap(g.garbage);
    // A fresh default profile keeps only the name, so name(i) still answers after the gauge is
    // gone.
    GaugeProfile gone;
    gone.name = std::move(g.profile.name);
    g.profile = std::move(gone);
}

void GaugeSimulator::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

std::unique_ptr<GaugeSimulator::Gauge> GaugeSimulator::openGauge(GaugeProfile profile) {
    auto g = std::make_unique<Gauge>();
    g->profile = std::move(profile);
    g->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g->master < 0 || ::grantpt(g->master) != 0 || ::unlockpt(g->master) != 0) {
        closeGauge(*g);
        throw std::runtime_error("gauge simulator: no pseudo-terminal");
    }
    char name[128] = {};
    if (::ptsname_r(g->master, name, sizeof name) != 0) {
        closeGauge(*g);
        throw std::runtime_error("gauge simulator: no pseudo-terminal name");
    }
    g->path = name;
    // Our own slave handle keeps the line up while no program has the port open.
    g->keepOpen = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (g->keepOpen < 0) {
        closeGauge(*g);
        throw std::runtime_error("gauge simulator: cannot open " + g->path);
    }
    // A raw line from the start: no echo of what the gauge sends, no newline
    // translation before the program has set its own line settings.
    termios t{};
    if (::tcgetattr(g->keepOpen, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(g->keepOpen, TCSANOW, &t);
    }
    ::fcntl(g->master, F_SETFL, ::fcntl(g->master, F_GETFL) | O_NONBLOCK);
    return g;
}

std::size_t GaugeSimulator::addGauge(GaugeProfile profile) {
    auto g = openGauge(std::move(profile));
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        gauges_.push_back(std::move(g));
        index = gauges_.size() - 1;
    }
    // The thread takes the new master into its poll set only on its next pass.
    wake();
    return index;
}

void GaugeSimulator::replaceGauge(std::size_t i, GaugeProfile profile) {
    hangUp(i);
    auto g = openGauge(std::move(profile));
    {
        std::lock_guard lock(mutex_);
        // Only a closed gauge is out of the thread's poll set; an open one
        // could be in the middle of a read.
        if (gauges_.at(i)->master >= 0) {
            closeGauge(*g);
            throw std::runtime_error("gauge simulator: the gauge to replace did not hang up");
        }
        // Answers the gone gauge still owed would reach the new one's line.
        std::erase_if(pending_, [i](const Pending& p) { return p.gauge == i; });
        gauges_[i] = std::move(g);
    }
    wake();
}

std::size_t GaugeSimulator::gaugeCount() const {
    std::lock_guard lock(mutex_);
    return gauges_.size();
}

std::string GaugeSimulator::slavePath(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return gauges_.at(i)->path;
}

std::string GaugeSimulator::name(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return gauges_.at(i)->profile.name;
}

void GaugeSimulator::setValue(std::size_t i, std::string value) {
    std::lock_guard lock(mutex_);
    gauges_.at(i)->profile.value = std::move(value);
}

void GaugeSimulator::setAnswerDelayMs(std::size_t i, int ms) {
    std::lock_guard lock(mutex_);
    gauges_.at(i)->delayMs = std::max(0, ms);
}

void GaugeSimulator::setSilent(std::size_t i, bool silent) {
    std::lock_guard lock(mutex_);
    gauges_.at(i)->silent = silent;
}

void GaugeSimulator::setStreamIntervalMs(std::size_t i, int ms) {
    {
        std::lock_guard lock(mutex_);
        auto& g = *gauges_.at(i);
        g.streamMs = std::max(0, ms);
        // The first streamed value comes one interval from now: with ms 200 at 1000 it is due at
        // 1200.
        g.nextStream = nowMs() + static_cast<std::uint64_t>(g.streamMs);
    }
    wake();
}

void GaugeSimulator::setGarbage(std::size_t i, std::string bytes) {
    std::lock_guard lock(mutex_);
    gauges_.at(i)->garbage = std::move(bytes);
}

void GaugeSimulator::sendRaw(std::size_t i, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    writeTo(*gauges_.at(i), bytes);
}

void GaugeSimulator::hangUp(std::size_t i) {
    {
        std::lock_guard lock(mutex_);
        auto& g = *gauges_.at(i);
        // The thread may be polling this descriptor; it is closed only once
        // the thread has let go of it (see run()).
        g.alive = false;
    }
    wake();
    // Wait until the thread has closed the descriptors, so the caller can
    // rely on the hang-up having happened.
    std::unique_lock lock(mutex_);
    // A timeout returns silently; replaceGauge notices it because master is still open.
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return gauges_.at(i)->master < 0; });
}

std::size_t GaugeSimulator::requestCount(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return gauges_.at(i)->requests;
}

bool GaugeSimulator::waitForRequests(std::size_t i, std::size_t n, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return gauges_.at(i)->requests >= n; });
}

std::string GaugeSimulator::received(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return gauges_.at(i)->received;
}

void GaugeSimulator::setLineObserver(LineObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void GaugeSimulator::writeTo(Gauge& g, const std::string& bytes) {
    // Writes to a hung-up gauge are dropped.
    if (g.master < 0 || !g.alive) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(g.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // nobody drains the line: the rest is lost, as on a wire
        }
    }
}

void GaugeSimulator::takeInput(std::size_t i, const char* data, std::size_t n, std::uint64_t now) {
    auto& g = *gauges_[i];
    // The event fires only while the buffer is empty, that is, on the first byte after the last
    // matched request.
    if (observer_ && g.buffer.empty() && n > 0)
        observer_(i, LineEvent::RequestFirstByte, std::chrono::steady_clock::now());
    g.received.append(data, n);
    // Trimming waits for twice the kept size, so the erase does not run on every read: at 8200
    // bytes the first 4104 go and 4096 stay.
    if (g.received.size() > 2 * kReceivedKept) g.received.erase(0, g.received.size() - kReceivedKept);
    g.buffer.append(data, n);
    for (;;) {
        // The earliest complete request or command in the buffer; what
        // stands before it is noise and is dropped.
        std::size_t best = std::string::npos;
        std::size_t len = 0;
        const std::string* answer = nullptr;
        bool isValue = false;
        for (const auto& r : g.profile.requests) {
            const auto p = g.buffer.find(r);
            // The comparison is strict, so at equal positions the first listed request wins, and a
            // request wins over a command.
            if (p != std::string::npos && p < best) {
                best = p;
                len = r.size();
                isValue = true;
                answer = nullptr;
            }
        }
        for (const auto& [cmd, reply] : g.profile.commands) {
            const auto p = g.buffer.find(cmd);
            if (p != std::string::npos && p < best) {
                best = p;
                len = cmd.size();
                isValue = false;
                answer = &reply;
            }
        }
        // Example, Opto Duplex with buffer "xx?\r": "?\r" is at 2, "xx" is dropped with it and a
        // value answer is queued; the next pass finds nothing and stops.
        if (best == std::string::npos) break;
        g.buffer.erase(0, best + len);
        std::string bytes = isValue ? g.profile.valueAnswer() : *answer;
        // Silent gauges still count requests, so waitForRequests works for them too.
        if (isValue) ++g.requests;
        if (!g.silent)
            pending_.push_back({now + static_cast<std::uint64_t>(g.delayMs), i, g.garbage + bytes, isValue});
    }
    // Input that never forms a request must not pile up.
    if (g.buffer.size() > 256) g.buffer.erase(0, g.buffer.size() - 16);
    // Wakes waitForRequests and the hang-up wait in hangUp.
    changed_.notify_all();
}

void GaugeSimulator::sendDue(std::uint64_t now) {
    // Answers leave in the order they became due.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    auto it = pending_.begin();
    for (; it != pending_.end() && it->due <= now; ++it) {
        auto& g = *gauges_[it->gauge];
        // Taken before the write, so the observer hears only of answers sent on a live line.
        const bool sent = g.master >= 0 && g.alive;
        writeTo(g, it->bytes);
        if (observer_ && sent && it->isValue)
            observer_(it->gauge, LineEvent::AnswerLastByte, std::chrono::steady_clock::now());
    }
    pending_.erase(pending_.begin(), it);
    for (auto& g : gauges_) {
        // A silent streaming gauge still moves nextStream on, so it does not send a backlog once
        // it speaks again.
        if (g->streamMs > 0 && g->alive && now >= g->nextStream) {
            if (!g->silent) writeTo(*g, g->garbage + g->profile.valueAnswer());
            g->nextStream = now + static_cast<std::uint64_t>(g->streamMs);
        }
    }
}

void GaugeSimulator::run() {
    std::vector<pollfd> fds;
    std::vector<std::size_t> owners;
    char buf[512];
    for (;;) {
        // The timeout is at most 100 ms and shrinks to the nearest stream or answer that is due,
        // down to 0 when one is overdue.
        int timeout = 100;
        fds.clear();
        owners.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            const auto now = nowMs();
            for (std::size_t i = 0; i < gauges_.size(); ++i) {
                auto& g = *gauges_[i];
                // Here the thread carries out a hang-up asked for by hangUp, since poll is not
                // using the descriptor at this point.
                if (!g.alive && g.master >= 0) {
                    closeGauge(g);
                    changed_.notify_all();
                }
                if (g.master < 0) continue;
                fds.push_back({g.master, POLLIN, 0});
                owners.push_back(i);
                if (g.streamMs > 0) {
                    timeout =
                        std::min<int>(timeout, static_cast<int>(g.nextStream > now ? g.nextStream - now : 0));
                }
            }
            for (const auto& p : pending_) {
                timeout = std::min<int>(timeout, static_cast<int>(p.due > now ? p.due - now : 0));
            }
        }
        const int rc = ::poll(fds.data(), fds.size(), timeout);
        // Any poll failure other than an interrupted call ends the thread.
        if (rc < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            std::uint64_t v = 0;
            [[maybe_unused]] const auto n = ::read(wakeFd_, &v, sizeof v);
        }
        std::lock_guard lock(mutex_);
        const auto now = nowMs();
        // fds[0] is the eventfd, so fds[k] belongs to owners[k - 1]. Only this thread closes
        // descriptors, and replaceGauge replaces only closed gauges, so each gauge polled this
        // round is still in its place.
        for (std::size_t k = 1; k < fds.size(); ++k) {
            auto& g = *gauges_[owners[k - 1]];
            // Skips gauges whose hang-up was asked for while poll was waiting.
            if (!g.alive || g.master < 0) continue;
            if (fds[k].revents & POLLIN) {
                const auto n = ::read(g.master, buf, sizeof buf);
                if (n > 0) takeInput(owners[k - 1], buf, static_cast<std::size_t>(n), now);
            } else if (fds[k].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                closeGauge(g);
                changed_.notify_all();
            }
        }
        // Runs after input, so an answer with no delay leaves on the same pass.
        sendDue(now);
    }
}

}  // namespace quorix
