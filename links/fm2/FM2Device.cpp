/*
 * Implements the FM2 device link. The constructor derives the channel and the transceiver from the
 * FM2 index and marks that channel as assigned to the global device number; the destructor frees
 * it. Requests become actions for this channel on the transceiver's action queue. Each call first
 * locks the weak reference and does nothing when the transceiver is gone. Station-file values go
 * under the section "FM2_" plus the index, and the Id is converted between single-byte text and
 * UTF-8.
 */
#include "links/fm2/FM2Device.h"

#include "foundation/CodePage.h"

namespace quorix {

namespace {

constexpr std::string_view kOpenSelected = "OpenSelected";
constexpr std::string_view kWasConnected = "FM2_WasConnected";
constexpr std::string_view kId = "Id";

}  // namespace

tFM2Device::tFM2Device(std::int32_t _LstFM2DeviceIndex, std::int32_t _Global_LstDeviceIndex,
                       std::span<const std::shared_ptr<tFM2Transceiver>> transceivers)
    : Global_LstDeviceIndex(_Global_LstDeviceIndex),
      LstFM2DeviceIndex(_LstFM2DeviceIndex),
      ChannelIdx(_LstFM2DeviceIndex % static_cast<std::int32_t>(tFM2Transceiver::kChannels)) {
    // Example: FM2 index 37 gives channel 37 % 32 = 5 on transceiver 37 / 32 = 1. With two
    // transceivers, index 70 gives transceiver 2, so the device has none.
    const std::int32_t index = _LstFM2DeviceIndex / static_cast<std::int32_t>(tFM2Transceiver::kChannels);
    // A negative index yields a negative channel, but this check leaves the device without a
    // transceiver, so no record is touched.
    if (_LstFM2DeviceIndex >= 0 && static_cast<std::size_t>(index) < transceivers.size())
        transceiver_ = transceivers[static_cast<std::size_t>(index)];
    if (auto t = FM2Transceiver()) t->SetChannelAssigned(channel(), true, Global_LstDeviceIndex);
}

tFM2Device::~tFM2Device() {
    // The free marker, so that a late line for this channel reaches no device.
    if (auto t = FM2Transceiver()) t->SetChannelAssigned(channel(), false, kChannelFree);
}

void tFM2Device::SetGlobalLstDeviceIndex(int index) {
    Global_LstDeviceIndex = index;
    // The record is rewritten so that lookups by device number find the channel under the new
    // number.
    if (auto t = FM2Transceiver()) t->SetChannelAssigned(channel(), true, Global_LstDeviceIndex);
}

std::string tFM2Device::SectionName() const {
    return "FM2_" + std::to_string(LstFM2DeviceIndex.load());
}

void tFM2Device::LoadFromIni(const tPgIniFile& PgIniFile) {
    const std::string section = SectionName();
    OpenSelected = PgIniFile.ReadBool(section, kOpenSelected, false);
    // A section without the key counts as already paired.
    WasConnected = PgIniFile.ReadBool(section, kWasConnected, true);
    Id = utf8ToAnsi(PgIniFile.ReadString(section, kId, ""));
    if (auto t = FM2Transceiver()) t->SetChannelAssigned(channel(), true, Global_LstDeviceIndex);
}

void tFM2Device::SaveToIni(tPgIniFile& PgIniFile) const {
    const std::string section = SectionName();
    PgIniFile.WriteBool(section, kOpenSelected, OpenSelected);
    PgIniFile.WriteBool(section, kWasConnected, WasConnected);
    // The Id came from the sender: cleaned as a device section's texts are.
    PgIniFile.WriteString(section, kId, TNewIniFile::CleanValue(ansiToUtf8(Id)));
}

void tFM2Device::StartOpenChannel(std::uint16_t _DeviceID, std::string_view _Id, bool _Pairing,
                                  std::int32_t _RequestTimeout) {
    auto t = FM2Transceiver();
    if (!t) return;
    DeviceID = _DeviceID;
    Id = std::string(_Id);
    Pairing = _Pairing;
    // The parameters are stored before any action is queued, so the worker reads them once the
    // action runs.
    t->SetChannelPars(channel(), Global_LstDeviceIndex, DeviceID, Id, Pairing, _RequestTimeout);
    // A known sender needs no pairing wait.
    if (Pairing) t->AddNextAction(tFM2Action::eaWaitPairing, channel());
    // Without a transceiver the call returns earlier, and IsConnected stays unchanged.
    IsConnected = true;
}

void tFM2Device::StartCloseChannel() {
    queue(tFM2Action::eaCloseChannel);
}

void tFM2Device::EndPairing() {
    if (auto t = FM2Transceiver()) t->CancelAktAction(tFM2Action::eaWaitPairing, channel());
}

void tFM2Device::Anforderung() {
    queue(tFM2Action::eaAnforderung);
}

void tFM2Device::ShutDown() {
    queue(tFM2Action::eaShutDown);
}

void tFM2Device::SendRequestTimeout(std::int32_t _RequestTimeout) {
    auto t = FM2Transceiver();
    if (!t) return;
    // The interval is stored before the configuration action is queued, so that action reads the
    // new value.
    t->SetChannelRequestTimeout(channel(), _RequestTimeout);
    t->AddNextAction(tFM2Action::eaDoSenderConfig, channel());
}

void tFM2Device::SetRequestTimeout(std::int32_t _RequestTimeout) {
    if (auto t = FM2Transceiver()) t->SetChannelRequestTimeout(channel(), _RequestTimeout);
}

void tFM2Device::queue(tFM2Action action) const {
    // Nothing is queued when the transceiver is gone or its queue refuses the action; the caller
    // is not told.
    if (auto t = FM2Transceiver()) t->AddNextAction(action, channel());
}

}  // namespace quorix
