#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "links/common/DeviceLink.h"

namespace quorix {

class tEliasBlueDatLib;
class tPgIniFile;

// The link of one blue-DAT radio gauge: binds the gauge to a channel of the
// receiver binding (channel = index mod 8), queues its transmitter commands
// and keeps its station-file section "BlueDat_<index>".
//
// The binding is held weakly: every operation does nothing while there is no
// binding, also when it was freed before the link. Main thread, except the
// flags the device engine and its handlers share, which are atomic.
class tBlueDatDevice final : public tDeviceLink {
  public:
    tBlueDatDevice(std::int32_t _LstBlueDatDeviceIndex, std::int32_t _Global_LstDeviceIndex,
                   std::weak_ptr<tEliasBlueDatLib> library);
    // Releases the channel.
    ~tBlueDatDevice() override;
    tBlueDatDevice(const tBlueDatDevice&) = delete;
    tBlueDatDevice& operator=(const tBlueDatDevice&) = delete;

    // tDeviceLink
    int LinkListIndex() const override { return LstBlueDatDeviceIndex.load(); }
    void SetLinkListIndex(int index) override { LstBlueDatDeviceIndex.store(index); }
    // A renumbered device keeps its channel under its new number.
    void SetGlobalLstDeviceIndex(int index) override;

    std::shared_ptr<tEliasBlueDatLib> EliasBlueDatLib() const { return library_.lock(); }

    // "BlueDat_" and the link's index.
    std::string SectionName() const;
    // Reads the section of the station file being loaded and marks the
    // channel assigned again.
    void LoadFromIni(const tPgIniFile& PgIniFile);
    void SaveToIni(tPgIniFile& PgIniFile) const;

    // Binds the transmitter to the channel: pairs a new one when `_Pairing`,
    // else adds the known one to the receiver (nothing to add without an Id).
    // The device counts as connected in every case.
    void StartOpenChannel(std::uint16_t _DeviceID, std::string_view _Id, std::string_view _DeviceType,
                          bool _Pairing, std::int32_t _RequestTimeout);
    // Removes the transmitter from the receiver.
    void StartCloseChannel();
    // Ends a pairing running on this channel.
    void EndPairing();
    // Stores a new switch-off time and writes it to the transmitter.
    void SendRequestTimeout(std::int32_t _RequestTimeout);
    // Stores a new switch-off time only.
    void SetRequestTimeout(std::int32_t _RequestTimeout);
    // Asks the transmitter for a value.
    void Anforderung();
    // Switches the transmitter off.
    void ShutDown();
    // Forgets the transmitter.
    void ClearId();

    std::int32_t Global_LstDeviceIndex() const { return globalLstDeviceIndex_.load(); }
    // Renumbered by the main thread while the set is stopped (SetLinkListIndex).
    std::atomic<std::int32_t> LstBlueDatDeviceIndex;
    const std::int32_t ChannelIdx;
    bool ChannelIsOpen = false;
    // To be connected when the radio is switched on (station file).
    bool OpenSelected = false;
    // The transmitter's serial number (single-byte text); empty when unpaired.
    std::string Id;
    std::uint16_t DeviceID = 0;
    std::uint8_t TypeID = 0;
    std::uint8_t TransID = 0;
    bool Pairing = false;
    std::uint8_t RfFreq = 0;
    double MsgFreq = 0.0;
    std::int32_t RequestTimeout = 0;
    std::string DeviceType;

    // Flags of the device engine and the dialogs.
    std::atomic<bool> IsConnected{false};
    std::atomic<bool> IsOn{false};
    std::atomic<bool> WasAnforderung{false};
    std::atomic<bool> WasConnected{false};
    std::atomic<bool> GetNewVal{false};
    std::atomic<bool> LastNewValFlag{false};
    std::atomic<std::uint64_t> LastValTick{0};

  private:
    void StoreChannelPars(tEliasBlueDatLib& library) const;
    std::uint8_t channel() const { return static_cast<std::uint8_t>(ChannelIdx); }

    std::atomic<std::int32_t> globalLstDeviceIndex_;
    std::weak_ptr<tEliasBlueDatLib> library_;
};

}  // namespace quorix
