#pragma once

// The trigger side of the data module's switchboard: a pressed request key,
// or a foot switch's "ON " answer, becomes the next action (NextAction) of
// every open gauge bound to that key or switch. A trigger only writes the
// mailbox; each gauge's worker takes the action over. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace quorix {

class Clock;
class MessagePoster;
class tDevice;
class tDeviceContext;
class tDeviceSet;
class tValueDispatch;
class tValueTargets;

// Virtual key of request key 1 to 16; 0 for any other index.
std::uint16_t TasteToScanCode(int taste);
// True when the virtual key is one of the 16 request keys.
bool InTasteDef(std::uint16_t taste);

// The request timer of a gauge, started and stopped by a timer key or
// switch.
void StartRequestTimer(tDevice& device, const Clock& clock);
void StopRequestTimer(tDevice& device);

struct tRequestTriggerEnv {
    const Clock& DeviceClock;
    MessagePoster& Poster;
    const tDeviceContext& Context;  // the installation's device-type lists (abortable requests)
    // Generation of the device set, stamped on the messages posted here.
    std::function<std::uint64_t()> Generation;
};

class tRequestTriggers {
  public:
    // Repeat waits (ms) given to the gauges a trigger requests.
    static constexpr std::uint32_t kRepeatWait = 500;
    static constexpr std::uint32_t kRepeatWaitRadio = 1500;
    static constexpr std::uint32_t kRepeatWaitAntEco = 3000;

    // Everything referred to must outlive the triggers.
    tRequestTriggers(tDeviceSet& devices, tValueDispatch& dispatch, tValueTargets& targets,
                     tRequestTriggerEnv env);

    // Scans the oldest queued answer of a device. A gauge's answer becomes
    // its value text (false); one the gauge sent by itself becomes, for a
    // spreadsheet target, the only value a step back takes back (the list
    // of the last spreadsheet gauges starts anew with it, as a trigger's
    // does). A switch's "ON " advances its cycle position
    // and triggers the gauges and boxes bound to it: true when a gauge got
    // an action. Anything else: false.
    bool ScanNewMwStr(int deviceIndex);

    // A request key (its virtual key) was pressed: true when a gauge got an
    // action. A key that is no request key does nothing and logs nothing; a
    // key one of whose bound gauges is busy and may not abort does nothing
    // at all (log "EXIT").
    bool KeyboardAnforderung(std::uint16_t taste);

  private:
    void switchTriggers(const std::string& switchId, int switchCycleIdx, bool& result);
    // The gauge takes a new request: it is idle or requests continuously,
    // or it may abort the request it runs.
    bool takesRequest(const tDevice& gauge) const;
    void skip(int index);
    void request(tDevice& gauge, int index, bool& excelListCleared, bool logKey);
    void toggleTimer(tDevice& gauge, int index, const char* source);
    bool singleActions(tDevice& gauge, const std::function<bool(int fn)>& bound);

    tDeviceSet& devices_;
    tValueDispatch& dispatch_;
    tValueTargets& targets_;
    tRequestTriggerEnv env_;
};

}  // namespace quorix
