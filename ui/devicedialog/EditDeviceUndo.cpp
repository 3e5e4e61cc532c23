#include "ui/devicedialog/EditDeviceUndo.h"

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"

namespace quorix {
namespace {

// An INI object that is never written: the copies live in memory only.
class MemoryIni final : public TNewIniFile {
  public:
    MemoryIni() : TNewIniFile(std::string()) {}
    ~MemoryIni() override { DiscardChanges(); }
};

bool sameSection(const TNewIniFile& a, const TNewIniFile& b, const std::string& name) {
    std::vector<std::string> keysA;
    std::vector<std::string> keysB;
    a.ReadSection(name, keysA);
    b.ReadSection(name, keysB);
    if (keysA != keysB) return false;
    for (const std::string& k : keysA)
        if (a.ReadString(name, k, "") != b.ReadString(name, k, "")) return false;
    return true;
}

}  // namespace

EditDeviceUndo::EditDeviceUndo(TD& d, int deviceIndex)
    : d_(d), deviceIndex_(deviceIndex), devices_(std::make_unique<MemoryIni>()), values_(valuesOf(d)) {
    for (int i = 0; i < d.LstDevices.Count(); ++i) d.LstDevices.At(i).SaveToOpenIni(*devices_);
    tmpWritten_ = d.LstDevices.At(deviceIndex).SaveToTmpIni(d);
    if (!tmpWritten_)
        FrmDiag().AddLog("EditDevice: " + std::string(kDeviceTmpFile) +
                         " not written; the settings are kept in memory for Cancel");
}

EditDeviceUndo::~EditDeviceUndo() = default;

EditDeviceUndo::Values EditDeviceUndo::valuesOf(const TD& d) {
    Values v;
    v.XlsZielVorlageDir = d.Settings.XlsZielVorlageDir;
    v.XlsZielFileDir = d.Settings.XlsZielFileDir;
    v.TxtZielFileDir = d.Settings.TxtZielFileDir;
    v.SerNrAutoIncrement = d.Settings.SerNrAutoIncrement;
    v.SerNrQRSelected = d.Settings.SerNrQRSelected;
    v.SavedSerNoAutoYear = d.Settings.SavedSerNoAutoYear;
    v.SavedSerNoAutoMonth = d.Settings.SavedSerNoAutoMonth;
    v.SavedSerNoAuto = d.Settings.SavedSerNoAuto;
    v.MaxColRow = d.MaxColRow();
    return v;
}

void EditDeviceUndo::Restore() {
    MemoryIni now;
    for (int i = 0; i < d_.LstDevices.Count(); ++i) {
        tDevice& dev = d_.LstDevices.At(i);
        if (i == deviceIndex_) {
            bool restored = false;
            if (tmpWritten_) {
                const tDeviceLoadResult r = dev.LoadFromTmpIni(d_);
                restored = r.status == tDeviceLoadResult::Loaded;
                if (!restored)
                    FrmDiag().AddLog("EditDevice: " + std::string(kDeviceTmpFile) + " not read back (" +
                                     r.Error + "); the copy in memory is restored");
            }
            if (!restored) (void)dev.LoadFromOpenIni(*devices_, true, d_);
            continue;
        }
        // Another device is read back only when the dialog changed it: a
        // device untouched keeps its running state as it is.
        dev.SaveToOpenIni(now);
        const std::string section = dev.IniBlockName();
        if (!sameSection(*devices_, now, section)) (void)dev.LoadFromOpenIni(*devices_, true, d_);
    }
    d_.Settings.XlsZielVorlageDir = values_.XlsZielVorlageDir;
    d_.Settings.XlsZielFileDir = values_.XlsZielFileDir;
    d_.Settings.TxtZielFileDir = values_.TxtZielFileDir;
    d_.Settings.SerNrAutoIncrement = values_.SerNrAutoIncrement;
    d_.Settings.SerNrQRSelected = values_.SerNrQRSelected;
    d_.Settings.SavedSerNoAutoYear = values_.SavedSerNoAutoYear;
    d_.Settings.SavedSerNoAutoMonth = values_.SavedSerNoAutoMonth;
    d_.Settings.SavedSerNoAuto = values_.SavedSerNoAuto;
    d_.SetMaxColRow(values_.MaxColRow);
}

}  // namespace quorix
