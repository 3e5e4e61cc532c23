/*
 * Builds the 10-byte read requests and write messages of radio gauges and takes their answers
 * apart, one step at a time as device.AktParamsStep names it. Values pass through AntEncodeValue
 * and AntDecodeValue. Answers go to kAntTakes and writes to kAntWrites, two tables indexed by step
 * 0 to 12. Requests and writes both ask ParamsStepChanged, so a step goes out only when the gauge
 * has it and, outside a full read, only when its item differs from `old`. An answer's set comes
 * from its byte 2; a write's set comes from device.PresetTolIdx.
 */
#include "engine/params/AntDeviceParams.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/ByteCodes.h"

namespace quorix {

namespace {

constexpr std::uint32_t kAntValueLimit = 100'000'000;  // eight BCD digits
constexpr int kAntMaxDecimals = 7;                     // three header bits

bool IsMode(std::uint8_t c) {
    return c == 'I' || c == 'N' || c == 'O';
}

char Ch(std::uint8_t b) {
    return static_cast<char>(b);
}

// The set number sits in the top three bits: set 0 gives 32, set 1 gives 64, set 2 gives 96. The &
// 0xFF makes set 7 wrap to 0.
std::uint8_t SetByte(int set) {
    return static_cast<std::uint8_t>(((set + 1) * 32) & 0xFF);
}

// `Faktor` as a 4-byte single; "." or "," accepted.
std::optional<float> FactorOf(std::string_view text) {
    // The text is trimmed and copied so that "," can become "." before from_chars, which takes
    // only "." as the point. An empty or partly parsed text, such as "1.5x", gives none.
    std::string t(TrimMwStr(text));
    for (char& c : t)
        if (c == ',') c = '.';
    float v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return v;
}

}  // namespace

tAntParamsAnswer AntParamsAnswerBytes(const tAntPayload& payload) {
    tAntParamsAnswer bytes{};
    // Byte 0 stays zero where the channel would be, so payload byte Pn lands at index n + 1.
    std::copy(payload.begin(), payload.end(), bytes.begin() + 1);
    return bytes;
}

std::optional<std::array<std::uint8_t, 5>> AntEncodeValue(std::string_view text, bool inch) {
    std::array<std::uint8_t, 5> out{};
    text = TrimMwStr(text);
    // An empty text encodes as five zero bytes rather than none, so clearing a value still
    // produces a message.
    if (text.empty()) return out;
    bool negative = false;
    // A leading "+" is dropped just like "-", but only "-" sets the sign.
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // "." is looked for first, then ",". A second separator stays in `frac` and is refused below
    // as a non-digit.
    std::size_t sep = text.find('.');
    if (sep == std::string_view::npos) sep = text.find(',');
    const std::string_view whole = text.substr(0, sep);
    const std::string_view frac = sep == std::string_view::npos ? std::string_view{} : text.substr(sep + 1);
    // A bare sign or separator, such as "-" or ".", has no digits and is refused.
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (static_cast<int>(frac.size()) > kAntMaxDecimals) return std::nullopt;
    std::uint64_t n = 0;
    // Whole and fraction digits run into one integer, and the decimals go to the header: "-12.345"
    // gives n = 12345 and d = 3.
    for (std::string_view part : {whole, frac}) {
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
            // The limit is checked after every digit on both parts together: "1234567.8" gives
            // 12345678 and fits, while "12345678.9" reaches 123456789 and is refused.
            if (n >= kAntValueLimit) return std::nullopt;
        }
    }
    const auto d = static_cast<std::uint8_t>(frac.size());
    std::uint8_t header = static_cast<std::uint8_t>(d * 16 + (inch ? 8 : 4));
    // Zero gets no sign bit, so "-0.00" encodes exactly like "0.00".
    if (negative && n != 0) header = static_cast<std::uint8_t>(header + 128);
    const auto v = static_cast<std::uint32_t>(n);
    out[0] = header;
    // Each byte holds two decimal digits, lowest pair first: for 12345, bytes 1 to 4 hold the
    // pairs 45, 23, 01 and 00. "-12.345" in mm gets the header 3 × 16 + 4 + 128 = 180.
    out[1] = ByteToBcd(static_cast<std::uint8_t>(v % 100));
    out[2] = ByteToBcd(static_cast<std::uint8_t>((v % 10000) / 100));
    out[3] = ByteToBcd(static_cast<std::uint8_t>((v % 1000000) / 10000));
    out[4] = ByteToBcd(static_cast<std::uint8_t>(v / 1000000));
    return out;
}

