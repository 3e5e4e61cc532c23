/*
 * Pretends to be an office pipe for a test. A single background thread started by the constructor
 * accepts callers on the listening socket and hangs up on the first one. For each later caller it
 * opens a connection to the office's socket and relays bytes both ways. The destructor wakes that
 * thread through a self-pipe, joins it, and only then closes every descriptor. `links_` is touched
 * only by that thread until the join, while `callers_` can be read from the test thread at any
 * time.
 */
#pragma once

// A named pipe in front of an office's pipe that hangs up on its first
// caller, as an office does when it drops a bridge while setting it up, and
// passes every later caller's bytes through to the office. The pipes are
// the local sockets the office's pipe connector uses:
// /tmp/OSL_PIPE_<uid>_<name>.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorix::test {

class HangUpOncePipe {
  public:
    static std::string socketPath(const std::string& pipeName) {
        // For example, uid 1000 and name "a" give "/tmp/OSL_PIPE_1000_a".
        return "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName;
    }

    HangUpOncePipe(const std::string& name, const std::string& officePipe)
        : path_(socketPath(name)), officePath_(socketPath(officePipe)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path_);
        ::unlink(path_.c_str());
        if (listener_ < 0 || ::pipe2(stop_.data(), O_CLOEXEC) != 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("cannot listen on " + path_ + ": " + std::strerror(errno));
        }
        // Started only after every descriptor is valid, because serve() polls the listener and the
        // stop pipe at once.
        thread_ = std::thread([this] { serve(); });
    }

    ~HangUpOncePipe() {
        // One byte makes fds[0] readable, so serve() returns, and the join comes before any close
        // so the thread never polls a closed descriptor.
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
        thread_.join();
        for (const auto& [caller, office] : links_) {
            ::close(caller);
            ::close(office);
        }
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
        ::unlink(path_.c_str());
    }

    HangUpOncePipe(const HangUpOncePipe&) = delete;
    HangUpOncePipe& operator=(const HangUpOncePipe&) = delete;

    // Counts every accepted caller, including the first one that was hung up on and any whose
    // office connect failed.
    int callers() const { return callers_.load(); }

  private:
    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed struct keeps the last byte zero, so the copied path stays terminated even
        // when it is cut short.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    // Copies what `from` has to `to`; false once either end is gone.
    static bool pass(int from, int to) {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        // 0 means the peer closed its end, and a negative value is an error; either one ends the
        // link.
        if (got <= 0) return false;
        // Loops because write may take only part of the buffer.
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }

    void accept() {
        const int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0) return;
        // fetch_add returns the old count, so only the caller that sees 0, the very first, is
        // closed.
        if (callers_.fetch_add(1) == 0) {
            ::close(caller);
            return;
        }
        const int office = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(officePath_);
        if (office < 0 ||
            ::connect(office, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(caller);
            if (office >= 0) ::close(office);
            return;
        }
        // The new link is polled from the next pass, because the poll list is rebuilt on every
        // pass.
        links_.emplace_back(caller, office);
    }

    void serve() {
        for (;;) {
            // Layout: 0 is the stop pipe and 1 is the listener, then link i's caller sits at 2+2i
            // and its office at 3+2i; for example, link 1 is at 4 and 5.
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [caller, office] : links_) {
                fds.push_back({caller, POLLIN, 0});
                fds.push_back({office, POLLIN, 0});
            }
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents != 0) return;
            for (size_t i = 0; i < links_.size(); ++i) {
                auto& [caller, office] = links_[i];
                // Any event counts, hangup and error included; pass() then reads 0 or fails, and
                // the link is torn down.
                const bool fromCaller = fds[2 + 2 * i].revents != 0;
                const bool fromOffice = fds[3 + 2 * i].revents != 0;
                if ((fromCaller && !pass(caller, office)) || (fromOffice && !pass(office, caller))) {
                    ::close(caller);
                    ::close(office);
                    links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;  // the poll list is stale now
                }
            }
            // Handled after the link loop, so a new link never shifts the indices used above.
            if (fds[1].revents != 0) accept();
        }
    }

    std::string path_;
    std::string officePath_;
    int listener_ = -1;
    std::array<int, 2> stop_{-1, -1};
    std::vector<std::pair<int, int>> links_;
    std::atomic<int> callers_{0};
    std::thread thread_;
};

}  // namespace quorix::test
