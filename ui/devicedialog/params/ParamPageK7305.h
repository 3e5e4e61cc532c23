#pragma once

// The gauge amplifier's page: three characteristics, each with a length and
// an angle part of nominal size, tolerances, warning limits and masters.

#include <memory>

#include "ui/devicedialog/params/ParamPage.h"

namespace Ui {
class ParamPageK7305;
}

namespace quorix {

class ParamPageK7305 final : public ParamPage {
  public:
    explicit ParamPageK7305(ParamPageContext& ctx, QWidget* parent = nullptr);
    ~ParamPageK7305() override;

    void Refresh(int deviceIndex, int par) override;
    bool GetAndCtrl(bool formatNew) override;

    Ui::ParamPageK7305& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::ParamPageK7305> ui_;
    void ShowMerkmal(int idx);
    // Stores characteristic `idx` (1 to 3); with `check` the edits are
    // marked and not rewritten, otherwise they show the formatted texts.
    bool StoreMerkmal(int idx, bool check);
    // The red marks from the image: the edits of the shown characteristic,
    // and the captions of every characteristic and half that is wrong.
    void MarkFromImage();
    int shownTab_ = 0;
};

}  // namespace quorix
