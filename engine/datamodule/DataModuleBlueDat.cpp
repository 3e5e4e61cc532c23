// The data module's side of the blue-DAT receivers: the one binding of the
// receiver library, which outlives every rebuild of the device set, and the
// main-thread handling of its messages for the devices of the current set.

#include <exception>
#include <string>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"

namespace quorix {

int TD::ebCreateLibrary() {
    // One binding for the program's life: the library's callbacks reach
    // only one of them.
    if (blueDatLib_) return 0;
    try {
        tEliasBlueDatLib::Setup setup{
            env_.blueDatLibraryFile, &linkEnv_.Poster, env_.clock, linkEnv_.Loop, {}};
        if (MainLoop* loop = linkEnv_.Loop)
            setup.receiversChanged = [loop, told = blueDatReceiversChanged_] {
                loop->post([told] {
                    if (*told) (*told)();
                });
            };
        blueDatLib_ = std::make_shared<tEliasBlueDatLib>(std::move(setup));
        blueDatLib_->SetMessageGeneration(Generation());
    } catch (const std::exception& e) {
        // Without the binding blue-DAT is unavailable; everything else runs.
        FrmDiag().AddLog(std::string("Load blueDAT DLL EXCEPTION: ") + e.what());
        blueDatLib_.reset();
    }
    return 0;
}

int TD::ebInitLibrary() {
    if (blueDatLib_) blueDatLib_->Init();
    return 0;
}

int TD::ebCloseLibrary() {
    if (blueDatLib_) blueDatLib_->Close();
    return 0;
}

int TD::ebFreeLibrary() {
    // The links hold the binding weakly and do nothing once it is gone.
    blueDatLib_.reset();
    return 0;
}

void TD::HandleBlueDatMessage(int deviceIdx, std::int32_t event, std::string_view payload) {
    if (deviceIdx < 0 || deviceIdx >= LstDevices.Count()) return;
    tDevice& device = LstDevices.At(deviceIdx);
    tBlueDatDevice* link = device.InterfaceType_ == itBlueDat ? device.BlueDatDevice : nullptr;
    if (link == nullptr) return;
    tBlueDatEvent e{event, std::string(payload), std::nullopt};
    // The switch-off time of a pairing or a configuration read is the one
    // the channel holds now, which the binding's worker may have written.
    if (event == bdePaired || event == bdePairedAgain || event == bdeConfigRead) {
        if (const auto lib = link->EliasBlueDatLib())
            e.RequestTimeout = lib->ChannelPars(link->ChannelIdx).RequestTimeout;
    }
    const tBlueDatLinkUpdate update = Radio().HandleBlueDatMessage(device, e);
    if (update.Id) link->Id = *update.Id;
    if (update.LastValTick) link->LastValTick.store(*update.LastValTick);
}

void TD::SetBlueDatOn(int deviceIdx, bool on) {
    if (deviceIdx < 0 || deviceIdx >= LstDevices.Count()) return;
    tDevice& device = LstDevices.At(deviceIdx);
    if (device.InterfaceType_ == itBlueDat && device.BlueDatDevice != nullptr)
        device.BlueDatDevice->IsOn = on;
}

}  // namespace quorix
