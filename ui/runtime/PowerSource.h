#pragma once

#include <functional>
#include <string_view>

namespace quorix {

// The machine's power events as the main window handles them. The numbers
// are those of the power broadcast the program's logs and settings speak of.
enum class PowerEvent {
    Suspend = 4,
    Standby = 5,
    ResumeCritical = 6,
    ResumeSuspend = 7,
    ResumeStandby = 8,
};

// "PBT_APMSUSPEND" and so on, as the diagnostic lines name the events.
std::string_view PowerEventName(PowerEvent event);
bool IsResume(PowerEvent event);

// Where the machine's suspend and resume come from. The desktop's login
// manager is one such source; tests drive a fake one. Events arrive on the
// main thread.
class PowerSource {
  public:
    using Listener = std::function<void(PowerEvent)>;
    virtual ~PowerSource() = default;

    virtual void setListener(Listener listener) = 0;
    // The suspend steps have ended: the machine may go to sleep now. The
    // source holds the sleep back until then (or until its own bound).
    virtual void suspendStepsDone() = 0;
};

}  // namespace quorix
