// Descriptions of the gauges on RS-232 ports. The operator picks the kind for
// a port; the station file stores its KabelKennung.

#include "engine/catalogue/CatalogueRow.h"

namespace quorix {

namespace {

// Each row becomes one description of the RS-232 list, placed after the UNDEF entry, so a row's
// position here is its list index: the first row is index 1. Moving a row changes what a stored
// index resolves to, and FindIndex stops at the first matching KabelKennung, so a repeated
// identifier would hide later rows. The texts are literal line bytes. Opto requests with a 120 ms
// DTR pulse. 3481/3483 sends "V_" with no CR and takes field 2 from the left, using the separator
// characters ", ". 615M has no plausibility position, so its answer must be exactly 15 bytes long.
constexpr CatalogueRow kRs232Rows[] = {
    {
        .FileName = "RS232-Opto.QZD1",
        .KabelKennung = "Opto",
        .Bezeichnung = "Opto",
        .DeviceId = 1,
        .Line = k4800_7E2,
        .SetDTR = true,
        .SetRTS = true,
        .AnforderMode = afDTR,
        .AnforderDelay = 120,
        .AntwortEndChars = "\r",
        .AntwortPartEndChars = ";",
    },
    {
        .FileName = "RS232-Opto-Duplex.QZD1",
        .KabelKennung = "Opto Duplex",
        .Bezeichnung = "Opto Duplex",
        .DeviceId = 2,
        .Line = k4800_7E2,
        .SetDTR = true,
        .NullenString = "RST\r",
        .GetIdString = "ID?\r",
        .GetSerNrString = "SN?\r",
        .AnforderMode = afString,
        .AnforderString = "?\r",
        .AntwortEndChars = "\r",
    },
    {
        .FileName = "RS232-3481-3483.QZD1",
        .KabelKennung = "3481/3483",
        .Bezeichnung = "3481/3483",
        .DeviceId = 3,
        .Line = k4800_8N1,
        .SetDTR = true,
        .AnforderMode = afString,
        .AnforderString = "V_",  // sent without CR
        .AntwortEndChars = "\r\n",
        .AntwortSepChars = ", ",
        .AntwortScan = {FieldLeft(2)},
    },
    {
        // Unlike the cable row of this amplifier, the port row keeps the
        // default answer time.
        .FileName = "Vastigon.QZD1",
        .KabelKennung = "K73xxvasti",
        .Bezeichnung = "Vastigon",
        .DeviceId = 6,
        .Line = k9600_8N1,
        .SetDTR = true,
        .SetRTS = true,
        .DoReset = true,
        .ResetString = "I\r",
        .ResetAntwortTeil = "I,",
        .ResetWaitTicks = 1000,
        .AnforderMode = afString,
        .AnforderString = "M\r",
        .AntwortEndChars = "\r",
        .AntwortPartEndChars = ";",
        .AntwortSepChars = ",",
        .AntwortScan = {FieldLeft(2), FieldLeft(1)},
    },
    {
        .FileName = "931WJM.QZD1",
        .KabelKennung = "931WJM",
        .Bezeichnung = "931WJM",
        .DeviceId = 7,
        .Line = k9600_8N1,
        .SetDTR = true,
        .SetRTS = true,
        .AnforderMode = afNone,
        .AnforderDelay = 120,
        .AntwortEndChars = "\r\n",
    },
    {
        .FileName = "TRB4.QZD1",
        .KabelKennung = "TRB4",
        .Bezeichnung = "TRB 4",
        .DeviceId = 8,
        .Line = k4800_7E2,
        .SetDTR = true,
        .SetRTS = true,
        .AnforderMode = afNone,
        .AntwortPlausPos = 7,
        .AntwortPlausStr = "",
        .AntwortEndChars = "\r",
        .AntwortScan = {FieldRight(2)},
    },
    {
        .FileName = "730HKu.QZD1",
        .KabelKennung = "730HKu",
        .Bezeichnung = "730HK/HKL",
        .DeviceId = 10,
        .Line = k4800_7E2,
        .SetDTR = true,
        .AnforderMode = afString,
        .AnforderString = "?\r",
        .AntwortEndChars = "\r",
    },
    {
        .FileName = "615M.QZD1",
        .KabelKennung = "615M",
        .Bezeichnung = "Vastigon 615",
        .DeviceId = 12,
        .Line = k4800_8N1,
        .SetDTR = true,
        .XOnXOffIn = true,
        .XOnXOffOut = true,
        .AnforderMode = afString,
        .AnforderString = "?\r",
        .AntwortPlausLen = 15,
        .AntwortEndChars = "\r\n",
        .AntwortScan = {Chars(1, 10)},
    },
};

}  // namespace

// The array is constexpr with static storage, so the returned span stays valid for the whole run.
// The catalogue constructor walks it once, in table order, and turns each row into a description
// with MakeDescr.
std::span<const CatalogueRow> Rs232CatalogueRows() {
    return kRs232Rows;
}

}  // namespace quorix
