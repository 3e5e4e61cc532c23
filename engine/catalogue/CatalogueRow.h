#pragma once

// One row of the built-in device catalogue, as data. A device kind is added
// by adding a row here (and, where it speaks a protocol of its own, a small
// protocol class); the engine does not branch on kinds.
//
// Rows of wired links (FTDI cable, RS-232, Bluetooth serial port) start from
// the values every wired row shares, held as the default member values of
// CatalogueRow, and name only what differs. Rows of the radio, probe and
// switch lists name a handful of fields on top of a new description.

#include <array>
#include <span>
#include <string_view>

#include "engine/catalogue/DeviceDescr.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

struct LineSetting {
    TBaudrate Baudrate;
    TByteSize ByteSize;
    TParity Parity;
    TStopBits StopBits;
};

inline constexpr LineSetting k4800_7E2{bd_4800, bs_7, pEven, sb_2};
inline constexpr LineSetting k4800_8N1{bd_4800, bs_8, pNone, sb_1};
inline constexpr LineSetting k9600_7E2{bd_9600, bs_7, pEven, sb_2};
inline constexpr LineSetting k9600_8N1{bd_9600, bs_8, pNone, sb_1};
inline constexpr LineSetting k57600_8E1{bd_57600, bs_8, pEven, sb_1};

inline constexpr tScanRule FieldLeft(int fieldNo) {
    return {kScanFieldLeft, 0, 0, fieldNo};
}
inline constexpr tScanRule FieldRight(int fieldNo) {
    return {kScanFieldRight, 0, 0, fieldNo};
}
inline constexpr tScanRule Chars(int pos, int len) {
    return {kScanPosLen, pos, len, 0};
}
inline constexpr tScanRule WholeAnswer() {
    return {kScanWhole, 0, 0, 0};
}

// Texts are byte strings; a byte command is given as its bytes and its length
// is the number of bytes sent.
struct CatalogueRow {
    std::string_view FileName{};
    std::string_view KabelKennung{};
    std::string_view Bezeichnung{};
    int DeviceId = 0;
    tDeviceClass DeviceClass = dcMessgeraet;
    LineSetting Line{};
    bool SetDTR = false;
    bool SetRTS = false;
    int EnterTimeout = 1;
    int OutputTimeout = 100;
    bool AnforderCTS = false;
    bool XOnXOffIn = false;
    bool XOnXOffOut = false;
    int BufferInSize = 100;
    int BufferOutSize = 100;
    bool DoReset = false;
    std::string_view ResetString{};
    std::string_view ResetAntwortTeil{};
    std::uint32_t ResetWaitTicks = 1000;
    std::string_view NullenString{};
    std::string_view PresetString{};
    std::string_view AbsolutString{};
    std::string_view GetIdString{};
    std::string_view GetSerNrString{};
    tAnforderMode AnforderMode = afNone;
    int AnforderDelay = 0;
    std::uint32_t AntwortWaitTicksDefault = 500;
    std::string_view AnforderString{};
    std::string_view AnforderBytes{};
    tAntwortMode AntwortMode = awString;
    int AntwortBit = 0;
    bool AntwortBitEin = false;
    int AntwortPlausPos = 0;
    std::string_view AntwortPlausStr{};
    int AntwortPlausLen = 0;
    std::string_view AntwortEndChars{};
    std::string_view AntwortPartEndChars{};
    std::string_view AntwortSepChars = " ";
    std::array<tScanRule, 3> AntwortScan{FieldLeft(1), tScanRule{}, tScanRule{}};
};

struct RadioRow {
    tInterfaceType_ Kind;
    std::string_view FileName;
    std::string_view KabelKennung;
    std::string_view Bezeichnung;
    tDeviceClass DeviceClass;
    int DeviceId;
    tAnforderMode AnforderMode;
    tAntwortMode AntwortMode;
    std::uint8_t ScanMode;  // of rule 1
};

// Entry 0 of every list.
rDeviceDescr MakeUndefDescr();
rDeviceDescr MakeDescr(const CatalogueRow& row);
rDeviceDescr MakeDescr(const RadioRow& row);

// The rows of each list after its "UNDEF" entry, in list order.
std::span<const CatalogueRow> FtdiCatalogueRows();
std::span<const CatalogueRow> Rs232CatalogueRows();
std::span<const CatalogueRow> BluetoothCatalogueRows();
std::span<const RadioRow> RadioCatalogueRows();

}  // namespace quorix
