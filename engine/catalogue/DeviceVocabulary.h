#pragma once

// The small enumerations that the device engine, the device links and the
// windows share. Every enumeration is one byte wide and its ordinals are
// fixed: station files store them as numbers and window messages carry them,
// so a member must never move. The enumerations stay unscoped on purpose, so
// that code reads the member names on their own (itFTD2USB, awBit, ...).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

// Link kind of a device; also the index of the per-kind description lists.
enum tInterfaceType_ : std::uint8_t {
    itNone = 0,
    itRS232 = 1,
    itFTD2USB = 2,
    itANT_ = 3,
    itZorvUSB = 4,  // USB probes: the kind exists, but no device of it is ever created
    itFM2 = 5,
    itBlueDat = 6,
    itSteute = 7,
    itBThCom = 8,
};

enum tDeviceClass : std::uint8_t {
    dcNone = 0,        // no device: the "UNDEF" descriptions
    dcSchalter = 1,    // a switch: its answers trigger other devices
    dcMessgeraet = 2,  // a gauge: its answers are values
};

// How a value is requested.
enum tAnforderMode : std::uint8_t {
    afNone = 0,  // the gauge sends by itself
    afString = 1,
    afDTR = 2,
    afRTS = 3,
    afBytes_ = 4,
    afANT_ = 5,
    afZUsb = 6,
    afFM2 = 7,
    afBlueDat = 8,
};

// How an answer is read.
enum tAntwortMode : std::uint8_t {
    awNone = 0,
    awString = 1,
    awBit = 2,  // one input pin of an FTDI cable, answered as "ON " / "OFF"
    awBytes_ = 3,
    awANT = 4,
    awZUSB = 5,
    awFM2 = 6,
    awBlueDat = 7,
};

// What triggers one bindable function of a device.
enum tAnforderFkt : std::uint8_t {
    affNone = 0,
    affKeyb = 1,    // a request key, by its index 1..16
    affSwitch = 2,  // a switch, by the switch's identity text
    affTimerOrButton = 3,
};

// Where the values of a device go.
enum tMwZielAppl : std::uint8_t {
    zaNone = 0,
    zaExcel = 1,
    zaText = 2,
    zaKeybd = 3,
    zaBox = 4,
};

// What follows the last cell of a spreadsheet cycle.
enum tMwXlsZielSuccess : std::uint8_t {
    zsEnd = 0,
    zsNextRowCol = 1,
    zsNextCycle = 2,
};

enum tValUnit : std::uint8_t {
    vuMm = 0,
    vuInch = 1,
    vuDeg = 2,
};

// Family of gauge parameters a device has.
enum tDeviceParamsType : std::uint8_t {
    adtNone = 0,
    adtOldFirmware = 1,
    adtOthers = 2,
    adt57HKR = 3,
    adt27HKRi = 4,
    adtRivulan = 5,
    adtK7305 = 6,
    adtDN5300W = 7,
    adt3485Touch = 8,
    adt61HKR = 9,
    adt861HKR = 10,
    adt730HKR = 11,
};

// Which identity numbers a gauge holds.
enum tCanId : std::uint8_t {
    ciNone = 0,
    ciOnlySerNr = 1,
    ciBoth = 2,  // part and serial number
};

// Protocol of an emulated interface box.
enum TBoxType : std::uint8_t {
    btZBox2 = 0,
};

static_assert(sizeof(tInterfaceType_) == 1 && sizeof(tDeviceClass) == 1 && sizeof(tAnforderMode) == 1 &&
              sizeof(tAntwortMode) == 1 && sizeof(tAnforderFkt) == 1 && sizeof(tMwZielAppl) == 1 &&
              sizeof(tMwXlsZielSuccess) == 1 && sizeof(tValUnit) == 1 && sizeof(tDeviceParamsType) == 1 &&
              sizeof(tCanId) == 1 && sizeof(TBoxType) == 1);

// A byte command of a description (sent as its first n bytes).
using t10BytesArray = std::array<std::uint8_t, 10>;

// Output order of the value and the five additional items.
using tSortIdx = std::array<int, 6>;

// End characters of an answer: a byte string of at most kMaxEndeChars bytes.
using tEndeChars = std::string;
inline constexpr std::size_t kMaxEndeChars = 5;

// A capability question of a device, handed around by the device dialog.
using TCheckFunction = std::function<bool()>;

// Masks for the pin bit of a bit answer: entry i is 1 shifted left by i.
inline constexpr std::array<std::uint8_t, 8> BitMasks{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// Highest ordinal of each enumeration, for checking numbers read back from
// files and messages before they become members.
template <typename E>
struct EnumOrdinals;

template <>
struct EnumOrdinals<tInterfaceType_> {
    static constexpr int kLast = itBThCom;
};
template <>
struct EnumOrdinals<tDeviceClass> {
    static constexpr int kLast = dcMessgeraet;
};
template <>
struct EnumOrdinals<tAnforderMode> {
    static constexpr int kLast = afBlueDat;
};
template <>
struct EnumOrdinals<tAntwortMode> {
    static constexpr int kLast = awBlueDat;
};
template <>
struct EnumOrdinals<tAnforderFkt> {
    static constexpr int kLast = affTimerOrButton;
};
template <>
struct EnumOrdinals<tMwZielAppl> {
    static constexpr int kLast = zaBox;
};
template <>
struct EnumOrdinals<tMwXlsZielSuccess> {
    static constexpr int kLast = zsNextCycle;
};
template <>
struct EnumOrdinals<tValUnit> {
    static constexpr int kLast = vuDeg;
};
template <>
struct EnumOrdinals<tDeviceParamsType> {
    static constexpr int kLast = adt730HKR;
};
template <>
struct EnumOrdinals<tCanId> {
    static constexpr int kLast = ciBoth;
};
template <>
struct EnumOrdinals<TBoxType> {
    static constexpr int kLast = btZBox2;
};

// True when `ordinal` names a member of E. Enumerations with holes in their
// numbering specialise this.
template <typename E>
constexpr bool IsMemberOrdinal(long long ordinal) {
    return ordinal >= 0 && ordinal <= EnumOrdinals<E>::kLast;
}

// A number read from a file or a message as a member of E; nothing when the
// number names no member, so a damaged file cannot smuggle in a value that
// later indexes past a table.
template <typename E>
constexpr std::optional<E> FromOrdinal(long long ordinal) {
    if (!IsMemberOrdinal<E>(ordinal)) return std::nullopt;
    return static_cast<E>(ordinal);
}

}  // namespace quorix
