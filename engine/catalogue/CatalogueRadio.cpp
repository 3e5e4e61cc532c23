// Descriptions of the radio gauges, the USB probe, the foot switch and the
// Bluetooth gauge. Each of these lists has one kind after its "UNDEF" entry.

#include "engine/catalogue/CatalogueRow.h"

namespace quorix {

namespace {

// Radio, probe and switch rows name only these fields: the line settings and
// the values wired rows share do not apply to them.
constexpr RadioRow kRadioRows[] = {
    {itANT_, "RF.QZD1", "RF", "Tarvo-RF", dcMessgeraet, 13, afANT_, awANT, kScanWhole},
    {itZorvUSB, "ZUSB.QZD1", "ZUSB", "ZUSB", dcMessgeraet, 1, afZUsb, awZUSB, kScanWhole},
    {itFM2, "FM2.QZD1", "FM2", "FM2-RF", dcMessgeraet, 1, afFM2, awFM2, kScanWhole},
    {itBlueDat, "BlueDat.QZD1", "blueDAT", "Wexel-RF", dcMessgeraet, 1, afBlueDat, awBlueDat, kScanWhole},
    {itSteute, "Steute.QZD1", "Steute", "Steute", dcSchalter, 1, afNone, awNone, kScanNone},
};

// A Bluetooth serial port is a wired link to the engine.
constexpr CatalogueRow kBluetoothRows[] = {
    {
        .FileName = "H520.QZD1",
        .KabelKennung = "H520",
        .Bezeichnung = "BTh",
        .DeviceId = 15,
        .Line = k9600_7E2,
        .SetDTR = true,
        .NullenString = "RST\r",
        .PresetString = "PRE1\r",
        .AbsolutString = "ABS\r",
        .GetIdString = "ID?\r",
        .AnforderMode = afString,
        .AnforderString = "?\r",
        .AntwortEndChars = "\r",
        .AntwortPartEndChars = ";",
    },
};

}  // namespace

std::span<const RadioRow> RadioCatalogueRows() {
    return kRadioRows;
}

std::span<const CatalogueRow> BluetoothCatalogueRows() {
    return kBluetoothRows;
}

}  // namespace quorix
