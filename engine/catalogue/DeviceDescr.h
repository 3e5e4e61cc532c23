#pragma once

// A device description: how the engine talks to one kind of gauge, cable or
// switch. Descriptions are built once from the built-in catalogue and stay
// constant; devices refer to them.
//
// The gauge reports some of these fields at run time (unit, decimals,
// decimal separator, resolution). Writing them into the shared description
// would change every other device of the same kind, so a device takes its own
// copy of those fields (tValueFormat) when it is bound to its description and
// updates only that copy.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalogue/CommLineTypes.h"
#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// One rule that cuts the value out of an answer.
struct tScanRule {
    std::uint8_t ScanMode = 0;
    int ScanPos = 0;
    int ScanLen = 0;
    int ScanFieldNo = 0;

    friend bool operator==(const tScanRule&, const tScanRule&) = default;
};

// Scan modes of tScanRule::ScanMode. Any other value cuts nothing.
inline constexpr std::uint8_t kScanNone = 0;
inline constexpr std::uint8_t kScanPosLen = 1;
inline constexpr std::uint8_t kScanFieldLeft = 2;
inline constexpr std::uint8_t kScanNoneToo = 3;
inline constexpr std::uint8_t kScanWhole = 4;
inline constexpr std::uint8_t kScanFieldRight = 5;

inline constexpr std::size_t kMaxSepChars = 10;
// Capacity of the command texts and of the plausibility text.
inline constexpr std::size_t kMaxCommandText = 64;
inline constexpr std::size_t kMaxPlausText = 10;

// The fields a gauge may report about its values while it runs. A device
// holds its own copy; the description keeps the catalogue's starting values.
struct tValueFormat {
    bool ValResHigh = false;
    tValUnit ValUnit = vuMm;
    int Decimals = 0;
    char DecSep = '\0';

    friend bool operator==(const tValueFormat&, const tValueFormat&) = default;
};

// Names and display texts are UTF-8 text. Every text that travels to or from
// a device (commands, answers, end characters, separators) is a byte string:
// one char per byte of the line, never re-encoded.
struct rDeviceDescr {
    std::string FileName;      // nothing reads it
    std::string KabelKennung;  // cable identifier, the key by which devices find the description
    std::string Bezeichnung;   // display name
    tDeviceClass DeviceClass = dcNone;
    int DeviceId = 0;  // kind of cable or gauge; not unique across lists
    TBaudrate Baudrate = bd_110;
    TByteSize ByteSize = bs_4;
    TStopBits StopBits = sb_1;
    TParity Parity = pEven;
    int EnterTimeout = 1;   // ms
    int OutputTimeout = 0;  // ms
    bool NullDel = false;
    bool ParityCheck = false;
    bool AnforderCTS = false;  // a rising CTS line triggers a request
    bool AnforderDSR = false;  // a rising DSR line triggers a request
    bool UseDTR = false;
    bool UseRTS = false;
    bool SetDTR = false;  // DTR on when the link opens
    bool SetRTS = false;  // RTS on when the link opens
    bool XOnXOffIn = false;
    bool XOnXOffOut = false;
    int BufferInSize = 0;
    int BufferOutSize = 0;
    std::string InitString;       // carried, not used
    std::string InitAntwortTeil;  // carried, not used
    int InitWaitTicks = 1000;     // carried, not used
    bool DoReset = false;         // reset the gauge before a repeated request
    std::string ResetString;
    std::string ResetAntwortTeil;         // text the reset answer contains
    std::uint32_t ResetWaitTicks = 1000;  // ms
    std::string NullenString;
    t10BytesArray _NullenBytes{};
    int NullenByteCnt = 0;
    std::string PresetString;
    t10BytesArray _PresetBytes{};
    int PresetByteCnt = 0;
    std::string AbsolutString;
    t10BytesArray _AbsolutBytes{};
    int AbsolutByteCnt = 0;
    std::string GetIdString;
    t10BytesArray GetIdBytes{};
    int GetIdByteCnt = 0;
    std::string GetSerNrString;  // not read
    tAnforderMode AnforderMode = afNone;
    int AnforderDelay = 0;                        // length of a DTR or RTS request pulse, ms
    std::uint32_t AntwortWaitTicksDefault = 500;  // time allowed for an answer, ms
    bool AnforderBitEin = false;                  // the pulse switches the line on, then off
    std::string AnforderString;
    t10BytesArray AnforderBytes{};
    int AnforderByteCnt = 0;
    tAntwortMode AntwortMode = awNone;
    int AntwortBit = 0;          // pin bit 0..7 of a bit answer
    bool AntwortBitEin = false;  // true: a set bit answers "ON "
    int AntwortPlausPos = 0;     // 1-based position of AntwortPlausStr
    std::string AntwortPlausStr;
    int AntwortPlausLen = 0;         // exact answer length when there is no position test
    tEndeChars AntwortPartEndChars;  // end of one part with more to follow
    tEndeChars AntwortEndChars;      // end of an answer
    int AntwortSepCnt = 0;
    std::array<char, kMaxSepChars> AntwortSepChars{};
    std::array<tScanRule, 3> AntwortScan{};  // rules 1..3 at indexes 0..2
    bool ValResHigh = false;
    tValUnit ValUnit = vuMm;
    int Decimals = 0;
    char DecSep = '\0';

    // The separators in use. The count is clamped to the array so that a bad
    // count can never read past it.
    std::string_view SepChars() const;
    // The first n bytes of a byte command, n clamped to 0..10.
    static std::span<const std::uint8_t> UsedBytes(const t10BytesArray& bytes, int count);
    std::span<const std::uint8_t> UsedAnforderBytes() const {
        return UsedBytes(AnforderBytes, AnforderByteCnt);
    }
    std::span<const std::uint8_t> UsedNullenBytes() const { return UsedBytes(_NullenBytes, NullenByteCnt); }
    std::span<const std::uint8_t> UsedPresetBytes() const { return UsedBytes(_PresetBytes, PresetByteCnt); }
    std::span<const std::uint8_t> UsedAbsolutBytes() const {
        return UsedBytes(_AbsolutBytes, AbsolutByteCnt);
    }
    std::span<const std::uint8_t> UsedGetIdBytes() const { return UsedBytes(GetIdBytes, GetIdByteCnt); }

    // The starting values of the fields a gauge reports at run time, for a
    // device to copy.
    tValueFormat ValueFormat() const { return {ValResHigh, ValUnit, Decimals, DecSep}; }

    friend bool operator==(const rDeviceDescr&, const rDeviceDescr&) = default;
};

// A description as the lists hold it. A plain value: copying it gives an
// independent description.
class tDeviceDescr {
  public:
    tDeviceDescr() = default;
    explicit tDeviceDescr(rDeviceDescr data) : Data(std::move(data)) {}

    // Picture indexes of device types; the device windows use them when there
    // are exactly two. The catalogue leaves it empty.
    std::vector<int> LstDeviceTypePics;
    rDeviceDescr Data;

    friend bool operator==(const tDeviceDescr&, const tDeviceDescr&) = default;
};

}  // namespace quorix
