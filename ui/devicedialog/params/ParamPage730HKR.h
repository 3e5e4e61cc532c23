#pragma once

// The 730HKR test indicator's page: preset, factor, counting direction and
// the key lock.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPage730HKR;
}

namespace quorix {

class ParamPage730HKR final : public ParamPage {
  public:
    explicit ParamPage730HKR(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPage730HKR() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPage730HKR& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPage730HKR> ui_;
};

}  // namespace quorix
