#pragma once

// The radio actions of the device settings dialog: pairing and unpairing an
// ANT gauge through its stick, an FM2 gauge through the transceiver and a
// blue-DAT gauge through the receiver; the request-timeout exchange that OK
// runs for FM2 and blue-DAT transmitters; the end of pairing when the dialog
// closes. Each action is a PairingSequence, so its waits are bounded and run
// on the program's clock, and a click while one runs is ignored. The links
// are changed only through their own calls (their actions through the
// receivers' locked queues). Qt-free: the windows and messages the flows
// show go through PairingHost.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/devicedialog/sections/PairingSequence.h"
#include "ui/devicedialog/sections/RadioHeaderValues.h"

namespace quorix {

class TD;
class tBlueDatDevice;
class tDevice;
class tFM2Device;

// How long the dialog waits for the blue-DAT receiver to finish what it is
// doing before it pairs or forgets a transmitter. A receiver that was pulled
// never finishes: the wait ends and says so.
inline constexpr std::uint64_t kBlueDatLibWaitMs = 10000;
// The transmitter is switched on or off by its key within this time.
inline constexpr std::uint64_t kSenderKeyWaitMs = 20000;
inline constexpr std::uint64_t kIntfActionDelayMs = 100;
inline constexpr std::uint64_t kShutDownSettleMs = 1000;
inline constexpr std::uint64_t kBlueDatSendSettleMs = 2000;

enum tSendRequestResult { srOk, srNotOk, srCancel };

// What the flows show a person, and the windows they wait in.
class PairingHost {
  public:
    virtual ~PairingHost() = default;
    // A message with an OK button; `text` is a "~" source text.
    virtual void ShowMessage(const std::string& text) = 0;
    // The radio-connect window (mode 1 pairing, 2 short key press, 3 long
    // key press), modal until the awaited radio event closes it (true) or
    // the operator does (false). Texts are "~" source texts, empty: none.
    virtual bool ShowFunkConnect(int mode, const std::string& mainText, const std::string& additText) = 0;
    // The counted info window.
    virtual void InfoShow(const std::string& text) = 0;
    virtual void InfoRelease() = 0;
    // The header's controls into the values (before a flow takes them
    // over), and the values back into the controls (after a step changed
    // them).
    virtual void TakeOverHeader() {}
    virtual void HeaderChanged() {}
    // Marks a control red while its message is shown; the edit of a number
    // that was refused gets the focus.
    virtual void MarkTypeBox(bool /*red*/) {}
    virtual void MarkNumberEdit(bool /*red*/) {}
    virtual void FocusNumberEdit() {}
    // A pairing (re)opened an ANT link: the parameter pages read anew.
    virtual void ParamsRefreshNeeded() {}
};

class PairingFlows {
  public:
    // `cancel` is the dialog's Cancel state: it ends the waits of the
    // request-timeout exchange early, as the program's end does, and nothing
    // more is sent to the transmitter then.
    PairingFlows(TD& d, tDevice& device, PairingHost& host, RadioHeaderValues& header, const bool& cancel);

    // The connection picture was clicked: starts pairing or unpairing. False
    // when nothing starts: a flow runs already (the click is ignored), the
    // radio hardware is missing (its message was shown), or the link is no
    // radio link.
    bool Click();
    // Steps the running flow; true while it runs.
    bool Step();
    bool Running() const { return seq_.Running(); }

    // ANT: takes the header's number, ECO, channel and type into the device;
    // false (message shown, the stored number back in the edit) when another
    // gauge of this station was paired with the number.
    bool AntGetData();
    // ANT: the header's controls for an open or closed link.
    void AntHandleConnection();
    void AntEnableComps(bool enable);
    // BtnNewDeviceNoClick: the next connection pairs anew.
    void NewDeviceNo();
    // TimerBlinkTimer: with switch P the "~neu zuweisen" label blinks while
    // the link is closed.
    void Blink();
    // FM2 and blue-DAT: the channel and type into the device.
    bool FM2GetData();
    bool BlueDatGetData();

    // The ANT types with their radio type numbers (the device list window's).
    std::vector<std::pair<std::string, int>> AntTypes;

    // OK: starts the request-timeout exchange. False when there is nothing
    // to send (Result() is srOk then); otherwise step until !Running().
    bool StartSendRequestTimeout();
    tSendRequestResult Result() const { return result_; }
    // The main window: the FM2 transmitter confirmed its new settings (id
    // ok) or refused them (wrong id).
    void SetSendRequestResult(bool ok) { result_ = ok ? srOk : srNotOk; }
    // The main window: the FM2 event "id occupied" of this device.
    void MsgIdOccupied();
    // The main window: the blue-DAT transmitter asks to be configured.
    void BlueDatCmdGotoConfig();

    // The dialog closed (any result): a running flow ends, pairing ends.
    void EndPairing();

  private:
    bool HardwarePresent();
    void BuildAnt();
    void BuildFM2();
    void BuildBlueDat();
    void ForgetTransmitter(std::string& linkId);
    void BuildUnpair(std::function<void()> shutDown, std::function<void()> forget,
                     std::function<void()> clear, PairingSequence::Condition settled = {},
                     PairingSequence::OnTimeout notSettled = {});
    void ForgetOwed();
    std::int32_t HeaderTimeoutSeconds() const;
    void PostFunkSym(std::int32_t state);
    // The steps of the request-timeout exchange.
    std::optional<std::int32_t> ChangedRequestTimeout() const;
    void AddBlueDatTimeoutSend(tBlueDatDevice& bd, std::int32_t value);
    void AddWaitForTransmitter(tBlueDatDevice& bd, bool on, std::function<void()> failed);
    void AddSettle(tBlueDatDevice& bd);
    // The exchange is to end: the dialog was cancelled or the program ends.
    bool Stopped() const;
    void AddTimeoutConfirmation(tFM2Device* fm2, tBlueDatDevice* bd, std::int32_t newSeconds);
    void ShowInfo(const char* text);

    TD& d_;
    tDevice& device_;
    PairingHost& host_;
    RadioHeaderValues& header_;
    const bool& cancel_;
    PairingSequence seq_;
    tSendRequestResult result_ = srOk;
    bool infoShown_ = false;
    // An unpairing has shut the transmitter down and not yet forgotten it:
    // what forgets it (the flow's last step, or EndPairing).
    std::function<void()> forget_;
};

}  // namespace quorix
