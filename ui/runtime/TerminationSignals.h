#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorix {

// SIGTERM, SIGHUP and SIGINT (the session or the system ending the program)
// reach the GUI thread as one call, through a pipe the handler writes to: a
// signal handler itself may do nothing but that.
class TerminationSignals {
  public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }

  private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quorix
