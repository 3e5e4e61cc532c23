#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "links/ant/AntAction.h"
#include "links/common/DeviceLink.h"

namespace quorix {

class tAntUSBStick;
class tAntUSBSticks;
class tPgIniFile;

// The ANT link of one gauge: binds the gauge to a channel of a stick (index
// div 8 = stick, index mod 8 = channel), encodes its commands into 10-byte
// payloads for the stick's queue and keeps its station-file section
// "ANT_<index>".
//
// The stick is not owned; it must outlive the link (the device engine frees
// the links before the sticks). The flags the device engine writes from the
// ANT callback thread are atomic.
class tAntDevice final : public tDeviceLink {
  public:
    // Links to the stick of `sticks` that serves the index, when there is one.
    tAntDevice(std::int32_t lstAntDeviceIndex, std::int32_t globalLstDeviceIndex,
               const tAntUSBSticks& sticks);
    // Releases the channel.
    ~tAntDevice() override;
    tAntDevice(const tAntDevice&) = delete;
    tAntDevice& operator=(const tAntDevice&) = delete;

    std::int32_t Global_LstDeviceIndex() const { return globalLstDeviceIndex_.load(); }

    // tDeviceLink
    int LinkListIndex() const override { return lstAntDeviceIndex_.load(); }
    void SetLinkListIndex(int index) override { lstAntDeviceIndex_.store(index); }
    bool WasPaired() const override { return wasPaired_.load(); }
    // A renumbered device keeps its channel under its new number.
    void SetGlobalLstDeviceIndex(int index) override;

    void SetWasPaired(bool paired) { wasPaired_ = paired; }
    std::int32_t LstAntDeviceIndex() const { return lstAntDeviceIndex_.load(); }
    std::int32_t ChannelIdx() const { return channelIdx_; }
    tAntUSBStick* AntUsbStick() const { return stick_.load(); }
    // The engine forgets the stick before the sticks are rebuilt.
    void ForgetStick() { stick_ = nullptr; }
    const std::string& sUsbStickSerNo() const { return usbStickSerNo_; }

    // Station file.
    void LoadFromIni(tPgIniFile& ini);
    void SaveToIni(tPgIniFile& ini) const;
    std::string SectionName() const;

    // Channel control, queued on the stick.
    void StartOpenChannel(std::uint16_t deviceId, std::uint8_t typeId, std::uint8_t transId, bool pairing,
                          std::uint8_t rfFreq, double msgFreq);
    void SetChannelId(std::uint16_t deviceId, std::uint8_t typeId, std::uint8_t transId, bool pairing,
                      std::uint8_t rfFreq, double msgFreq);
    void StartCloseChannel();

    // Gauge commands as acknowledged messages.
    void SendBytes(std::span<const std::uint8_t> bytes);
    void SendCmd(std::uint8_t cmdByte, std::uint8_t parByte, std::int32_t id);
    void SendAnforder(std::uint8_t checkByte);
    void SendMaxMinAnforder(std::uint8_t checkByte);
    void SendNullBytes();
    // The last command again, ahead of everything queued.
    void RepeatSendBytes();
    // The state data the channel broadcasts; queued only when they changed.
    void SetBroadCastBuf(std::span<const std::uint8_t> bytes);

    tBufBytes SendedBytes() const;

    // Channel parameters last given.
    std::uint16_t DeviceID = 0;
    std::uint8_t TypeID = 0;
    std::uint8_t TransID = 0;
    bool Pairing = false;
    std::uint8_t RfFreq = 0;
    double MsgFreq = 0.0;

    // To be connected when the radio is switched on (station file).
    bool OpenSelected = false;

    // Written by the device engine, also on the ANT callback thread.
    std::atomic<bool> IsConnected{false};
    std::atomic<bool> WasAnforderung{false};
    std::atomic<bool> WasConnected{false};
    std::atomic<std::uint64_t> UnConnectTick{0};
    std::atomic<bool> UnconnectLogged{false};
    std::atomic<bool> GetNewVal{false};
    std::atomic<bool> LastNewValFlag{false};
    std::atomic<std::uint64_t> LastValTick{0};

  private:
    // Stores the channel parameters on the stick and queues `action` for them.
    void QueueChannelSetup(tAntAction action, std::uint16_t deviceId, std::uint8_t typeId, std::uint8_t transId,
                           bool pairing, std::uint8_t rfFreq, double msgFreq);
    void logSend(const char* what, const tBufBytes& bytes) const;

    std::atomic<std::int32_t> globalLstDeviceIndex_;
    // Paired once (station-file key "ANT_WasConnected").
    std::atomic<bool> wasPaired_{false};
    // Read by the device's worker (its log lines); renumbered by the main
    // thread while the set is stopped.
    std::atomic<std::int32_t> lstAntDeviceIndex_;
    const std::int32_t channelIdx_;
    std::atomic<tAntUSBStick*> stick_{nullptr};
    std::string usbStickSerNo_;

    mutable std::mutex sendMutex_;
    tBufBytes sendedBytes_{};
};

}  // namespace quorix
