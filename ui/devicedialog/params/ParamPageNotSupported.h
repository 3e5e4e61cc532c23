#pragma once

// The page of gauges whose firmware has no parameters: a text only.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPageNotSupported;
}

namespace quorix {

class ParamPageNotSupported final : public ParamPage {
  public:
    explicit ParamPageNotSupported(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPageNotSupported() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPageNotSupported& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPageNotSupported> ui_;
};

}  // namespace quorix
