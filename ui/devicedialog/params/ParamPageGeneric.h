#pragma once

// The generic parameter page: preset, tolerances, warning limits and the
// locks of the gauges without a page of their own.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPageGeneric;
}

namespace quorix {

class ParamPageGeneric final : public ParamPage {
  public:
    ParamPageGeneric(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPageGeneric() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;
    void Prepare() override;

    Ui::ParamPageGeneric& ui() { return *ui_; }

  private:
    // The preset (and with `withTol` the tolerances) as the edits read them.
    void TakeShownValues(rPresetTol& r, bool withTol) const;

    std::unique_ptr<Ui::ParamPageGeneric> ui_;
    int lockBoxTop_ = 0;
};

}  // namespace quorix
