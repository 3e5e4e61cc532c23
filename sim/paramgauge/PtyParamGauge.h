#pragma once

// A parameter-aware gauge behind a pseudo-terminal, as it sits on an RS-232
// cable or a Bluetooth serial port: the program opens slavePath() like any
// serial port; what it sends goes to the gauge's command table and the
// answers come back, each ended with CR. The gauge's table, its stored
// values and the commands it received stay in the shared ParamGauge.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sim/paramgauge/ParamGauge.h"

namespace quorix {

class PtyParamGauge {
  public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    explicit PtyParamGauge(std::shared_ptr<ParamGauge> gauge);
    ~PtyParamGauge();
    PtyParamGauge(const PtyParamGauge&) = delete;
    PtyParamGauge& operator=(const PtyParamGauge&) = delete;

    const std::string& slavePath() const { return path_; }
    ParamGauge& gauge() { return *gauge_; }

  private:
    void run();
    void closeAll();

    std::shared_ptr<ParamGauge> gauge_;
    int master_ = -1;
    // Held open so the master never sees a hang-up between the program's
    // opening and closing of the port.
    int keepOpen_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace quorix
