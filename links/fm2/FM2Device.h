#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/PgIniFile.h"
#include "links/common/DeviceLink.h"
#include "links/fm2/FM2Transceiver.h"

namespace quorix {

// The link object of one radio gauge on an FM2 transceiver: binds the gauge
// to a channel, queues its requests and keeps its section of the station
// file. FM2 devices are numbered across the transceivers: device n uses
// channel n mod 32 of transceiver n div 32.
//
// The device engine hands in its list of transceivers at creation; the
// device keeps only a weak reference, so a transceiver freed before its
// devices (the computer going to sleep) turns them into devices without a
// transceiver instead of leaving them pointing at freed memory. Main thread,
// except for the two atomics the device's worker reads.
class tFM2Device final : public tDeviceLink {
  public:
    tFM2Device(std::int32_t _LstFM2DeviceIndex, std::int32_t _Global_LstDeviceIndex,
               std::span<const std::shared_ptr<tFM2Transceiver>> transceivers);
    // Releases the channel.
    ~tFM2Device() override;
    tFM2Device(const tFM2Device&) = delete;
    tFM2Device& operator=(const tFM2Device&) = delete;

    std::int32_t Global_LstDeviceIndex;
    // Renumbered by the main thread while the set is stopped (SetLinkListIndex).
    std::atomic<std::int32_t> LstFM2DeviceIndex;

    // tDeviceLink: the device's station-file section is named after the
    // link's index, so each FM2 gauge keeps its own.
    int LinkListIndex() const override { return LstFM2DeviceIndex.load(); }
    void SetLinkListIndex(int index) override { LstFM2DeviceIndex.store(index); }
    // A renumbered device keeps its channel under its new number.
    void SetGlobalLstDeviceIndex(int index) override;
    const std::int32_t ChannelIdx;
    bool ChannelIsOpen = false;
    bool OpenSelected = false;  // to be connected when radio is switched on
    // Switched by the main thread (open, close, radio events) and read by
    // the device's worker.
    std::atomic<bool> IsConnected{false};
    bool WasAnforderung = false;
    bool WasConnected = false;  // the sender has been paired once
    bool GetNewVal = false;
    bool LastNewValFlag = false;
    std::atomic<std::uint64_t> LastValTick{0};  // set on a value (main thread), watched by the worker
    std::string Id;                             // the sender's Id, single-byte text
    std::uint16_t DeviceID = 0;
    std::uint8_t TypeID = 0;
    std::uint8_t TransID = 0;
    bool Pairing = false;
    std::uint8_t RfFreq = 0;
    double MsgFreq = 0.0;
    std::array<std::uint8_t, 20> SendedBytes{};

    // The transceiver, or none when the device engine has none of that index
    // (or no longer has it).
    std::shared_ptr<tFM2Transceiver> FM2Transceiver() const { return transceiver_.lock(); }

    // "FM2_" and the device's FM2 index.
    std::string SectionName() const;
    // Reads the section from the station file being loaded and marks the
    // channel assigned again.
    void LoadFromIni(const tPgIniFile& PgIniFile);
    void SaveToIni(tPgIniFile& PgIniFile) const;

    // Binds the sender to the channel and, for a new sender, waits for it
    // to come into configuration mode.
    void StartOpenChannel(std::uint16_t _DeviceID, std::string_view _Id, bool _Pairing,
                          std::int32_t _RequestTimeout);
    void StartCloseChannel();
    // Ends a pairing wait of this device's channel.
    void EndPairing();
    // Asks the sender for a value.
    void Anforderung();
    // Switches the sender off.
    void ShutDown();
    // Stores a new request interval and configures it into the sender the
    // next time it comes into configuration mode.
    void SendRequestTimeout(std::int32_t _RequestTimeout);
    // Stores a new request interval only.
    void SetRequestTimeout(std::int32_t _RequestTimeout);

  private:
    void queue(tFM2Action action) const;
    std::uint8_t channel() const { return static_cast<std::uint8_t>(ChannelIdx); }

    std::weak_ptr<tFM2Transceiver> transceiver_;
};

}  // namespace quorix