std::string AntDecodeValue(std::span<const std::uint8_t, 5> bytes) {
    std::uint64_t n = 0;
    // Bytes are read from 4 down to 1 so the most significant pair comes first. Any nibble above 9
    // turns the whole value into "".
    for (int i = 4; i >= 1; --i) {
        const std::uint8_t b = bytes[static_cast<std::size_t>(i)];
        if ((b >> 4) > 9 || (b & 15) > 9) return {};
        n = n * 100 + BcdToByte(b);
    }
    // Only the three decimal bits are used here; the header's unit bits are ignored.
    const int d = (bytes[0] >> 4) & 7;
    std::string digits = std::to_string(n);
    if (d > 0) {
        // Zeros are padded in front so that at least one digit precedes the point: n = 5 with d =
        // 3 becomes "0005" and then "0.005".
        if (static_cast<int>(digits.size()) <= d)
            digits.insert(0, static_cast<std::size_t>(d) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<std::size_t>(d), ".");
    }
    // The sign comes from bit 7 alone, whatever the digits are.
    return ((bytes[0] & 0x80) != 0 ? "-" : "") + digits;
}

std::optional<tAntParamsMessage> AntReadRequest(const tDevice& device, tDeviceParamsType t,
                                                tDeviceAction action, const rDeviceParams& params,
                                                const rDeviceParams& old) {
    tAntParamsMessage m{};
    const int step = device.AktParamsStep;
    if (IsExtendedParamsFamily(t)) {
        if (!ParamsStepChanged(device, action, t, params, old)) return std::nullopt;
        // The table is indexed by step 0 to 12. Step 4 has no letter and sends nothing; the step-3
        // tolerance answer brings both limits, which TakeTolerance counts.
        static constexpr char kLetters[] = {'U', 'R', 'P', 'X', 0, 'W', 'K', 'O', 'G', 'B', 'H', 's', 'l'};
        if (step < 0 || step > 12 || kLetters[step] == 0) return std::nullopt;
        // Only the per-set items (preset, tolerance, warning) carry the set number in byte 1; the
        // others leave it 0.
        m[1] = (step == 2 || step == 3 || step == 5) ? SetByte(device.PresetTolIdx) : 0;
        m[2] = static_cast<std::uint8_t>(kLetters[step]);
        // Step 0 sends its letter without "?".
        m[3] = step == 0 ? 0 : '?';
        return m;
    }
    // Other families request only steps 2, 3, 5 and 6, and adt27HKRi only steps 2 and 6. Outside a
    // full read, only a changed item is requested.
    const bool full = action == daGetDeviceParams;
    const bool changed = ParamsStepChanged(device, action, t, params, old);
    char letter = 0;
    switch (step) {
        case 2:
            letter = 'P';
            break;
        case 3:
            if (t != adt27HKRi) letter = 'X';
            break;
        case 5:
            if (t != adt27HKRi) letter = 'W';
            break;
        case 6:
            letter = 'K';
            break;
        default:
            break;
    }
    if (letter == 0 || !(full || changed)) return std::nullopt;
    // Byte 1 is left 0, because these families send no set number.
    m[2] = static_cast<std::uint8_t>(letter);
    m[3] = '?';
    return m;
}

