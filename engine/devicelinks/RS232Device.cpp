/*
 * Builds a serial gauge link that owns its TComm and sets the port number and English texts on it;
 * the two-argument constructor makes a default TComm.
 */
#include "engine/devicelinks/RS232Device.h"

#include <utility>

namespace quorix {

tRS232_Device::tRS232_Device(int lstDeviceIndex, int port)
    : tRS232_Device(lstDeviceIndex, port, std::make_unique<TComm>()) {}

tRS232_Device::tRS232_Device(int lstDeviceIndex, int port, std::unique_ptr<TComm> comm)
    : LstRS232DeviceIndex(lstDeviceIndex), Comm(std::move(comm)) {
    Comm->SetPort(static_cast<std::uint16_t>(port));
    Comm->SetLanguage(TLanguage::English);
}

}  // namespace quorix
