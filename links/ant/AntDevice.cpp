/*
 * Binds one gauge to a channel of an ANT stick and turns its channel and command calls into
 * actions queued on that stick. The constructor derives stick and channel from the ANT list index
 * and marks the channel as assigned to the global device index. Parameters and payloads are stored
 * on the stick's channel table before the matching action is queued. The last acknowledged payload
 * is kept under sendMutex_ for RepeatSendBytes.
 */
#include "links/ant/AntDevice.h"

#include <algorithm>
#include <array>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"
#include "links/ant/AntUSBStick.h"
#include "links/ant/AntUSBSticks.h"
#include "links/common/ChannelTable.h"

namespace quorix {
namespace {

constexpr std::int32_t kChannelsPerStick = tAntUSBStick::kChannels;

// Wraps the index into 0 .. kChannelsPerStick-1 even for negative input: with 8 channels, 11 gives
// 3 and -1 gives 7, not the -1 that % alone returns.
std::int32_t channelOf(std::int32_t lstAntDeviceIndex) {
    return ((lstAntDeviceIndex % kChannelsPerStick) + kChannelsPerStick) % kChannelsPerStick;
}

}  // namespace

tAntDevice::tAntDevice(std::int32_t lstAntDeviceIndex, std::int32_t globalLstDeviceIndex,
                       const tAntUSBSticks& sticks)
    : globalLstDeviceIndex_(globalLstDeviceIndex),
      lstAntDeviceIndex_(lstAntDeviceIndex),
      channelIdx_(channelOf(lstAntDeviceIndex)) {
    // A negative index gets no stick, so stick_ stays null and every queuing call below does
    // nothing.
    if (lstAntDeviceIndex < 0) return;
    // Integer division picks the stick: with 8 channels per stick, index 11 lands on stick 1,
    // channel 3. Get may return null, which leaves the link without a stick.
    tAntUSBStick* stick = sticks.Get(lstAntDeviceIndex / kChannelsPerStick);
    stick_ = stick;
    if (stick) {
        stick->SetChannelAssigned(channelIdx_, true, globalLstDeviceIndex_.load());
        usbStickSerNo_ = stick->sSerialNo();
    }
}

tAntDevice::~tAntDevice() {
    // A released channel is free (99999), so no later channel event is
    // taken for this device number.
    if (tAntUSBStick* stick = stick_.load()) stick->SetChannelAssigned(channelIdx_, false, kChannelFree);
}

std::string tAntDevice::SectionName() const {
    return "ANT_" + std::to_string(lstAntDeviceIndex_.load());
}

void tAntDevice::LoadFromIni(tPgIniFile& ini) {
    const std::string section = SectionName();
    OpenSelected = ini.ReadBool(section, "OpenSelected", false);
    // A section without the key counts as paired, while OpenSelected defaults to not selected.
    wasPaired_ = ini.ReadBool(section, "ANT_WasConnected", true);
    if (tAntUSBStick* stick = stick_.load())
        stick->SetChannelAssigned(channelIdx_, true, globalLstDeviceIndex_.load());
}

void tAntDevice::SetGlobalLstDeviceIndex(int index) {
    globalLstDeviceIndex_ = index;
    if (tAntUSBStick* stick = stick_.load()) stick->SetChannelAssigned(channelIdx_, true, index);
}

// Writes the serial number read at construction, which is empty if there was no stick.
void tAntDevice::SaveToIni(tPgIniFile& ini) const {
    const std::string section = SectionName();
    // The serial number came from the stick: cleaned as a device section's texts are.
    ini.WriteString(section, "UsbStickSerNo", TNewIniFile::CleanValue(usbStickSerNo_));
    ini.WriteBool(section, "OpenSelected", OpenSelected);
    ini.WriteBool(section, "ANT_WasConnected", wasPaired_.load());
}

// Without a stick, nothing is stored locally either. The parameters go into the stick's channel
// table before the action is queued, because the worker reads them from there when it runs the
// action.
void tAntDevice::QueueChannelSetup(tAntAction action, std::uint16_t deviceId, std::uint8_t typeId,
                                   std::uint8_t transId, bool pairing, std::uint8_t rfFreq, double msgFreq) {
    tAntUSBStick* stick = stick_.load();
    if (!stick) return;
    DeviceID = deviceId;
    TypeID = typeId;
    TransID = transId;
    Pairing = pairing;
    RfFreq = rfFreq;
    MsgFreq = msgFreq;
    stick->SetChannelPars(channelIdx_, globalLstDeviceIndex_.load(), deviceId, typeId, transId, pairing,
                          rfFreq, msgFreq);
    stick->AddNextAction(action, static_cast<std::uint8_t>(channelIdx_));
}

void tAntDevice::StartOpenChannel(std::uint16_t deviceId, std::uint8_t typeId, std::uint8_t transId,
                                  bool pairing, std::uint8_t rfFreq, double msgFreq) {
    QueueChannelSetup(tAntAction::aaOpenChannel, deviceId, typeId, transId, pairing, rfFreq, msgFreq);
}

void tAntDevice::SetChannelId(std::uint16_t deviceId, std::uint8_t typeId, std::uint8_t transId, bool pairing,
                              std::uint8_t rfFreq, double msgFreq) {
    QueueChannelSetup(tAntAction::aaSetChannelId, deviceId, typeId, transId, pairing, rfFreq, msgFreq);
}

void tAntDevice::StartCloseChannel() {
    if (tAntUSBStick* stick = stick_.load())
        stick->AddNextAction(tAntAction::aaCloseChannel, static_cast<std::uint8_t>(channelIdx_));
}

// Logs only payloads whose command byte (index 2) is set, and shows byte 1 as the counter when it
// is nonzero. For example, {0, 0x60, 'C'} on index 3 logs "ANT 3 Send C Zähler:96".
void tAntDevice::logSend(const char* what, const tBufBytes& bytes) const {
    if (bytes[2] == 0) return;
    std::string line = "ANT " + std::to_string(lstAntDeviceIndex_.load()) + what +
                       std::string(1, static_cast<char>(bytes[2]));
    if (bytes[1] != 0) line += " Zähler:" + std::to_string(static_cast<unsigned>(bytes[1]));
    FrmDiag().Add(line);
}

// Longer input is cut to 10 bytes and shorter input is padded with zeros. The padded copy is kept
// for RepeatSendBytes and queued as an acknowledged send.
void tAntDevice::SendBytes(std::span<const std::uint8_t> bytes) {
    tBufBytes copy{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 10), copy.begin());
    logSend(" Send ", copy);
    {
        std::lock_guard lock(sendMutex_);
        sendedBytes_ = copy;
    }
    if (tAntUSBStick* stick = stick_.load())
        stick->AddNextAction(tAntAction::aaSendAcknowledgedData, static_cast<std::uint8_t>(channelIdx_),
                             std::span(copy).first(10));
}

