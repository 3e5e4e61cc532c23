#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "engine/datamodule/TD.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"

namespace quorix {

void TD::noteUndeliveredValues() {
    for (int i = 0; i < LstDevices.Count(); ++i) {
        tDevice& device = LstDevices.At(i);
        // A switch's state and a request that brought no value are no value
        // the operator waits for; a gauge whose cycle has ended would not
        // have written it either.
        if (!device.IsGauge() || device.CycleStopped.load()) continue;
        std::size_t values = 0;
        device.LstAntworten.WithLock([&](const std::deque<tAntwort>& entries) {
            values = static_cast<std::size_t>(std::count_if(
                entries.begin(), entries.end(), [](const tAntwort& a) { return a.Text != kAntwortNoData; }));
        });
        if (values == 0) continue;
        const std::string name = device.DeviceName.empty() ? device.IniBlockName() : device.DeviceName;
        FrmDiag().AddLog(
            "Value of " + name + " not delivered: the device set was taken apart before its " +
            (values == 1 ? std::string("message was") : std::to_string(values) + " messages were") +
            " handled");
        const std::string section = device.IniBlockName();
        if (std::find(undeliveredSections_.begin(), undeliveredSections_.end(), section) ==
            undeliveredSections_.end())
            undeliveredSections_.push_back(section);
    }
}

void TD::reportUndeliveredValues() {
    // Posted once the set is built: during the build the window drops it.
    for (const std::string& section : std::exchange(undeliveredSections_, {})) {
        int index = -1;
        tDevice* device = DeviceOfSection(LstDevices, section, &index);
        if (device == nullptr) continue;
        device->SetErrorTxt(Texts.StrNotDeliveredRebuilt);
        linkEnv_.Poster.post(WM_ERRORMSG, kErrValueNotDelivered, index, Texts.StrNotDeliveredRebuilt,
                             Generation());
    }
}

}  // namespace quorix
