#pragma once

// The 61HKR micrometer's page: three presets with tolerances and warning
// limits, the active preset, auto-off and the locks.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPage61HKR;
}

namespace quorix {

class PresetRecords;

class ParamPage61HKR final : public ParamPage {
  public:
    explicit ParamPage61HKR(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPage61HKR() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPage61HKR& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPage61HKR> ui_;
    std::unique_ptr<PresetRecords> records_;
    // The operator chose an auto-off entry since the last refresh.
    bool autoOffChosen_ = false;
};

}  // namespace quorix
