#pragma once

// The person at the device settings dialog while a radio flow runs: reads
// the messages, waits in the radio-connect window and the info window.
// A test says what the person does in the radio-connect window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "ui/devicedialog/sections/PairingFlows.h"

namespace quorix::test {

class PairingPerson final : public PairingHost {
  public:
    struct Window {
        int mode;
        std::string mainText;
        std::string additText;
    };

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool ShowFunkConnect(int mode, const std::string& mainText, const std::string& additText) override {
        windows.push_back({mode, mainText, additText});
        return onWindow ? onWindow(windows.back()) : false;
    }
    void InfoShow(const std::string& text) override {
        infos.push_back(text);
        ++infoHeld;
    }
    void InfoRelease() override { --infoHeld; }
    void ParamsRefreshNeeded() override { ++paramsRefreshes; }

    std::vector<std::string> messages;
    std::vector<Window> windows;
    std::vector<std::string> infos;
    int infoHeld = 0;
    int paramsRefreshes = 0;
    // What the person does while the radio-connect window is up; true: it
    // closed on the awaited radio event.
    std::function<bool(const Window&)> onWindow;
};

// Steps a flow on the fake clock in 10 ms steps, handling the main loop's
// tasks in between, until it ends or `maxMs` of clock time passed; true when
// it ended.
inline bool RunFlow(PairingFlows& flows, FakeClock& clock, HeadlessMainLoop& loop, std::uint64_t maxMs,
                    const std::function<void()>& each = {}) {
    for (std::uint64_t t = 0; t <= maxMs; t += 10) {
        if (!flows.Step()) return true;
        loop.runPending();
        if (each) each();
        clock.advance(10);
    }
    return !flows.Step();
}

}  // namespace quorix::test
