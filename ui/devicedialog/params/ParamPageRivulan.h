#pragma once

// The roughness testers' page: lower and upper tolerance of each roughness
// characteristic, one row per characteristic made at run time from the
// hidden template row.

#include <memory>
#include <vector>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPageRivulan;
}

class QFrame;
class QLabel;

namespace quorix {

class ParamPageRivulan final : public ParamPage {
  public:
    explicit ParamPageRivulan(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPageRivulan() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPageRivulan& ui() { return *ui_; }
    // One row of a characteristic.
    struct tPnlTol {
        int LstIndex = 0;
        QFrame* Panel = nullptr;
        QLabel* LblKenn = nullptr;
        TNumEdit* NEdTol0 = nullptr;
        TNumEdit* NEdTol1 = nullptr;
        QLabel* LblEinh = nullptr;
    };
    const std::vector<tPnlTol>& LstTols() const { return lstTols_; }

  private:
    std::unique_ptr<Ui::ParamPageRivulan> ui_;
    void ClrLstTols();
    void CreatePnlTol();
    std::vector<tPnlTol> lstTols_;
};

}  // namespace quorix
