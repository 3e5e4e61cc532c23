/*
 * Stores one steute switch's radio address under key "Adr" in a station-file section named from
 * its steute index.
 */
#include "links/steute/SteuteDevice.h"

#include "foundation/PgIniFile.h"

namespace quorix {

std::string tSteuteDevice::SectionName() const {
    return "Steute_" + std::to_string(LstSteuteDeviceIndex);
}

void tSteuteDevice::LoadFromIni(const tPgIniFile& ini) {
    Adr = ini.ReadInteger(SectionName(), "Adr", 0);
}

void tSteuteDevice::SaveToIni(tPgIniFile& ini) const {
    ini.WriteInteger(SectionName(), "Adr", Adr);
}

}  // namespace quorix
