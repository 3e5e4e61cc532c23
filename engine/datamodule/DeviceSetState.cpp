// What the windows ask of the device set: the state of the radio devices
// and whether a gauge's request timer runs.

#include <algorithm>

#include "engine/datamodule/TD.h"
#include "foundation/WindowMessages.h"
#include "platform/serial/ComPortMap.h"

namespace quorix {

namespace {
// Answers the windows' questions about the radio device set: which Bluetooth serial ports exist,
// which serial devices are present, each radio device's error state, whether all radios are off
// and whether a gauge's request timer runs. Set hooks in env_ answer instead of the searches.
// CtrlState stores an error text on the device and posts it with WM_ERRORMSG; these two numbers
// mark ANT and FM2 errors.
constexpr std::int32_t kStateAnt = 102;
constexpr std::int32_t kStateFm2 = 103;
}  // namespace

std::vector<int> TD::BluetoothPorts() const {
    // A set hook replaces both searches below.
    if (env_.bluetoothPorts) return env_.bluetoothPorts();
    // The ports the COM port search found behind the Bluetooth service.
    if (ComPorts.Filled) {
        std::vector<int> ports;
        // Entries with port 0 or below are skipped.
        for (const tBthComPort& p : ComPorts.BthPorts)
            if (p.Port > 0) ports.push_back(p.Port);
        return ports;
    }
    // Bluetooth serial ports are rfcomm devices entered in the COM map.
    std::vector<int> ports;
    for (const auto& [com, path] : ComPortMap::global().entries())
        if (path.find("rfcomm") != std::string::npos) ports.push_back(com);
    return ports;
}

std::vector<tSerialDevicePresent> TD::SerialDevicesPresentNow() const {
    if (env_.serialDevicesPresent) return env_.serialDevicesPresent();
    return SerialDevicesPresent();
}

void TD::CtrlState(int deviceIdx) {
    // An index outside the list does nothing.
    if (deviceIdx < 0 || deviceIdx >= LstDevices.Count()) return;
    tDevice& d = LstDevices.At(deviceIdx);
    // The message carries the current generation, so it is dropped if the device numbers change
    // before it arrives; number 0 with empty text clears the error.
    const auto report = [&](std::int32_t number, const std::string& text) {
        d.SetErrorTxt(text);
        linkEnv_.Poster.post(WM_ERRORMSG, number, deviceIdx, text, Generation());
    };
    // Other kinds, and radios without their device object, keep their error text.
    if (d.InterfaceType_ == itANT_ && d.AntDevice_ != nullptr) {
        const tAntUSBStick* stick = d.AntDevice_->AntUsbStick();
        if (stick == nullptr || !stick->IsOpen()) {
            report(kStateAnt, Texts.StrErrAntUSB);
        } else if (Messplatz() != d.ANT_SavedMessplatz || !d.AntDevice_->WasPaired()) {
            report(kStateAnt, Texts.StrErrNotAssigned);
        } else {
            report(0, {});
        }
    } else if (d.InterfaceType_ == itFM2 && d.FM2Device != nullptr) {
        const auto transceiver = d.FM2Device->FM2Transceiver();
        if (!transceiver || !transceiver->IsOpen()) {
            report(kStateFm2, Texts.StrErrFM2TR);
        } else if (!d.FM2Device->WasConnected) {
            report(kStateFm2, Texts.StrErrNotAssigned);
        } else {
            report(0, {});
        }
    }
}

void TD::CtrlAllFunkStates() {
    for (int i = 0; i < LstDevices.Count(); ++i) CtrlState(i);
}

bool TD::CtrlAllFunksOff() const {
    for (int i = 0; i < LstDevices.Count(); ++i) {
        const tDevice& d = LstDevices.At(i);
        // ANT counts as on when open-selected, FM2 and blue-DAT when connected; an empty list
        // gives true.
        if (d.InterfaceType_ == itANT_ && d.AntDevice_ != nullptr && d.AntDevice_->OpenSelected) return false;
        if (d.InterfaceType_ == itFM2 && d.FM2Device != nullptr && d.FM2Device->IsConnected) return false;
        if (d.InterfaceType_ == itBlueDat && d.BlueDatDevice != nullptr && d.BlueDatDevice->IsConnected)
            return false;
    }
    return true;
}

bool TD::CtrlOneButtonTimerActive() const {
    for (int i = 0; i < LstDevices.Count(); ++i) {
        const tDevice& d = LstDevices.At(i);
        // Both bindings must use timer-or-button and the request timer must run.
        if (d.Binding(dfAnforder).Fkt == affTimerOrButton && d.Binding(dfStartStop).Fkt == affTimerOrButton &&
            d.TimerAnforderActive)
            return true;
    }
    return false;
}

}  // namespace quorix
