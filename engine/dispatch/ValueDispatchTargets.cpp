#include "engine/dispatch/ValueDispatchTargets.h"

#include "engine/box/BoxSet.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/outputs/TextFileOutput.h"

namespace quorix {

int tExcelOutputTarget::SendMwToExcel(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcel(device, deviceIndex);
}

int tExcelOutputTarget::SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) {
    return excel_.SendMwToExcelIncomeInspect(device, deviceIndex);
}

tOutputTargets::tOutputTargets(tExcelTarget& excel, tTextFileOutput& text, tKeyboardOutput& keyboard,
                               TBoxSet* boxes, const tProgramSettings& settings)
    : excel_(excel), text_(text), keyboard_(keyboard), boxes_(boxes), settings_(settings) {}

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

void tOutputTargets::SendMwToBox(tDevice& device, int) {
    const int box = BoxIndexOf(device);
    if (boxes_ == nullptr || box < 0 || box >= kBoxCount) return;
    boxes_->SendMwToBox(box, BoxValueOf(device), settings_);
}

void tOutputTargets::BoxSwitchAnforderung(std::string_view switchId) {
    if (boxes_ != nullptr) boxes_->SwitchAnforderung(switchId);
}

}  // namespace quorix
