#pragma once

// The page of the dial-comparator family (5300W/5301W comparators, 3484 and
// 3485 touch indicators, 861HKR micrometer): presets with tolerances and
// warning limits, active preset, auto-off, resolution, factor, direction,
// analogue scale, lamp time and the locks; what shows depends on the kind.

#include <memory>

#include "ui/devicedialog/params/DialComparatorRules.h"
#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPageDN5300W;
}

namespace quorix {

class PresetRecords;

class ParamPageDN5300W final : public ParamPage {
  public:
    explicit ParamPageDN5300W(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPageDN5300W() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPageDN5300W& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPageDN5300W> ui_;
    DialKind Kind() const;
    DialWarnList warnList_ = DialWarnList::All;
    std::unique_ptr<PresetRecords> records_;
};

}  // namespace quorix
