/*
 * Builds rDeviceDescr entries from the constant catalogue rows. It makes the UNDEF entry, wired
 * rows with every line, command and answer field copied, and radio rows with only their names,
 * class, id, request and answer modes and the scan mode of rule 1. Fields a radio row does not
 * name keep rDeviceDescr's own defaults, not CatalogueRow's wired defaults.
 */
#include "engine/catalogue/CatalogueRow.h"

#include <algorithm>
#include <string>

namespace quorix {

namespace {

// Copies the view into an owned string for the description.
std::string Text(std::string_view s) {
    return std::string(s);
}

// Copies the bytes of a command into its fixed array; the tables never hold a
// longer command, the clamp keeps a mistake in a new row from writing past it.
int FillBytes(t10BytesArray& target, std::string_view bytes) {
    // The returned count is the number of bytes actually written, and MakeDescr stores it as
    // AnforderByteCnt.
    const auto n = std::min(bytes.size(), target.size());
    for (std::size_t i = 0; i < n; ++i) target[i] = static_cast<std::uint8_t>(bytes[i]);
    return static_cast<int>(n);
}

}  // namespace

// Only the names, class and id are set; every other field keeps rDeviceDescr's defaults.
rDeviceDescr MakeUndefDescr() {
    rDeviceDescr d;
    d.KabelKennung = "UNDEF";
    d.Bezeichnung = "UNDEF";
    d.DeviceClass = dcNone;
    d.DeviceId = 0;
    return d;
}

rDeviceDescr MakeDescr(const CatalogueRow& row) {
    rDeviceDescr d;
    d.FileName = Text(row.FileName);
    d.KabelKennung = Text(row.KabelKennung);
    d.Bezeichnung = Text(row.Bezeichnung);
    d.DeviceClass = row.DeviceClass;
    d.DeviceId = row.DeviceId;
    d.Baudrate = row.Line.Baudrate;
    d.ByteSize = row.Line.ByteSize;
    d.StopBits = row.Line.StopBits;
    d.Parity = row.Line.Parity;
    d.EnterTimeout = row.EnterTimeout;
    d.OutputTimeout = row.OutputTimeout;
    d.AnforderCTS = row.AnforderCTS;
    d.SetDTR = row.SetDTR;
    d.SetRTS = row.SetRTS;
    d.XOnXOffIn = row.XOnXOffIn;
    d.XOnXOffOut = row.XOnXOffOut;
    d.BufferInSize = row.BufferInSize;
    d.BufferOutSize = row.BufferOutSize;
    d.DoReset = row.DoReset;
    d.ResetString = Text(row.ResetString);
    d.ResetAntwortTeil = Text(row.ResetAntwortTeil);
    d.ResetWaitTicks = row.ResetWaitTicks;
    d.NullenString = Text(row.NullenString);
    d.PresetString = Text(row.PresetString);
    d.AbsolutString = Text(row.AbsolutString);
    d.GetIdString = Text(row.GetIdString);
    d.GetSerNrString = Text(row.GetSerNrString);
    d.AnforderMode = row.AnforderMode;
    d.AnforderDelay = row.AnforderDelay;
    d.AntwortWaitTicksDefault = row.AntwortWaitTicksDefault;
    d.AnforderString = Text(row.AnforderString);
    d.AnforderByteCnt = FillBytes(d.AnforderBytes, row.AnforderBytes);
    d.AntwortMode = row.AntwortMode;
    d.AntwortBit = row.AntwortBit;
    d.AntwortBitEin = row.AntwortBitEin;
    d.AntwortPlausPos = row.AntwortPlausPos;
    d.AntwortPlausStr = Text(row.AntwortPlausStr);
    d.AntwortPlausLen = row.AntwortPlausLen;
    d.AntwortPartEndChars = Text(row.AntwortPartEndChars);
    d.AntwortEndChars = Text(row.AntwortEndChars);
    // Separators are clamped the same way as the request bytes, and their count is stored. The
    // default " " gives one separator.
    const auto sepCnt = std::min(row.AntwortSepChars.size(), d.AntwortSepChars.size());
    std::copy_n(row.AntwortSepChars.begin(), sepCnt, d.AntwortSepChars.begin());
    d.AntwortSepCnt = static_cast<int>(sepCnt);
    d.AntwortScan = row.AntwortScan;
    return d;
}

rDeviceDescr MakeDescr(const RadioRow& row) {
    rDeviceDescr d;
    d.FileName = Text(row.FileName);
    d.KabelKennung = Text(row.KabelKennung);
    d.Bezeichnung = Text(row.Bezeichnung);
    d.DeviceClass = row.DeviceClass;
    d.DeviceId = row.DeviceId;
    d.AnforderMode = row.AnforderMode;
    d.AntwortMode = row.AntwortMode;
    // Index 0 holds rule 1; the other scan rules stay at their defaults.
    d.AntwortScan[0].ScanMode = row.ScanMode;
    return d;
}

}  // namespace quorix
