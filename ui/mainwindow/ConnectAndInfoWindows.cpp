/*
 * Forwards the RadioDialogs calls: the connect mode and the closing go to FunkConnectMode and the
 * shown TFrmFunkConnect, info texts to the InfoWindows fetched at each call.
 */
#include "ui/mainwindow/ConnectAndInfoWindows.h"

#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {

int ConnectAndInfoWindows::FunkConnectMode() const {
    return ::quorix::FunkConnectMode();
}

void ConnectAndInfoWindows::CtrlClose(int device) {
    // Nothing happens when no connect window is shown.
    if (TFrmFunkConnect* hint = ShownFunkConnect()) hint->CtrlClose(device);
}

void ConnectAndInfoWindows::InfoShow(const std::string& text) {
    info_().ShowInfo(0, "", "", text, "", 0);
}

void ConnectAndInfoWindows::InfoRelease() {
    info_().RemoveInfo();
}

}  // namespace quorix
