/*
 * Counts FTDI devices through the bus and builds the data module's list of tFT_Device objects, one
 * per readable device at its driver index. GetFTDeviceCount fills FTDeviceCount, which
 * CreateFTDeviceList walks. FreeFTDeviceList empties the list only after a build has set
 * FTDeviceListCreated.
 */
#include "links/ftdi/FtDeviceList.h"

#include "foundation/DiagLog.h"

namespace quorix {

FtDeviceList::FtDeviceList(FtBus& bus, MainLoop& mainLoop, ErrorBox errorBox, tFT_Device::Pause pause)
    : bus_(bus), mainLoop_(mainLoop), errorBox_(std::move(errorBox)), pause_(std::move(pause)) {}

std::int32_t FtDeviceList::GetFTDeviceCount() {
    std::uint32_t count = 0;
    const std::int32_t status = bus_.listNumber(count);
    FTDeviceCount = static_cast<std::int32_t>(count);
    // The status is stored whether or not it failed, so a run of identical failures shows one box
    // and a return to FT_OK re-arms it.
    if (status != FT_OK && status != LastFTDeviceCountStatus && errorBox_)
        errorBox_(FTErrorText("GetFTDeviceCount", status));
    LastFTDeviceCountStatus = status;
    return status;
}

void FtDeviceList::CreateFTDeviceList(tFT_DeviceList& List) {
    DiagLog& diag = FrmDiag();
    diag.Add("FTDI 1");
    GetFTDeviceCount();
    diag.Add("FTDI 2");
    // One retry count is shared by every device of a build, so a slow device shortens the patience
    // left for later ones.
    int retries = 0;
    RefusedFTDeviceCount = 0;
    for (std::int32_t i = 0; i < FTDeviceCount; ++i) {
        auto device = std::make_unique<tFT_Device>(bus_, i, kBufferSize, kBufferSize, pause_);
        diag.Add("FTDI 3");
        if (device->FT_IO_Status == FT_NO_ACCESS) {
            // Access rights do not come with waiting: the retries would only
            // stall the build.
            ++RefusedFTDeviceCount;
            diag.Add("FTDI 3 no access");
            continue;
        }
        bool added = false;
        do {
            diag.Add("FTDI 3a");
            // A retry reads only the serial number again; the description is read once the serial
            // reads OK.
            if (device->FT_IO_Status != FT_OK) {
                diag.Add("FTDI 3a <> FT_OK a");
                mainLoop_.pumpFor(kRetryPause);
                device->GetFTDeviceSerialNo();
                diag.Add("FTDI 3a <> FT_OK b");
                ++retries;
                if (device->FT_IO_Status == FT_NO_ACCESS) {
                    ++RefusedFTDeviceCount;
                    break;
                }
            }
            if (device->FT_IO_Status == FT_OK) {
                device->GetFTDeviceDescription();
                device->GetFTDeviceSerialNo();
                // Added once, however the second reading went: the list owns it now.
                List.push_back(std::move(device));
                added = true;
            }
        } while (!added && retries <= kMaxRetries);
        // Setting 10 leaves 11 more retries before kMaxRetries is passed; a device that needed
        // just one retry leaves the count at 1.
        if (retries > 1) retries = kRetriesAfterSlowDevice;
        if (!added) diag.Add("FTDI 4");
        diag.Add("FTDI 5");
    }
    FTDeviceListCreated = true;
}

void FtDeviceList::FreeFTDeviceList(tFT_DeviceList& List) {
    if (!FTDeviceListCreated) return;
    while (!List.empty()) List.pop_back();
}

}  // namespace quorix
