#pragma once

// What one row of the device list shows, computed from the device alone so
// that the rules are checked without a window. The window copies a RowView
// into its controls; nothing here touches Qt.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/catalogue/BoxCount.h"
#include "engine/device/Device.h"
#include "engine/device/LedState.h"

namespace quorix {

enum class LampColour { Green, Red };

// The error lamp and the state text beside it.
struct ErrorDisplay {
    std::string text;
    LampColour colour = LampColour::Green;
    bool on = false;
    bool flashing = false;
    friend bool operator==(const ErrorDisplay&, const ErrorDisplay&) = default;
};

// The interface picture of a row: a cable kind or the radio symbol.
enum class IntfPicture { None, Usb, Rs232, Bluetooth, RfUp, RfOff, RfBlink, RfOn, RfUpInactiv };

// Radio symbol states kept in the interface image's tag.
inline constexpr int kRfTagUp = 0;
inline constexpr int kRfTagOff = 1;
inline constexpr int kRfTagBlink = 2;
inline constexpr int kRfTagOn = 3;
inline constexpr int kRfTagInactive = 5;

enum class IdColour { Black, Red, Grey };

struct IdDisplay {
    std::string teileNr;
    IdColour teileNrColour = IdColour::Grey;
    std::string serNr;
    IdColour serNrColour = IdColour::Grey;
    friend bool operator==(const IdDisplay&, const IdDisplay&) = default;
};

// A virtual interface box as the row of a gauge writing to it names it.
struct RowBox {
    bool active = false;
    bool created = false;  // its virtual port exists
    int com = 0;           // the COM number of its port
    std::string typeName;  // "Vex60 Zorv-Box", "LN-KO-VAL-Box"
};

// The texts and facts a row needs beyond the device: the data module's
// translated texts, the form's hidden captions, and the lookups of keys,
// switch names and times.
struct RowContext {
    std::string StrSchalter;
    std::string StrBetaetigung;
    std::string StrErrSteute;
    std::string StrErrNotAssigned;
    std::array<std::string, 4> StrAnforder;
    std::array<std::string, 5> StrMwZielAppl;
    int Messplatz = 1;
    bool XlsGlobSlct = false;
    bool XlsGlobVorlageSlct = false;
    std::string XlsGlobVorlage;
    std::string XlsGlobFile;
    bool ColInNum = false;  // spreadsheet columns shown as numbers
    // Whether this run has reached the workbook of a book id (none: every
    // one counts as reached), and what a template gauge names in place of a
    // cell when it has not: the walk kept from an earlier run may stand on
    // a cell filled since, or in a workbook closed since.
    std::function<bool(const std::string& bookId)> XlsBookReached;
    std::string StrNextFreeCell = "nächste freie Zelle";
    // Is the steute receiver there (a switch without it is inactive)?
    bool SteuteReceiverPresent = true;
    // The form's hidden captions ("~Anforderung:", "~Timer", ...), translated.
    std::string LblTxtAnforderung = "Anforderung:";
    std::string LblTxtTimer = "Timer";
    std::string LblTxtGlobal = "Global";
    std::string LblTxtButton = "Button";
    std::string LblTxtNullen = "Nullen:";
    std::string LblTxtNullenAna = "Nullen Analoganzeige:";
    std::string LblTxtPreset = "Preset:";
    std::string LblTxtAbsolut = "Absolut:";
    std::string LblTxtMaxMin = "Max/Min";
    std::string LblTxtSkip = "Überspringen:";
    std::string LblTxtOR = "OR";
    std::string LblTxtPRE = "PRE";
    std::function<std::string(int key)> TasteText;
    std::function<std::string(const std::string& serNr)> GetNameToSerNr;
    std::function<std::string(std::uint32_t ms)> TicksToTimeString;
    std::uint64_t NowMs = 0;
    std::array<RowBox, kBoxCount> Boxes{};
};

// The request, function and timer texts of a gauge.
struct AnforderView {
    std::string anforder;  // LblAnforder
    bool anforderVisible = false;
    std::string betaetigung;  // LblBetaetigung
    bool betaetigungVisible = false;
    std::string nullenEtc;  // LblNullenEtc
    bool nullenEtcVisible = false;
    bool timerVisible = false;  // ImgTimer, LblTimer, LblTime
    bool timerOn = false;
    std::string timer;          // LblTimer
    std::string time;           // LblTime
    std::string presetCaption;  // the preset button's caption when the button requests a preset
};

struct RowView {
    bool valid = false;  // false: the row's device is gone ("USB ?")
    std::string device;  // LblDevice
    std::string name;    // LblName
    std::string typ;     // LblTyp
    std::string intf;    // LblIntf
    IntfPicture intfPicture = IntfPicture::None;
    int intfTag = 0;
    bool intfEnabled = true;
    // Set for a steute switch: active shows "OK" in green, inactive the
    // receiver-missing text in red.
    bool hasError = false;
    ErrorDisplay error;
    // The device picture: the switch picture or the type's picture.
    bool switchPicture = false;
    std::string pictureType;
    AnforderView anforder;
    bool destVisible = false;
    std::string dest;
};

bool IsRadioKind(tInterfaceType_ kind);
// The picture of a cable kind (USB, RS-232, Bluetooth); None for the others.
IntfPicture CablePicture(tInterfaceType_ kind);
// The type a device is of in the device list and in its settings dialog: a
// gauge whose description has a single picture is of that picture's type
// (`onePictureType`, empty when the description has none or several);
// every other device of its own stored type.
std::string ShownDeviceType(const tDevice& d, const std::string& onePictureType);
// The device's link object exists (for a steute switch: and its receiver).
bool RowDeviceActive(const tDevice& d, const RowContext& ctx);
// The radio gauge answers; other kinds: their link is open.
bool RowDeviceConnected(const tDevice& d);

// The whole row (RefreshViewDevice); `onePictureType` is the type name of the
// description's only picture, empty when it has none or several. `shownTag`
// is the radio symbol the row shows now (a new row: none); an active radio
// gauge keeps it, and one that answers shows the connected symbol.
RowView ViewOfDevice(const tDevice& d, const RowContext& ctx, const std::string& onePictureType = {},
                     int shownTag = -1);
// The row of a device number outside the device list.
RowView MissingDeviceView();
AnforderView AnforderOf(const tDevice& d, const RowContext& ctx);
// The target text: where the next value goes.
std::string DestOf(const tDevice& d, const RowContext& ctx);

// An error message's effect on what the row shows (RefreshErrorMsg).
ErrorDisplay ApplyErrorMsg(const ErrorDisplay& shown, int errorNr, const std::string& errorTxt);
// A state message's effect (RefreshStateMsg).
ErrorDisplay ApplyStateMsg(const std::string& stateTxt);

// The radio symbol after a link event (RefreshFunkSym); `tag` is the symbol
// shown now, `edited` the settings dialog has the device open.
struct FunkSym {
    int tag = 0;
    IntfPicture picture = IntfPicture::None;
    bool changed = false;   // the picture is copied only when the tag changes
    bool timerOff = false;  // a running row timer is shown off
};
FunkSym FunkSymOf(const tDevice& d, int tag, tLedState state, bool linkOpen, bool connected, bool active,
                  bool edited);

// Part and serial number in service mode (RefreshId).
IdDisplay IdOf(std::uint32_t teileNr, std::uint32_t serNr, bool readed);

// Display order of rows whose devices have these ViewPos values: the
// smallest first, the first-listed first on a tie.
std::vector<int> OrderByViewPos(const std::vector<int>& viewPos);

}  // namespace quorix