namespace {

// A read answer as one step's reader sees it: bytes as AntParamsAnswerBytes
// numbers them, the set the answer names.
struct tAntAnswerIn {
    tDevice& device;
    tDeviceParamsType t;
    rDeviceParams& params;
    std::span<const std::uint8_t> b;
    rPresetTol& set;
};
// Takes the answer of one step; true when the step is complete.
using tAntTake = bool (*)(tAntAnswerIn&);

// The answer's value, laid out like the gauge's values when its layout is
// known.
std::string AnswerValue(const tAntAnswerIn& in) {
    // The value lies in bytes 4 to 8: the header in byte 4 and the BCD pairs in bytes 5 to 8.
    std::string text = AntDecodeValue(std::span<const std::uint8_t, 5>(in.b.subspan(4, 5)));
    // The text is reformatted to the gauge's layout only when that layout has digits. Any "," is
    // then turned back into ".", so stored values always use ".".
    if (in.device.AntFormat.Digits > 0 && !text.empty()) {
        const tFormattedValue f = FormatValueString(in.device, false, text, in.device.AntFormat);
        if (f.Ok) text = f.Text;
        std::replace(text.begin(), text.end(), ',', '.');
    }
    return text;
}

bool TakeUnit(tAntAnswerIn& in) {
    // Any answer other than "IN" in bytes 3 and 4 counts as mm.
    const bool inch = in.b[3] == 'I' && in.b[4] == 'N';
    in.device.ValueFormat.Update([&](tValueFormat& f) { f.ValUnit = inch ? vuInch : vuMm; });
    return true;
}

bool TakeResolution(tAntAnswerIn& in) {
    // An 'E' in byte 3 stores -1 instead of a value. Direction (blank), scale and light time
    // follow the same rule.
    if (in.b[3] == 'E') {
        in.params.Resolution = -1;
        return true;
    }
    // Byte 4 is an ASCII digit, so '3' gives 3. For the types Is34843485 accepts, the low three
    // bits of its high nibble also set the decimals.
    in.params.Resolution = in.b[4] - 48;
    if (Is34843485(in.device.DeviceType.Get()))
        in.device.ValueFormat.Update([&](tValueFormat& f) { f.Decimals = (in.b[4] >> 4) & 7; });
    return true;
}

bool TakePreset(tAntAnswerIn& in) {
    in.set.Preset = ParamText(AnswerValue(in));
    return true;
}

// The two limits come as two answers.
bool TakeTolerance(tAntAnswerIn& in) {
    // This relies on AktParamsSubStep being 0 at the first answer; NextParamsStep resets it only
    // when it jumps back to step 2 for the next set. The first answer fills Tol0 and the second
    // fills Tol1, and only the second completes the step.
    if (in.device.AktParamsSubStep == 0)
        in.set.Tol0 = ParamText(AnswerValue(in));
    else
        in.set.Tol1 = ParamText(AnswerValue(in));
    ++in.device.AktParamsSubStep;
    return in.device.AktParamsSubStep >= 2;
}

bool TakeWarning(tAntAnswerIn& in) {
    // An answer not marked "TW" leaves the step open, and the reader waits for the next answer.
    if (in.b[3] != 'T' || in.b[4] != 'W') return false;
    // The warning level is the high nibble of byte 5. A mode byte other than I, N or O is stored
    // as blank.
    in.set.TolW = in.b[5] >> 4;
    in.set.TolWMode = IsMode(in.b[6]) ? Ch(in.b[6]) : ' ';
    return true;
}

bool TakeLocks(tAntAnswerIn& in) {
    const auto b = in.b;
    if (IsExtendedParamsFamily(in.t)) {
        // Extended families pack five lock digits as the nibbles of bytes 4 to 6, each turned into
        // a character by adding '0': bytes 0x12 0x34 0x50 give "12345". Other families send three
        // characters as they are.
        in.params.SperrBytes = {
            Ch(static_cast<std::uint8_t>((b[4] >> 4) + 48)), Ch(static_cast<std::uint8_t>((b[4] & 15) + 48)),
            Ch(static_cast<std::uint8_t>((b[5] >> 4) + 48)), Ch(static_cast<std::uint8_t>((b[5] & 15) + 48)),
            Ch(static_cast<std::uint8_t>((b[6] >> 4) + 48))};
    } else {
        in.params.SperrBytes = {Ch(b[4]), Ch(b[5]), Ch(b[6])};
    }
    return true;
}

bool TakeOffMinutes(tAntAnswerIn& in) {
    in.params.OffMinutes = {Ch(in.b[3]), Ch(in.b[4]), Ch(in.b[5])};
    return true;
}

bool TakeFactor(tAntAnswerIn& in) {
    std::uint32_t raw = 0;
    // Bytes 5 to 8 form a little-endian single, with byte 8 ending up most significant.
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | in.b[static_cast<std::size_t>(5 + i)];
    const float f = std::bit_cast<float>(raw);
    char buf[32];
    // The factor is written with four fixed decimals, so 1.5 becomes "1.5000", and then cut to ten
    // characters.
    const auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, 4);
    in.params.Faktor = ParamText(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    return true;
}

bool TakeModes(tAntAnswerIn& in) {
    const auto b = in.b;
    // The top two bits of byte 5 hold the active set plus one: 0xB5 gives 181 / 64 - 1 = 1. Bits 4
    // and 5 are cleared before the byte is kept as the second mode byte, which gives 0x85.
    in.params.PresetTolAktiv = b[5] / 64 - 1;
    const auto b5 = static_cast<std::uint8_t>(b[5] & ~0x30u);
    in.params.ModusBytes = {Ch(b[4]), Ch(b5), Ch(b[6]), Ch(b[7])};
    return true;
}

bool TakeDirection(tAntAnswerIn& in) {
    in.params.Direction = in.b[3] == 'E' ? ' ' : Ch(in.b[4]);
    return true;
}

bool TakeScale(tAntAnswerIn& in) {
    in.params.Scale = in.b[3] == 'E' ? -1 : in.b[4] - 48;
    return true;
}

bool TakeLedTime(tAntAnswerIn& in) {
    // Only the low two bits of byte 4 count.
    in.params.LedTime = in.b[3] == 'E' ? -1 : (in.b[4] & 3);
    return true;
}

// step → its answer's reader; none: the step's answer is taken as it is.
constexpr tAntTake kAntTakes[] = {TakeUnit,      TakeResolution, TakePreset,     TakeTolerance, nullptr,
                                  TakeWarning,   TakeLocks,      TakeOffMinutes, TakeFactor,    TakeModes,
                                  TakeDirection, TakeScale,      TakeLedTime};

}  // namespace

