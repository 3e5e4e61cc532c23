/*
 * Adapts the outputs to the dispatch's target interface. Spreadsheet calls pass straight to the
 * spreadsheet target; text-file and keyboard calls pass on only the device index. Box delivery
 * checks the box index before the box set takes the value. A value no box passed on is logged and
 * put on the device's error text, so its row shows it, and the call returns false.
 */
#include "engine/dispatch/ValueDispatchTargets.h"

#include "engine/box/BoxSet.h"
#include "engine/device/Device.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/settings/TranslatedTexts.h"
#include "foundation/DiagLog.h"

namespace quorix {

int tExcelOutputTarget::SendMwToExcel(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcel(device, deviceIndex);
}

int tExcelOutputTarget::SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcelIncomeInspect(device, deviceIndex);
}

tOutputTargets::tOutputTargets(tExcelTarget& excel, tTextFileOutput& text, tKeyboardOutput& keyboard,
                               TBoxSet* boxes, const tProgramSettings& settings,
                               const tTranslatedTexts* texts)
    : excel_(excel), text_(text), keyboard_(keyboard), boxes_(boxes), settings_(settings), texts_(texts) {}

int tOutputTargets::SendMwToExcel(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcel(device, deviceIndex);
}

int tOutputTargets::SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcelIncomeInspect(device, deviceIndex);
}

bool tOutputTargets::SaveMwInTextFile(tDevice&, int deviceIndex) {
    return text_.SaveMwInTextFile(deviceIndex);
}

bool tOutputTargets::SendMwToKeybd(tDevice&, int deviceIndex) {
    return keyboard_.SendMwToKeybd(deviceIndex);
}

bool tOutputTargets::SendMwToBox(tDevice& device, int deviceIndex) {
    const int box = BoxIndexOf(device);
    // BoxIndexOf returns the stored index unchecked, so it is range-checked here; no box set or a
    // bad index takes the failure path.
    if (boxes_ != nullptr && box >= 0 && box < kBoxCount &&
        boxes_->SendMwToBox(box, BoxValueOf(device), settings_))
        return true;
    // The row says it: a value no client of the box took is no delivery.
    const std::string& text = (texts_ != nullptr ? *texts_ : SourceLanguageTexts()).StrErrBox;
    // The log counts boxes from one: index 0 is logged as box 1.
    FrmDiag().AddLog(std::to_string(deviceIndex) + ": " + text + " (box " + std::to_string(box + 1) + ")");
    device.SetErrorTxt(text);
    return false;
}

void tOutputTargets::BoxSwitchAnforderung(std::string_view switchId) {
    if (boxes_ != nullptr) boxes_->SwitchAnforderung(switchId);
}

}  // namespace quorix
