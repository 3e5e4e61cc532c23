#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/Clock.h"
#include "foundation/MessagePoster.h"

namespace quorix {

class DiagLog;
class MainWindowPeers;

// The radio links' messages as the main window hands them on: to the data
// module, the device list window's rows and the radio-connect window and
// device settings dialog while they wait for a pairing step.
class RadioMessages {
  public:
    // `radioButtonOff`: the main window's radio button goes off.
    RadioMessages(MainWindowPeers& peers, DiagLog& diag, const Clock& clock,
                  std::function<void()> radioButtonOff);

    void funkSym(const WindowMessage& m);
    void funkConnected(const WindowMessage& m);
    void refreshId(const WindowMessage& m);
    void refreshDeviceParams(const WindowMessage& m);
    // With the data module there.
    void antMessage(const WindowMessage& m);
    void fm2Message(const WindowMessage& m);
    void blueDatMessage(const WindowMessage& m);
    void steuteMessage(const WindowMessage& m);
    void steuteError(const WindowMessage& m);

    // A blue-DAT transmitter was switched on while the radio-connect window
    // waits for its configuration.
    bool waitingForBlueDatConfig() const { return blueDatConnectStartTick_.has_value(); }
    // A configuration that did not arrive within 5 s: the radio-connect
    // window gives up waiting. Called by the control timer.
    void checkBlueDatConfigWait();

  private:
    void fm2PairingStep(int dev, int event);
    void blueDatPaired(int dev, int event);
    void blueDatConfigRead(int dev);
    void showTimeoutMessage();

    MainWindowPeers& peers_;
    DiagLog& diag_;
    const Clock& clock_;
    std::function<void()> radioButtonOff_;
    std::optional<std::uint64_t> blueDatConnectStartTick_;
    int blueDatConnectDeviceIdx_ = -1;
};

}  // namespace quorix
