#pragma once

// The radio controls of the device settings dialog's header as plain values:
// the header widget copies its controls in before a pairing flow takes them
// over, and shows what the flow changed. Qt-free.

#include <string>

namespace quorix {

struct RadioHeaderValues {
    // What the operator chose.
    int ChannelIdx = 0;       // CbxRfFreqChannelIdx, item index
    int DeviceNo = 0;         // NEdDeviceNo (ANT)
    bool Eco = false;         // CBxECO (ANT)
    std::string DeviceType;   // the type box's selection
    std::string DeviceName;   // EdtdeviceName
    std::string TimeoutText;  // MEdAnforderTimeout, a time text
    bool RequestNone = true;  // the request type box shows "~Keine"
    int RequestTypeIndex = 0;

    // What the flows show.
    std::string ConnectSerNr;              // LblConnectSerNr
    bool TypeEnabled = true;               // the type box
    bool ChannelEnabled = true;            // CbxRfFreqChannelIdx
    bool NumberEnabled = true;             // NEdDeviceNo
    bool EcoEnabled = true;                // CBxECO
    bool NewDeviceNoVisible = false;       // BtnNewDeviceNo ("~neu zuweisen")
    bool NewDeviceNoLabelVisible = false;  // LblNewDeviceNo, blinking with switch P
    bool RfConnectVisible = false;         // LblRfConnect ("~Verbinden")
    // The dialog is closing: an edit that refuses its value keeps no focus.
    bool Closing = false;
};

}  // namespace quorix
