/*
 * Owns the emulated boxes by index. It creates them from Settings, marks their port numbers in the
 * host's COM database text, frees them, and routes gauge values and foot-switch requests to them.
 * A box can be switched on in Settings without being created, so SendMwToBox and SwitchAnforderung
 * check both. BoxInfoVisible links DestroyBoxes and CreateBoxes: DestroyBoxes(true) sets it so
 * that the next CreateBoxes opens no info window, and CreateBoxes clears it when it finishes.
 */
#include "engine/box/BoxSet.h"

#include <chrono>

#include "engine/box/BoxHost.h"
#include "engine/devicelinks/ComDbText.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"

namespace quorix {

namespace {

// Texts of the device list window's hidden labels.
constexpr std::string_view kTxtVcpInstall = "~Virtuelle COM-Ports werden installiert!";
constexpr std::string_view kTxtBitteWarten = "~Bitte warten.";
constexpr std::string_view kMsgComBelegt = "~Schnittstelle bereits belegt";
constexpr std::string_view kTxtCom = "~Com";
constexpr std::string_view kMsgVcpNotInstalled = "~VCP-Treiber nicht installiert!";

// Indices outside 0 to kBoxCount-1 make Box return nullptr instead of reading past boxes_.
bool validIndex(int boxIndex) {
    return boxIndex >= 0 && boxIndex < kBoxCount;
}

}  // namespace

TBoxSet::TBoxSet(BoxHost& host, MainLoop& loop, const Clock& clock, std::filesystem::path portFolder)
    : host_(host), loop_(loop), clock_(clock), portFolder_(std::move(portFolder)) {}

TBoxSet::~TBoxSet() {
    DestroyBoxes(false);
}

bool TBoxSet::VirtualComCreated(int boxIndex) const {
    return Box(boxIndex) != nullptr;
}

TBox* TBoxSet::Box(int boxIndex) const {
    return validIndex(boxIndex) ? boxes_[static_cast<std::size_t>(boxIndex)].get() : nullptr;
}

void TBoxSet::CreateBoxes(bool registerPorts) {
    bool infoShown = false;
    bool portFailed = false;
    bool first = true;
    for (int b = 0; b < kBoxCount; ++b) {
        auto& setting = Settings.box[static_cast<std::size_t>(b)];
        // An index is skipped when it is inactive, has no COM number (0 or below) or already has a
        // box. Calling CreateBoxes again therefore only makes the boxes still missing.
        if (!setting.virtualComActive || setting.virtualCom <= 0 || VirtualComCreated(b)) continue;
        const int port = setting.virtualCom;
        FrmDiag().AddLog("VBOX Create Virtual COM" + std::to_string(port));
        // The info window opens at most once per call: before the first box to be made, and only
        // when it is not already marked visible.
        if (first && !BoxInfoVisible) {
            host_.ShowInfo(host_.Translate(kTxtVcpInstall), host_.Translate(kTxtBitteWarten));
            infoShown = true;
        }
        first = false;
        BoxInfoVisible = true;

        // This message is built once and serves both the hardware-port case and the port-taken
        // case below.
        const std::string comTaken = host_.Translate(kTxtVcpInstall) + "\n\r" +
                                     host_.Translate(kMsgComBelegt) + ": " + host_.Translate(kTxtCom) + " " +
                                     std::to_string(port);
        if (host_.ComPortPlugged(port)) {
            FrmDiag().AddLog("COM" + std::to_string(port) + " not available");
            // Switching the box off in Settings makes later CreateBoxes calls skip it; no TBox is
            // made for it.
            setting.virtualComActive = false;
            loop_.pumpFor(std::chrono::milliseconds(500));
            host_.ShowMessage(comTaken);
            continue;
        }
        // The box is stored even when its port failed, so VirtualComCreated is true for it and
        // later CreateBoxes calls leave this index alone until DestroyBoxes frees it.
        auto box = std::make_unique<TBox>(b, port, setting.virtualComBoxType,
                                          BoxContext{host_, loop_, clock_, portFolder_});
        // The program of the user's other session holds the number in the
        // port folder both share: that is no missing driver, and the operator
        // mends it by choosing another number. The box stays switched on, so
        // the next start, or an OK once the number is free, makes it.
        if (!box->VSPortAxOk() && box->PortTaken())
            host_.ShowMessage(comTaken);
        else if (!box->VSPortAxOk())
            portFailed = true;
        boxes_[static_cast<std::size_t>(b)] = std::move(box);
    }
    // Registration runs after the loop, so a single database write covers every box made in this
    // call.
    if (registerPorts) RegisterPorts();
    if (infoShown) host_.CloseInfo();
    BoxInfoVisible = false;
    // This message is shown once after the info window closes, however many ports failed.
    if (portFailed) host_.ShowMessage(host_.Translate(kMsgVcpNotInstalled));
}

void TBoxSet::RegisterPorts() {
    std::string comDb = host_.ComDBStr();
    bool comDbChanged = false;
    for (int b = 0; b < kBoxCount; ++b)
        if (const auto& box = boxes_[static_cast<std::size_t>(b)]; box && ComDbMarkPort(comDb, box->Port()))
            comDbChanged = true;
    if (!comDbChanged) return;
    // The host's text is updated before registering, so it keeps the new marks even when
    // RegisterComDB fails.
    host_.SetComDBStr(comDb);
    FrmDiag().AddLog("Register COMs: " + comDb);
    std::string error;
    if (!host_.RegisterComDB(comDb, error)) {
        FrmDiag().AddLog("Register COMs failed: " + error);
        host_.ShowMessage(host_.Translate(kTxtVcpInstall) + "\n\r" + error);
    }
}

void TBoxSet::DestroyBoxes(bool doShowInfo) {
    if (doShowInfo) BoxInfoVisible = true;
    bool freed = false;
    for (auto& box : boxes_) {
        if (!box) continue;
        // Resetting destroys the TBox; its slot becomes null, and VirtualComCreated turns false
        // for it.
        box.reset();
        freed = true;
    }
    // The 5 s pump happens only with doShowInfo and only when a box was freed. The destructor
    // passes false, so it never waits.
    if (doShowInfo && freed) loop_.pumpFor(std::chrono::milliseconds(5000));
}

bool TBoxSet::OneBoxOpened() const {
    for (const auto& box : boxes_)
        if (box && box->VSPortAxOk() && box->IsOpened()) return true;
    return false;
}

bool TBoxSet::SendMwToBox(int boxIndex, const BoxValue& value, const tAdditionalItems& items) {
    // The setting is checked first, so a created box that has since been switched off in Settings
    // gets no value.
    if (!validIndex(boxIndex) || !Settings.box[static_cast<std::size_t>(boxIndex)].virtualComActive)
        return false;
    TBox* box = Box(boxIndex);
    return box != nullptr && box->SendDeviceMesswert(value, items);
}

void TBoxSet::SwitchAnforderung(std::string_view switchId) {
    for (int b = 0; b < kBoxCount; ++b) {
        const auto& setting = Settings.box[static_cast<std::size_t>(b)];
        TBox* box = Box(b);
        // An empty identity binds no switch.
        if (!box || !setting.virtualComActive || setting.virtualComSwitch.empty() ||
            setting.virtualComSwitch != switchId || box->SwitchBlocked())
            continue;
        // Channels are numbered 1 to 8, and host_.BoxAnforderung receives the 0-based box index b
        // with each channel that is not blocked.
        for (int c = 1; c <= kBoxChannelCount; ++c)
            if (!box->ChBlocked(c)) host_.BoxAnforderung(b, c);
    }
}

}  // namespace quorix
