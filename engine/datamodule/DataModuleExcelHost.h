#pragma once

#include <string>

#include "engine/outputs/ExcelOutput.h"

namespace quorix {

class TD;

// What the spreadsheet output reads of the data module: the station file's
// global spreadsheet settings, the program settings of the additional items
// and the incoming inspection, the translated texts, the device set's
// generation. Main thread only.
class tDataModuleExcelHost final : public tExcelOutputHost {
  public:
    explicit tDataModuleExcelHost(TD& d);
    tExcelSettings ExcelSettings() const override;
    bool QuorixHasFocus() const override;
    void SetGeneralErrorTxt(std::string text) override;
    void ShowMessage(const std::string& text) override;
    void CycleEnded(int devIdx, bool valueWritten) override;

  private:
    TD& d_;
};

}  // namespace quorix
