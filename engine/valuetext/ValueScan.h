#pragma once

// Cutting the value out of a gauge's answer by the three scan rules of its
// description and turning it into the value text the targets receive.
//
// The answer is the single-byte text the gauge sent (separators and rules
// work on its bytes); the value text is UTF-8, because an angle gets a
// degree sign and texts that are no number pass through for display.

#include <string>
#include <string_view>

#include "engine/catalogue/DeviceDescr.h"
#include "foundation/CodePage.h"

namespace quorix {

// Queued by the engine when a gauge did not answer; passes every step as it is.
inline constexpr std::string_view kAntwortNoData = "no data";

// The amplifier whose field scan knows angles ("12:34:56 dms").
inline constexpr std::string_view kDeviceTypeK7305 = "Vastigon K7305";

// What one scan rule cut out of an answer (single-byte text).
struct tScanField {
    std::string Text;      // empty: the rule found nothing
    bool IsAngle = false;  // degrees, minutes and seconds, ending with "dms"
};

// Applies one rule. `seps` are the separators in use; `isK7305` selects the
// amplifier's angle handling of the field scan. Modes other than 1, 2, 4
// and 5 cut nothing.
tScanField ApplyScanRule(const tScanRule& rule, std::string_view seps, std::string_view answer, bool isK7305);

struct tScannedValue {
    std::string Text;      // UTF-8 value text; empty when no rule found anything
    double Value = 0.0;    // the number Text shows; 0 unless Ok
    bool Ok = false;       // Text is a number and Value holds it
    bool IsAngle = false;  // Text is an angle such as 12°34'56"; Value is 0
    bool NoData = false;   // the gauge did not answer
};

// The value text of one queued answer: rules 1, 2, 3 in turn until one
// yields a text; an angle gets its degree, minute and second signs; any
// other text is reduced to signs, digits and separator and laid out with "."
// (a gauge's "-.--" becomes "-"). An empty answer gives an empty text, so a
// previous value is never delivered again. `page` decodes the answer bytes.
tScannedValue ScanValueText(const rDeviceDescr& descr, std::string_view deviceType, std::string_view answer,
                            const CodePage& page = ansiCodePage());

}  // namespace quorix
