/*
 * Classifies the transceiver's incoming lines and keeps, for each action, the rule that ends its
 * wait and the wait in milliseconds. The worker looks up an action's row with FM2ActionRowOf and
 * builds its command with FM2CommandText, which calls CalcFM2RequestTime for the request time. It
 * then feeds the answer lines it collects to FM2AnswerComplete with the row's rule.
 */
#include "links/fm2/FM2LineProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/ByteCodes.h"

namespace quorix {

FM2Line ParseFM2Line(std::string_view line) {
    FM2Line result;
    // Checked before the value shape, because a configuration line also has a blank after 8
    // characters. Only one blank in front of the word is removed, and an empty Id leaves the kind
    // Other.
    if (const auto pos = line.find(kFM2ConfigWord); pos != std::string_view::npos) {
        std::string_view id = line.substr(0, pos);
        if (!id.empty() && id.back() == ' ') id.remove_suffix(1);
        if (!id.empty()) {
            result.kind = FM2LineKind::Config;
            result.id = std::string(id);
        }
        return result;
    }
    // Needs the 8 Id characters, the blank and at least two value characters; "AB12CD34 17" gives
    // Id "AB12CD34" and value "17".
    if (line.size() >= kFM2IdLength + 3 && line[kFM2IdLength] == ' ') {
        result.kind = FM2LineKind::Value;
        result.id = std::string(line.substr(0, kFM2IdLength));
        result.value = std::string(line.substr(kFM2IdLength + 1));
    }
    return result;
}

namespace {

using enum tFM2Action;
using enum FM2AnswerRule;

// Row i must describe action i so that FM2ActionRowOf can index by the enumeration value; a new
// action needs its row at the same place.
constexpr std::array<FM2ActionRow, 17> kRows{{
    {eaNone, Immediately, 0},
    {eaWait, Immediately, 0},
    {eaStartConfig, EqualsOk, 2000},
    {eaReadSetup, MoreThan3Lines, 2000},
    {eaEndConfig, EqualsEk3, 1000},
    {eaWaitPairing, ConfigLine, 30000},
    {eaDoSenderConfig, ConfigLine, 30000},
    {eaAnforderung, NotAwaited, 0},
    {eaShutDown, NotAwaited, 0},
    {eaStartSenderConfig, EqualsOk, 2000},
    {eaSetRequest, AnyLine, 2000},
    {eaResetRequest, AnyLine, 2000},
    {eaSetRequestTime, AnyLine, 2000},
    {eaOpenChannel, Immediately, 0},
    {eaCloseChannel, Immediately, 0},
    {eaSendBroadcastData, Immediately, 0},
    {eaSendAcknowledgedData, Immediately, 0},
}};

constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].action) != i) return false;
    return true;
}
static_assert(rowsInOrder(), "one row per action, in the order of the enumeration");

}  // namespace

const FM2ActionRow& FM2ActionRowOf(tFM2Action action) {
    // at() throws std::out_of_range for a value past the last row instead of reading beyond the
    // table.
    return kRows.at(static_cast<std::size_t>(action));
}

std::string FM2CommandText(tFM2Action action, std::string_view senderId, std::int32_t requestTimeout) {
    switch (action) {
        case eaStartConfig:
            return "KE";
        case eaReadSetup:
            return "GET";
        case eaEndConfig:
            return "EKO";
        case eaStartSenderConfig:
            return "OK";
        case eaSetRequest:
            return "SDR,1";
        case eaResetRequest:
            return "SDR,0";
        case eaSetRequestTime: {
            std::uint8_t t1 = 0;
            std::uint8_t t2 = 0;
            CalcFM2RequestTime(requestTimeout, t1, t2);
            return "STR," + ByteToHexChars(t1) + "," + ByteToHexChars(t2) + ",0";
        }
        case eaAnforderung:
            return "R " + std::string(senderId) + " 03";
        case eaShutDown:
            return "R " + std::string(senderId) + " 05";
        default:
            return {};
    }
}

bool FM2AnswerComplete(FM2AnswerRule rule, std::string_view answer) {
    // Lines are counted over everything collected, so MoreThan3Lines ends on the fourth CR. The
    // two Equals rules compare the whole collection, so they match only a single-line answer.
    const auto lines = std::count(answer.begin(), answer.end(), kFM2LineEnd);
    switch (rule) {
        case EqualsOk:
            return answer == "OK\r";
        case EqualsEk3:
            return answer == "EK3\r";
        case AnyLine:
            return lines > 0;
        case MoreThan3Lines:
            return lines > 3;
        case Immediately:
        case NotAwaited:
            return true;
        case ConfigLine:
            return false;  // decided by the configuration line itself
    }
    return false;
}

void CalcFM2RequestTime(std::int32_t time, std::uint8_t& T1, std::uint8_t& T2) {
    // c is t seconds in whole 32.6 ms periods, truncated: t = 60 gives 600000 / 326 = 1840, and t
    // = 1 gives 30.
    const std::int64_t t = std::max<std::int32_t>(time, 1);
    const std::int64_t c = t * 10000 / 326;
    // The smallest r >= 1 with r * r >= c; the square root only gives a start.
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(c)));
    r = std::max<std::int64_t>(r, 1);
    while (r * r < c) ++r;
    while (r > 1 && (r - 1) * (r - 1) >= c) --r;
    const std::int64_t q = std::max<std::int64_t>(r - 1, 1);

    std::int64_t f1 = 0;
    std::int64_t f2 = 0;
    // The bracketing factor whose square lies closer to c is taken, and the second factor is the
    // nearer of the two multiples around c. For c = 1840, 76 is not below 9, so f1 = 43 and m =
    // 42; 34 is not below 9, so f2 = 43, giving 1849 periods, about 60.3 s.
    if (c - q * q < r * r - c) {
        f1 = q;
        const std::int64_t m = (c + q - 1) / q;
        f2 = c - q * (m - 1) < q * m - c ? m - 1 : m;
    } else {
        f1 = r;
        const std::int64_t m = c / r;
        f2 = c - r * m < r * (m + 1) - c ? m : m + 1;
    }
    // Each factor is clamped on its own, so the product is at most 255 * 255 periods.
    T1 = static_cast<std::uint8_t>(std::min<std::int64_t>(f1, 255));
    T2 = static_cast<std::uint8_t>(std::min<std::int64_t>(f2, 255));
}

}  // namespace quorix