bool AntReadAnswer(tDevice& device, tDeviceParamsType t, rDeviceParams& params,
                   std::span<const std::uint8_t> b) {
    if (b.size() < 9) return false;  // too short for any answer: the step waits
    // The set is read from bits 1 to 3 of byte 2. Values 1 to 3 pick sets 0 to 2, and any other
    // value falls back to set 0.
    const int bits = (b[2] >> 1) & 7;
    const int r = bits >= 1 && bits <= 3 ? bits - 1 : 0;
    tAntAnswerIn in{device, t, params, b, params.PresetTol[static_cast<std::size_t>(r)]};
    const int step = device.AktParamsStep;
    // A step beyond the table counts as complete without storing anything. So does step 4, whose
    // entry is empty.
    if (step < 0 || static_cast<std::size_t>(step) >= std::size(kAntTakes)) return true;
    const tAntTake take = kAntTakes[static_cast<std::size_t>(step)];
    return take == nullptr || take(in);
}

namespace {

// What one step's writer builds its message from.
struct tAntWriteIn {
    tDeviceParamsType t;
    rDeviceParams& params;
    rPresetTol& set;
    int s;  // the set's index
    bool inch;
    // ValueMessage sets this when a value cannot be packed; AntWriteMessage clears it before each
    // step.
    bool& refused;
    // The message starts all zero for each write, and each writer fills only the bytes it uses.
    tAntParamsMessage m{};
};
using tAntWrite = std::optional<tAntParamsMessage> (*)(tAntWriteIn&);

// A value message of the set; none, and `refused`, when the value does not
// fit.
std::optional<tAntParamsMessage> ValueMessage(tAntWriteIn& in, char letter, std::string_view text) {
    // Byte 1 carries the set, byte 2 the letter, and bytes 3 to 7 the header and four BCD bytes.
    // An empty text goes out as zeros; a text that is no number sets `refused` and sends nothing.
    const auto packed = AntEncodeValue(text, in.inch);
    if (!packed) {
        in.refused = true;
        return std::nullopt;
    }
    in.m[1] = SetByte(in.s);
    in.m[2] = static_cast<std::uint8_t>(letter);
    std::copy(packed->begin(), packed->end(), in.m.begin() + 3);
    return in.m;
}

std::optional<tAntParamsMessage> WriteResolution(tAntWriteIn& in) {
    // Only the first character counts, and it is sent as a number, not a character: 4 gives byte
    // 4, 12 gives 1, and -1 gives 0.
    const std::string r = std::to_string(in.params.Resolution);
    in.m[2] = 'R';
    in.m[3] = r[0] >= '0' && r[0] <= '9' ? static_cast<std::uint8_t>(r[0] - '0') : 0;
    return in.m;
}

std::optional<tAntParamsMessage> WritePreset(tAntWriteIn& in) {
    return ValueMessage(in, 'P', in.set.Preset);
}

// Steps 3 and 4 each write one limit ('Y', then 'Z'), while reading takes both limits in step 3.
std::optional<tAntParamsMessage> WriteTol0(tAntWriteIn& in) {
    return ValueMessage(in, 'Y', in.set.Tol0);
}

std::optional<tAntParamsMessage> WriteTol1(tAntWriteIn& in) {
    return ValueMessage(in, 'Z', in.set.Tol1);
}

std::optional<tAntParamsMessage> WriteWarning(tAntWriteIn& in) {
    in.m[1] = SetByte(in.s);
    in.m[2] = 'W';
    // The warning level is clamped to 0 to 15 and sent in the high nibble. A blank mode leaves
    // byte 4 zero.
    in.m[3] = static_cast<std::uint8_t>((std::clamp(in.set.TolW, 0, 15) * 16) & 0xFF);
    if (IsMode(static_cast<std::uint8_t>(in.set.TolWMode)))
        in.m[4] = static_cast<std::uint8_t>(in.set.TolWMode);
    return in.m;
}

std::optional<tAntParamsMessage> WriteLocks(tAntWriteIn& in) {
    in.m[2] = 'K';
    const std::string& k = in.params.SperrBytes;
    // Positions past the end of the lock text count as 0.
    const auto c = [&k](std::size_t i) {
        return i < k.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(k[i])) : 0u;
    };
    if (IsExtendedParamsFamily(in.t)) {
        // Only each character's low nibble survives the & 0xFF: "12345" gives bytes 0x12, 0x34 and
        // 0x50, the inverse of TakeLocks.
        in.m[4] = static_cast<std::uint8_t>((c(0) * 16 + (c(1) & 15)) & 0xFF);
        in.m[5] = static_cast<std::uint8_t>((c(2) * 16 + (c(3) & 15)) & 0xFF);
        in.m[6] = static_cast<std::uint8_t>((c(4) * 16) & 0xFF);
    } else {
        for (std::size_t i = 0; i < 3; ++i) in.m[4 + i] = static_cast<std::uint8_t>(c(i));
    }
    return in.m;
}

