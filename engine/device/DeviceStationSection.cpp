// A device's section of a station file (and of the temporary station file
// and DEVICE.TMP): the save writes and the load reads the rows of the key
// table, in the order the file has always had them.

#include <string>
#include <variant>

#include "engine/device/Device.h"
#include "engine/device/DeviceKeyTexts.h"
#include "engine/device/DeviceStationKeys.h"
#include "foundation/NewIniFile.h"

namespace quorix {

namespace {

void Write(TNewIniFile& ini, const std::string& section, const std::string& key, const tStoredValue& value) {
    // Values never carry line breaks into the file.
    if (const auto* text = std::get_if<std::string>(&value))
        WriteStoredValue(ini, section, key, CleanIniValue(*text));
    else
        WriteStoredValue(ini, section, key, value);
}

}  // namespace

void tDevice::SaveToOpenIni(TNewIniFile& ini) const {
    const std::string section = IniBlockName();
    for (const tStationKey& key : DeviceStationKeys()) {
        if (!key.get) continue;  // a key only older files hold
        if (!key.saves || key.saves(*this))
            Write(ini, section, key.name, key.get(*this));
        else if (key.dropUnwritten)
            ini.DeleteKey(section, key.name);
    }
}

tDeviceLoadResult tDevice::LoadFromOpenIni(TNewIniFile& ini, bool tmp, tDeviceContext& context) {
    const std::string section = IniBlockName();
    if (tmp && !ini.SectionExists(section)) return {tDeviceLoadResult::SectionMissing, {}};
    tDeviceLoadResult result;
    tStationSectionRead read(ini, section, context, result);
    for (const tStationKey& key : DeviceStationKeys()) {
        if (key.loads && !key.loads(*this, read)) continue;
        key.set(*this, read.Read(key.name, key.fallback(*this, read)), read);
    }
    SetPars(context);
    return result;
}

}  // namespace quorix
