// Deleting a radio, steute or Bluetooth device from the device set, with the
// renumbering of the devices and links after it.

#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"

namespace quorix {

namespace {

// Takes the link at `index` out of its kind's list and frees it; the later
// links of the list move down one index (a link's index is its place).
template <typename List>
void eraseLink(List& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    auto gone = std::move(list[static_cast<std::size_t>(index)]);
    list.erase(list.begin() + index);
    // Its end releases its own channel, which no other link holds.
    gone.reset();
    for (std::size_t p = static_cast<std::size_t>(index); p < list.size(); ++p)
        list[p]->SetLinkListIndex(static_cast<int>(p));
}

// The kinds whose device name starts as the port name (and follows it).
bool namedAfterPort(tInterfaceType_ kind) {
    return kind == itANT_ || kind == itFM2 || kind == itBlueDat || kind == itBThCom;
}

}  // namespace

bool TD::IsDeletableRadioKind(tInterfaceType_ kind) {
    return kind == itANT_ || kind == itFM2 || kind == itBlueDat || kind == itSteute || kind == itBThCom;
}

bool TD::RfDelete(int deviceIdx) {
    if (deviceIdx < 0 || deviceIdx >= LstDevices.Count()) return false;
    const tInterfaceType_ kind = LstDevices.At(deviceIdx).InterfaceType_;
    if (!IsDeletableRadioKind(kind)) return false;
    const RadioPause radioPause(*this);
    // The main window's handlers return at once while the numbers change.
    const bool wasStopped = AllStopped.exchange(true);
    // A worker holds its device and posts its number: every worker ends
    // before a number changes or a device goes.
    workers_->StopAllThreads();
    workers_->JoinAll();
    ctrlTimer_.Stop();
    // Messages queued under the old numbers name other devices from now on;
    // they carry the old generation and are dropped.
    ++linkEnv_.Generation;
    const tDevice& gone = LstDevices.At(deviceIdx);
    const int goneLink = gone.Link != nullptr ? gone.Link->LinkListIndex() : -1;
    FrmDiag().Add("RfDelete " + std::to_string(deviceIdx) + " " + gone.DeviceName);
    // Which later devices still carry their port's name, while the ports
    // are still numbered as before.
    std::vector<bool> nameWasPort;
    for (int i = deviceIdx + 1; i < LstDevices.Count(); ++i) {
        const tDevice& dev = LstDevices.At(i);
        nameWasPort.push_back(namedAfterPort(dev.InterfaceType_) && dev.DeviceName == dev.PortName());
    }
    // The device goes before its link: no device points at a freed link.
    LstDevices.Remove(deviceIdx);
    switch (kind) {
        case itANT_:
            eraseLink(LstANTDevices_, goneLink);
            break;
        case itFM2:
            eraseLink(LstFM2Devices, goneLink);
            break;
        case itBlueDat:
            eraseLink(LstBlueDatDevices, goneLink);
            break;
        case itSteute:
            eraseLink(LstSteuteDevices, goneLink);
            break;
        case itBThCom:
            eraseLink(LstBThComDevices, goneLink);
            break;
        default:
            break;
    }
    for (int i = deviceIdx; i < LstDevices.Count(); ++i) {
        tDevice& dev = LstDevices.At(i);
        dev.LstDeviceIndex = i;
        // The links that post on their own (and their channels) name the
        // new number.
        if (dev.Link != nullptr) dev.Link->SetGlobalLstDeviceIndex(i);
        if (nameWasPort[static_cast<std::size_t>(i - deviceIdx)]) dev.DeviceName = dev.PortName();
    }
    AllStopped.store(wasStopped);
    return true;
}

}  // namespace quorix