void tAntDevice::SendCmd(std::uint8_t cmdByte, std::uint8_t parByte, std::int32_t id) {
    const std::array<std::uint8_t, 10> bytes{
        0, static_cast<std::uint8_t>((static_cast<std::uint32_t>(id) * 32u) & 0xFFu), cmdByte, parByte};
    SendBytes(bytes);
}

void tAntDevice::SendAnforder(std::uint8_t checkByte) {
    const std::array<std::uint8_t, 10> bytes{0, checkByte, '?'};
    SendBytes(bytes);
}

void tAntDevice::SendMaxMinAnforder(std::uint8_t checkByte) {
    const std::array<std::uint8_t, 10> bytes{0, checkByte, 'o'};
    SendBytes(bytes);
}

// Clears the kept payload, so a later RepeatSendBytes sends zeros and logs nothing.
void tAntDevice::SendNullBytes() {
    tAntUSBStick* stick = stick_.load();
    if (!stick) return;
    {
        std::lock_guard lock(sendMutex_);
        sendedBytes_ = {};
    }
    stick->AddNextAction(tAntAction::aaSendAcknowledgedNullData, static_cast<std::uint8_t>(channelIdx_));
}

void tAntDevice::RepeatSendBytes() {
    tAntUSBStick* stick = stick_.load();
    if (!stick) return;
    const tBufBytes bytes = SendedBytes();
    logSend(" Repeat Send ", bytes);
    // Inserted rather than added, so the repeat runs before the actions already waiting.
    stick->InsertNextAction(tAntAction::aaSendAcknowledgedDataRepeat, static_cast<std::uint8_t>(channelIdx_),
                            std::span(bytes).first(10));
}

// SetBcTxBytes returns true only when a padded byte differs from the stored one, so an unchanged
// state queues nothing.
void tAntDevice::SetBroadCastBuf(std::span<const std::uint8_t> bytes) {
    tAntUSBStick* stick = stick_.load();
    if (!stick) return;
    if (stick->SetBcTxBytes(channelIdx_, bytes))
        stick->AddNextAction(tAntAction::aaSendBroadcastData, static_cast<std::uint8_t>(channelIdx_));
}

tBufBytes tAntDevice::SendedBytes() const {
    std::lock_guard lock(sendMutex_);
    return sendedBytes_;
}

}  // namespace quorix
