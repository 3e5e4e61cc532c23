#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/radio/RadioEvents.h"

namespace quorix {

class TD;

// What the radio events need of the data module. The setting and the texts
// are read on the ANT library's thread, so the host keeps its own copies,
// taken on the main thread whenever the device set is built (Refresh).
class tDataModuleRadioHost final : public tRadioEventHost {
  public:
    explicit tDataModuleRadioHost(TD& d);
    // Main thread: takes the setting and the texts over.
    void Refresh();

    bool RfAutoDisconnect() const override { return rfAutoDisconnect_.load(); }
    std::string StrErrMaxMin() const override;
    std::string StrErrSenderOff() const override;
    void AutoDisconnect(tDevice& device) override;
    void ResendIdWrite(tDevice& device, tDeviceAction action) override;
    // ANT thread: a radio gauge's answer while a parameter action runs goes
    // to the parameter exchange (reads and writes).
    void HandleAntParamAnswer(tDevice& device, const tAntPayload& payload) override;

  private:
    TD& d_;
    std::atomic<bool> rfAutoDisconnect_{false};
    mutable std::mutex textsLock_;
    std::string strErrMaxMin_;
    std::string strErrSenderOff_;
};

}  // namespace quorix