std::optional<tAntParamsMessage> WriteOffMinutes(tAntWriteIn& in) {
    std::string& off = in.params.OffMinutes;
    // The padding with leading zeros happens in `params` itself, so "5" becomes "005" there too.
    // Only the first three characters are sent.
    if (off.size() < 3) off.insert(0, 3 - off.size(), '0');
    in.m[2] = 'O';
    for (std::size_t i = 0; i < 3; ++i) in.m[3 + i] = static_cast<std::uint8_t>(off[i]);
    return in.m;
}

std::optional<tAntParamsMessage> WriteFactor(tAntWriteIn& in) {
    in.m[2] = 'G';
    // A factor text that is no number leaves bytes 4 to 7 zero, and the message is still returned.
    // Otherwise the float goes out lowest byte first.
    if (const auto f = FactorOf(in.params.Faktor)) {
        const auto raw = std::bit_cast<std::uint32_t>(*f);
        for (std::size_t i = 0; i < 4; ++i) in.m[4 + i] = static_cast<std::uint8_t>((raw >> (8 * i)) & 0xFF);
    }
    return in.m;
}

std::optional<tAntParamsMessage> WriteModes(tAntWriteIn& in) {
    in.m[2] = 'B';
    const std::string& mb = in.params.ModusBytes;
    // The four mode bytes are copied, then the top two bits of byte 4 are replaced by the active
    // set plus one: a second byte of 0x85 with PresetTolAktiv 1 gives 0x05 + 128 = 0x85.
    for (std::size_t i = 0; i < 4 && i < mb.size(); ++i) in.m[3 + i] = static_cast<std::uint8_t>(mb[i]);
    const auto second = mb.size() > 1 ? static_cast<unsigned>(static_cast<unsigned char>(mb[1])) : 0u;
    in.m[4] = static_cast<std::uint8_t>(
        ((second & 63u) + static_cast<unsigned>(in.params.PresetTolAktiv + 1) * 64u) & 0xFF);
    return in.m;
}

