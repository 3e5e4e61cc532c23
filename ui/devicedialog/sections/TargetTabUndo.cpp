/*
 * Records, when the tab opens, the other gauges' keyboard-order places, the three remembered
 * folders and the spreadsheet extension index, and writes them back into the data module when the
 * edit is cancelled.
 */
#include "ui/devicedialog/sections/TargetTabUndo.h"

#include "engine/datamodule/TD.h"

namespace quorix {

void TargetTabUndo::Take(const TD& d, const tDevice& device) {
    othersOrder_.clear();
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        const tDevice& o = d.LstDevices.At(i);
        // The edited device is left out, and each entry keeps its InstanceId: PutBack matches by
        // id, not list position, so a device added since is untouched and one removed is skipped.
        if (&o != &device) othersOrder_.push_back({o.InstanceId, o.MwKeybdInOrder, o.MwKeybdOrderNumber});
    }
    folders_ = {d.Settings.XlsZielVorlageDir, d.Settings.XlsZielFileDir, d.Settings.TxtZielFileDir};
    excelExtIdx_ = d.Settings.ExcelExtIdx;
}

void TargetTabUndo::PutBack(TD& d) const {
    for (int i = 0; i < d.LstDevices.Count(); ++i) {
        tDevice& o = d.LstDevices.At(i);
        for (const OrderSnapshot& s : othersOrder_) {
            if (s.InstanceId != o.InstanceId) continue;
            o.MwKeybdInOrder = s.InOrder;
            o.MwKeybdOrderNumber = s.Number;
        }
    }
    d.Settings.XlsZielVorlageDir = folders_[0];
    d.Settings.XlsZielFileDir = folders_[1];
    d.Settings.TxtZielFileDir = folders_[2];
    d.Settings.ExcelExtIdx = excelExtIdx_;
}

}  // namespace quorix
