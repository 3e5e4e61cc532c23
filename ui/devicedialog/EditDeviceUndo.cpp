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

}  // namespace

EditDeviceUndo::EditDeviceUndo(TD& d, int deviceIndex)
    : d_(d), deviceIndex_(deviceIndex), device_(std::make_unique<MemoryIni>()), values_(valuesOf(d)) {
    d.LstDevices.At(deviceIndex).SaveToOpenIni(*device_);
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

bool EditDeviceUndo::Restore() {
    // Only the edited device is read back. The other gauges and switches go
    // on measuring while the dialog is open: their spreadsheet cursor,
    // workbook, switch cycle and reported type are the engine's, and their
    // workers use those fields. What the dialog itself changed on them (the
    // keyboard send order) its target part puts back.
    //
    // Reading the copy back rewrites the description, its value format and
    // the rest of what the edited device's worker reads, so the worker is
    // held meanwhile, as OK holds it for a new description. The port stays
    // open: the dialog changes it only with OK.
    auto fromTmp = std::make_shared<bool>(tmpWritten_);
    const auto load = [&d = d_, copy = device_, fromTmp](tDevice& dev) {
        bool restored = false;
        if (*fromTmp) {
            const tDeviceLoadResult r = dev.LoadFromTmpIni(d);
            restored = r.status == tDeviceLoadResult::Loaded;
            if (!restored)
                FrmDiag().AddLog("EditDevice: " + std::string(kDeviceTmpFile) + " not read back (" + r.Error +
                                 "); the copy in memory is restored");
        }
        if (!restored) (void)dev.LoadFromOpenIni(*copy, true, d);
    };
    const bool now = d_.ChangeHeldOrLater(deviceIndex_, load);
    if (!now) {
        *fromTmp = false;
        FrmDiag().AddLog(
            "EditDevice: the device's worker did not stop; its settings are restored once it has");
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
    return now;
}

}  // namespace quorix
