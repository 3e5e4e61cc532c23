/*
 * Keeps a Bluetooth serial link's port number and hands it to the link's TComm. It loads the
 * number from the link's own section or the shared one, and saves it to the link's own section.
 */
#include "engine/devicelinks/BThComDevice.h"

#include <utility>

#include "foundation/NewIniFile.h"

namespace quorix {

namespace {
constexpr std::string_view kPortKey = "CommPort";
}

tBThCom_Device::tBThCom_Device(int lstDeviceIndex, int port)
    : tBThCom_Device(lstDeviceIndex, port, std::make_unique<TComm>()) {}

tBThCom_Device::tBThCom_Device(int lstDeviceIndex, int port, std::unique_ptr<TComm> comm)
    : LstBThComDeviceIndex(lstDeviceIndex), Comm(std::move(comm)), StoredPort(port) {
    // Zero or negative ports reach Comm as 0, while StoredPort keeps the value as given.
    Comm->SetPort(static_cast<std::uint16_t>(port > 0 ? port : 0));
    Comm->SetLanguage(TLanguage::English);
}

std::string tBThCom_Device::SectionName() const {
    return std::string(kSharedSection) + std::to_string(LstBThComDeviceIndex);
}

void tBThCom_Device::LoadFromIni(const TNewIniFile& ini) {
    const std::string own = SectionName();
    // A link with no section of its own yet reads the shared one; the next save then writes its
    // own section.
    const std::string_view section = ini.SectionExists(own) ? std::string_view(own) : kSharedSection;
    StoredPort = ini.ReadInteger(section, kPortKey, -1);
    Comm->SetPort(static_cast<std::uint16_t>(StoredPort > 0 ? StoredPort : 0));
}

void tBThCom_Device::SaveToIni(TNewIniFile& ini) const {
    ini.WriteInteger(SectionName(), kPortKey, StoredPort);
}

}  // namespace quorix
