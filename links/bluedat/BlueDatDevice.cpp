/*
 * Binds one blue-DAT link to a channel of the shared receiver binding and turns its commands into
 * queued actions. Each operation that needs the binding first locks the weak pointer and does
 * nothing when the binding is gone. The link's own values (Id, DeviceType, Pairing,
 * RequestTimeout) are copied into the binding's channel table by StoreChannelPars before any
 * action is queued, so the worker reads the current ones. The channel is marked assigned under the
 * global device index on construction, on renumbering and on loading, and it is freed in the
 * destructor.
 */
#include "links/bluedat/BlueDatDevice.h"

#include "foundation/CodePage.h"
#include "foundation/PgIniFile.h"
#include "links/common/ChannelTable.h"
#include "links/bluedat/EliasBlueDatLib.h"

namespace quorix {
namespace {

constexpr std::string_view kOpenSelected = "OpenSelected";
constexpr std::string_view kWasConnected = "BlueDat_WasConnected";
constexpr std::string_view kId = "Id";

// Index mod the channel count, kept non-negative: for 8 channels, 10 gives 2 and -3 gives ((-3 %
// 8) + 8) % 8 = 5.
std::int32_t channelOf(std::int32_t index) {
    constexpr std::int32_t n = tEliasBlueDatLib::kChannels;
    return ((index % n) + n) % n;
}

}  // namespace

tBlueDatDevice::tBlueDatDevice(std::int32_t _LstBlueDatDeviceIndex, std::int32_t _Global_LstDeviceIndex,
                               std::weak_ptr<tEliasBlueDatLib> library)
    : LstBlueDatDeviceIndex(_LstBlueDatDeviceIndex),
      ChannelIdx(channelOf(_LstBlueDatDeviceIndex)),
      globalLstDeviceIndex_(_Global_LstDeviceIndex),
      library_(std::move(library)) {
    if (auto lib = EliasBlueDatLib()) lib->SetChannelAssigned(ChannelIdx, true, _Global_LstDeviceIndex);
}

tBlueDatDevice::~tBlueDatDevice() {
    // The free marker, so that a late callback for this channel reaches no device.
    if (auto lib = EliasBlueDatLib()) lib->SetChannelAssigned(ChannelIdx, false, kChannelFree);
}

void tBlueDatDevice::SetGlobalLstDeviceIndex(int index) {
    globalLstDeviceIndex_ = index;
    // Marks the channel again under the new number, so that callbacks for this channel reach the
    // device by its current number.
    if (auto lib = EliasBlueDatLib()) lib->SetChannelAssigned(ChannelIdx, true, index);
}

std::string tBlueDatDevice::SectionName() const {
    return "BlueDat_" + std::to_string(LstBlueDatDeviceIndex.load());
}

void tBlueDatDevice::LoadFromIni(const tPgIniFile& PgIniFile) {
    auto lib = EliasBlueDatLib();
    if (!lib) return;
    const std::string section = SectionName();
    OpenSelected = PgIniFile.ReadBool(section, kOpenSelected, false);
    // A missing key reads as connected, while OpenSelected defaults to off.
    WasConnected = PgIniFile.ReadBool(section, kWasConnected, true);
    // The file holds UTF-8, but the link keeps single-byte text; SaveToIni converts it back.
    Id = utf8ToAnsi(PgIniFile.ReadString(section, kId, ""));
    lib->SetChannelAssigned(ChannelIdx, true, Global_LstDeviceIndex());
}

void tBlueDatDevice::SaveToIni(tPgIniFile& PgIniFile) const {
    // Without a binding nothing is written, just as LoadFromIni reads nothing then.
    if (!EliasBlueDatLib()) return;
    const std::string section = SectionName();
    PgIniFile.WriteBool(section, kOpenSelected, OpenSelected);
    PgIniFile.WriteBool(section, kWasConnected, WasConnected.load());
    // The Id came from the transmitter: cleaned as a device section's texts are.
    PgIniFile.WriteString(section, kId, TNewIniFile::CleanValue(ansiToUtf8(Id)));
}

// Only the binding's fields are passed on; TypeID, TransID, RfFreq and MsgFreq stay in the link.
void tBlueDatDevice::StoreChannelPars(tEliasBlueDatLib& library) const {
    library.SetChannelPars(ChannelIdx, Global_LstDeviceIndex(), DeviceID, Id, DeviceType, Pairing,
                           RequestTimeout);
}

void tBlueDatDevice::StartOpenChannel(std::uint16_t _DeviceID, std::string_view _Id,
                                      std::string_view _DeviceType, bool _Pairing,
                                      std::int32_t _RequestTimeout) {
    auto lib = EliasBlueDatLib();
    if (!lib) return;
    DeviceID = _DeviceID;
    Id = std::string(_Id);
    DeviceType = std::string(_DeviceType);
    Pairing = _Pairing;
    RequestTimeout = _RequestTimeout;
    // Stored before the action is queued, so the worker finds the new Id and pairing flag when it
    // runs it.
    StoreChannelPars(*lib);
    // Pairing wins over a known Id: with Pairing true and an Id set, only ebWaitPairing is queued.
    // With Pairing false and an empty Id nothing is queued, yet IsConnected still becomes true.
    if (Pairing)
        lib->AddNextAction(tEB_Action::ebWaitPairing, channel());
    else if (!Id.empty())
        lib->AddNextAction(tEB_Action::ebAddTransmitter, channel());
    IsConnected = true;
}

void tBlueDatDevice::StartCloseChannel() {
    auto lib = EliasBlueDatLib();
    // The Id goes along with the removal, so that ClearId emptying this link's Id before the
    // worker runs does not lose it.
    if (lib && !Id.empty()) lib->AddRemoveTransmitter(channel(), Id);
}

void tBlueDatDevice::EndPairing() {
    if (auto lib = EliasBlueDatLib()) lib->CancelAktAction(tEB_Action::ebWaitPairing, channel());
}

void tBlueDatDevice::SendRequestTimeout(std::int32_t _RequestTimeout) {
    auto lib = EliasBlueDatLib();
    if (!lib) return;
    RequestTimeout = _RequestTimeout;
    StoreChannelPars(*lib);
    // The new time is stored first so that ebSetRequestTime writes it and not the old one.
    lib->AddNextAction(tEB_Action::ebSetRequestTime, channel());
}

void tBlueDatDevice::SetRequestTimeout(std::int32_t _RequestTimeout) {
    auto lib = EliasBlueDatLib();
    if (!lib) return;
    RequestTimeout = _RequestTimeout;
    // The same store as SendRequestTimeout, but no action is queued.
    StoreChannelPars(*lib);
}

void tBlueDatDevice::Anforderung() {
    if (auto lib = EliasBlueDatLib()) lib->AddNextAction(tEB_Action::ebAnforderung, channel());
}

void tBlueDatDevice::ShutDown() {
    if (auto lib = EliasBlueDatLib()) lib->AddNextAction(tEB_Action::ebShutDown, channel());
}

void tBlueDatDevice::ClearId() {
    auto lib = EliasBlueDatLib();
    if (!lib) return;
    Id.clear();
    // The table is updated too, so later actions for this channel see no transmitter Id.
    StoreChannelPars(*lib);
}

}  // namespace quorix
