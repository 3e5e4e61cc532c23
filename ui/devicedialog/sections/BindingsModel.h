#pragma once

// The rules of the function-bindings tab of the device settings dialog,
// without widgets: which of the 13 function rows a device shows, what each
// row is bound to (nothing, a request key, a switch, or its own timer or
// button), the duplicate rules for keys and switches, the request timer's
// hint, the request time-out's limit and the rule that start/stop by button
// and keyboard output exclude each other while the request runs by timer.
// The tab's widgets only show this model.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/DeviceFunctions.h"

namespace quorix {

class tDevice;
class tDeviceContext;
class tDeviceDescr;
class tDeviceList;

// The rows of the tab, in the order the dialog lists them (not the order the
// station file stores the functions in: see DeviceFunctionOf).
enum tBedien : int {
    bAnforder = 0,
    bStartStop,
    bNullen,
    bNullenAna,
    bPreset,
    bAbsolut,
    bSkip,
    bMeister,
    bResetExtrem,
    bStart,
    bStop,
    bPause,
    bMaxMin,
};
inline constexpr int kBedienCount = bMaxMin + 1;

tDeviceFunction DeviceFunctionOf(tBedien row);

// What the device can do, as far as the rows depend on it.
struct tBindingsCaps {
    bool Nullen = false;
    bool NullenAna = false;
    bool Preset = false;
    bool Absolut = false;
    bool MaxMin = false;
    bool Meister = false;
    bool ResetExtrem = false;
    bool StartStopPause = false;
    bool StartStop = false;
    bool MaxMinAnforder = false;
    bool NoRequest = false;
    // The preset row is titled "Origin" (parameter family 57HKR).
    bool Origin = false;
    tInterfaceType_ Link = itRS232;
    tDeviceClass Class = dcMessgeraet;
};
tBindingsCaps BindingsCapsOf(const tDevice& device, const tDeviceContext& context);
// The same with `descr` in place of the device's description (the one chosen
// in the dialog, which the device takes only on OK).
tBindingsCaps BindingsCapsOf(const tDevice& device, const tDeviceContext& context, const tDeviceDescr* descr);

// One entry of the switch lists: the name shown and the identity stored.
struct tSwitchEntry {
    std::string Name;
    std::string Identity;  // single-byte text, as the bindings store it
};
// Every switch device of the set, in list order.
std::vector<tSwitchEntry> SwitchEntriesOf(const tDeviceList& devices);

class tBindingsModel {
  public:
    static constexpr int kNone = -1;  // no item chosen in a key or switch list
    static constexpr int kKeyCount = 16;

    struct Row {
        tAnforderFkt Type = affNone;
        int Key = kNone;     // item of the key list, 0..15 (request key index − 1)
        int Switch = kNone;  // item of the switch list
    };

    explicit tBindingsModel(std::vector<tSwitchEntry> switches = {});

    const std::vector<tSwitchEntry>& Switches() const { return switches_; }
    void SetCaps(const tBindingsCaps& caps) { caps_ = caps; }
    const tBindingsCaps& Caps() const { return caps_; }

    // Rows from the device's bindings. A key index outside 1..16 and a
    // switch the set does not have leave the row's list without a choice.
    void Load(const tFunctionBindings& bindings);
    // The rows into the bindings: the key index is item + 1 (0: none), the
    // switch its identity (empty: none).
    void Store(tFunctionBindings& bindings) const;

    const Row& At(tBedien row) const { return rows_[static_cast<std::size_t>(row)]; }

    // ---- What is shown ---------------------------------------------------
    // The device can perform the row's function (capability).
    bool Capable(tBedien row) const;
    // The row's panel is shown: capable, its class shows function rows, and
    // the start/stop row only while the request runs by timer.
    bool PanelVisible(tBedien row) const;
    bool KeyBoxVisible(tBedien row) const;
    bool SwitchBoxVisible(tBedien row) const;
    // "~Kein Schalter vorhanden" instead of an empty switch list.
    bool NoSwitchLabelVisible(tBedien row) const;
    // The request timer with the start/stop row.
    bool TimerVisible() const;
    // The request cycle ("every time" / "at press no.").
    bool CycleVisible() const;
    // The radio transmitter's request time-out (FM2 and blue-DAT gauges).
    bool TimeoutVisible() const;
    bool MaxMinAnforderVisible() const;
    // The gauge rows (PnlMessgeraet) or the switch's cycle (PnlSchalter).
    bool GaugeRowsVisible() const { return caps_.Class == dcMessgeraet; }
    bool SwitchCycleVisible() const { return caps_.Class == dcSchalter; }

    // ---- Changes ---------------------------------------------------------
    // A new trigger for the row. A key or switch another counting row
    // already shows is taken from this row without a message. True when
    // that happened or when the value target had to fall back (below).
    void SetType(tBedien row, tAnforderFkt type);
    enum class Choice { Accepted, KeyTaken, SwitchTaken };
    // A key or switch chosen in the row's list: refused (the row keeps its
    // previous choice) when another counting row shows the same.
    Choice ChooseKey(tBedien row, int item);
    Choice ChooseSwitch(tBedien row, int item);

    // ---- Start/stop by button against keyboard output --------------------
    // The value target the dialog shows (the target tab's choice).
    tMwZielAppl Target() const { return target_; }
    // The target tab chose a target; with the request by timer a keyboard
    // target takes "~Button" from the start/stop row (the row falls back to
    // its first item when it had it).
    void SetTarget(tMwZielAppl target);
    // "~Button" is offered in the start/stop row.
    bool ButtonOffered() const;
    // The keyboard target is offered in the target list.
    bool KeyboardTargetOffered() const;

    // ---- Request timer and time-out --------------------------------------
    // The "?" beside the timer: a radio gauge asked more often than its
    // radio link keeps up with (under 10 s for ANT with ECO, else 5 s).
    static bool MinTimeHintShown(bool timerVisible, tInterfaceType_ link, bool eco, std::uint32_t ticks);
    // The seconds the hint names.
    static int MinTimeHintSeconds(tInterfaceType_ link, bool eco);
    // The hint's text with its seconds put in for the placeholder "%1" (the
    // translated text may hold other digits, which stay as they are).
    static std::string MinTimeHintText(std::string_view translated, tInterfaceType_ link, bool eco);
    // The radio transmitter waits at most 35 minutes between two requests.
    static constexpr std::uint32_t kMaxRequestTimeoutMs = 2100000;
    static std::uint32_t ClampRequestTimeout(std::uint32_t ms);

    // ---- Number fields ---------------------------------------------------
    // A request-cycle number as shown (empty when not above 0) and as
    // stored (-1 when not a number).
    static std::string CycleIdxText(int value);
    static int CycleIdxFromText(std::string_view text);
    // The switch's cycle count and number: 1 when not a number.
    static int SchalterNumberFromText(std::string_view text);

  private:
    // Counts for the duplicate rules: the row's key (or switch) list and its
    // panel are shown.
    bool keyCounts(tBedien row) const;
    bool switchCounts(tBedien row) const;
    bool keyTakenElsewhere(tBedien row, int item) const;
    bool switchTakenElsewhere(tBedien row, int item) const;
    bool requestByTimer() const;
    Row& row(tBedien r) { return rows_[static_cast<std::size_t>(r)]; }

    std::vector<tSwitchEntry> switches_;
    tBindingsCaps caps_;
    std::array<Row, kBedienCount> rows_{};
    tMwZielAppl target_ = zaNone;
};

}  // namespace quorix
