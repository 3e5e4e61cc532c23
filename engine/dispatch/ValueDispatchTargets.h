#pragma once

// The targets of the value dispatch as the data module has them: the
// spreadsheet output, the text-file and keyboard outputs and the emulated
// boxes, behind the one interface the dispatch calls.

#include "engine/outputs/ValueTargets.h"

namespace quorix {

class TBoxSet;
class tExcelOutput;
class tKeyboardOutput;
class tTextFileOutput;
struct BoxValue;
struct tProgramSettings;
struct tTranslatedTexts;

// What a box line of the device's current value carries: the gauge's
// channel on its box, the value and identity in the ANSI code page, the
// unit the gauge measures in.
BoxValue BoxValueOf(const tDevice& device);
// The device's box (MwBoxZielTypeIdx), as stored: unchecked.
int BoxIndexOf(const tDevice& device);

// The spreadsheet output as the dispatch's spreadsheet target.
class tExcelOutputTarget final : public tExcelTarget {
  public:
    explicit tExcelOutputTarget(tExcelOutput& excel) : excel_(excel) {}
    int SendMwToExcel(tDevice& device, int deviceIndex) override;
    int SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) override;

  private:
    tExcelOutput& excel_;
};

class tOutputTargets final : public tValueTargets {
  public:
    // All must outlive the targets; `boxes` may be null (no boxes). The
    // row text of a value no box passed on comes from `texts` (none: the
    // source text).
    tOutputTargets(tExcelTarget& excel, tTextFileOutput& text, tKeyboardOutput& keyboard, TBoxSet* boxes,
                   const tProgramSettings& settings, const tTranslatedTexts* texts = nullptr);

    int SendMwToExcel(tDevice& device, int deviceIndex) override;
    int SendMwToExcelIncomeInspect(tDevice& device, int deviceIndex) override;
    bool SaveMwInTextFile(tDevice& device, int deviceIndex) override;
    bool SendMwToKeybd(tDevice& device, int deviceIndex) override;
    bool SendMwToBox(tDevice& device, int deviceIndex) override;
    void BoxSwitchAnforderung(std::string_view switchId) override;

  private:
    tExcelTarget& excel_;
    tTextFileOutput& text_;
    tKeyboardOutput& keyboard_;
    TBoxSet* boxes_;
    const tProgramSettings& settings_;
    const tTranslatedTexts* texts_;
};

}  // namespace quorix
