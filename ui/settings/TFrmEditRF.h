#pragma once

#include <QDialog>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmEditRF;
}

namespace quorix {

// The radio settings: start and stop of the radio link, and the global
// channel of the ANT sticks.
class TFrmEditRF final : public QDialog {
  public:
    explicit TFrmEditRF(QWidget* owner);
    ~TFrmEditRF() override;

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;

    Ui::TFrmEditRF& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmEditRF> ui_;
};

// The menu item: true when confirmed (then stored).
bool ShowEditRF(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