std::optional<tAntParamsMessage> WriteDirection(tAntWriteIn& in) {
    in.m[2] = 'H';
    in.m[3] = static_cast<std::uint8_t>(in.params.Direction);
    return in.m;
}

std::optional<tAntParamsMessage> WriteScale(tAntWriteIn& in) {
    in.m[2] = 's';
    // The value is sent as an ASCII digit, matching the - 48 on reading.
    in.m[3] = static_cast<std::uint8_t>(in.params.Scale + 48);
    return in.m;
}

std::optional<tAntParamsMessage> WriteLedTime(tAntWriteIn& in) {
    in.m[2] = 'l';
    in.m[3] = static_cast<std::uint8_t>(in.params.LedTime + 48);
    return in.m;
}

// step → its write message; none: the step writes nothing.
constexpr tAntWrite kAntWrites[] = {nullptr,        WriteResolution, WritePreset,     WriteTol0,   WriteTol1,
                                    WriteWarning,   WriteLocks,      WriteOffMinutes, WriteFactor, WriteModes,
                                    WriteDirection, WriteScale,      WriteLedTime};

}  // namespace

std::optional<tAntParamsMessage> AntWriteMessage(const tDevice& device, tDeviceParamsType t,
                                                 rDeviceParams& params, const rDeviceParams& old,
                                                 bool& refused) {
    // `refused` is cleared first, so a step that builds no message never reports an earlier
    // refusal.
    refused = false;
    const int step = device.AktParamsStep;
    // Step 0 is never written. A step whose item is unchanged, or that the gauge lacks, gives
    // none.
    if (step == 0 || !ParamsStepChanged(device, daSetDeviceParams, t, params, old)) return std::nullopt;
    if (step < 0 || static_cast<std::size_t>(step) >= std::size(kAntWrites)) return std::nullopt;
    const tAntWrite write = kAntWrites[static_cast<std::size_t>(step)];
    if (write == nullptr) return std::nullopt;
    // The set index is clamped to the image's 100 sets. The unit in the device's value format
    // decides the inch bit of packed values.
    const int s = std::clamp(device.PresetTolIdx, 0, kPresetTolSets - 1);
    tAntWriteIn in{t,
                   params,
                   params.PresetTol[static_cast<std::size_t>(s)],
                   s,
                   device.ValueFormat.Get().ValUnit == vuInch,
                   refused};
    return write(in);
}

}  // namespace quorix
