#pragma once

// What the device-parameter pages share with their host while the dialog is
// open: the device, the page's own copy of the parameter images (the page
// never touches the images a worker or a radio callback writes: it gets a
// copy with each result and hands a copy over with each send), the state
// of the tabs, and the host's reactions. Qt-free.

#include <functional>
#include <string>

#include "engine/params/AmplifierParams.h"
#include "engine/params/DeviceParams.h"
#include "ui/devicedialog/params/ParamPagesState.h"

namespace quorix {

class tDevice;

struct ParamPageContext {
    tDevice* Device = nullptr;
    int DeviceIndex = -1;

    // The copy the pages show and edit, and the state it is compared with.
    rDeviceParams Params;
    rDeviceParams ParamsOld;
    rDeviceParamsK7305 K7305;
    rDeviceParamsK7305 K7305Old;
    int AdDataError = 0;

    ParamPagesState State;

    // The host reads the visible page into the copy and decides "~Senden".
    std::function<void(bool formatNew)> GetAndCtrl;
    // "~Senden" enabled or not (pages that decide it while storing a record).
    std::function<void(bool)> SetSendEnabled;
    // The dialog's GetData, run by the first refresh of most pages.
    std::function<void()> GetData;
    // Information sheet `index` (help buttons).
    std::function<void(int)> ShowHelpSheet;
    // A source text of the dialog's language block in the operator's language.
    std::function<std::string(const char*)> TranslateText;

    // The copy equals the state read from the gauge, field by field.
    bool CompareDeviceParams() const;
    bool IsAmplifier() const;
};

}  // namespace quorix
