#pragma once

// The 57HKR micrometer's page: origin, tolerances, warning limits and the
// locks of menu settings and keys.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPage57HKR;
}

namespace quorix {

class ParamPage57HKR final : public ParamPage {
  public:
    ParamPage57HKR(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPage57HKR() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPage57HKR& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPage57HKR> ui_;
};

// "(maximum tolerance field <= 1.6 mm)" or "... <= 0.06 Inch)".
QString MaxTolText(const QString& maxTolCaption, bool inch);

}  // namespace quorix
