#pragma once

#include <memory>
#include <string>

#include "links/common/DeviceLink.h"
#include "links/serial/TComm.h"

namespace quorix {

class TNewIniFile;

// A gauge on a Bluetooth serial port (/dev/rfcommN entered at a COM number in
// the COM map). Each link keeps its port in a station-file section of its own,
// "BThCOM_" + its list index; the one shared "[BThCOM_]" section of older
// files is read when a link has no section yet.
class tBThCom_Device : public tDeviceLink {
  public:
    static constexpr std::string_view kSharedSection = "BThCOM_";

    tBThCom_Device(int lstDeviceIndex, int port);
    tBThCom_Device(int lstDeviceIndex, int port, std::unique_ptr<TComm> comm);

    int LinkListIndex() const override { return LstBThComDeviceIndex; }
    int PortNumber() const override { return StoredPort; }
    void SetGlobalLstDeviceIndex(int index) override { Global_LstDeviceIndex = index; }
    void SetLinkListIndex(int index) override { LstBThComDeviceIndex = index; }

    void InitPort() {}
    bool Open() { return false; }
    void Close() {}

    std::string SectionName() const;
    // The port number as stored; -1 when none is stored. 0 keeps the link shut.
    void LoadFromIni(const TNewIniFile& ini);
    void SaveToIni(TNewIniFile& ini) const;

    int LstBThComDeviceIndex;
    int Global_LstDeviceIndex = -1;
    std::unique_ptr<TComm> Comm;
    // The stored port number; Comm cannot hold 0 or -1 (it takes them as port 1).
    int StoredPort = 0;
};

}  // namespace quorix
