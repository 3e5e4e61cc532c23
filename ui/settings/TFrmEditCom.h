#pragma once

#include <QDialog>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmEditCom;
}

namespace quorix {

// Which of COM 1 and COM 2 are searched for RS-232 gauges. Its texts come from
// the language block "FrmEditConfig".
class TFrmEditCom final : public QDialog {
  public:
    explicit TFrmEditCom(QWidget* owner);
    ~TFrmEditCom() override;

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;

    Ui::TFrmEditCom& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmEditCom> ui_;
};

// The menu item; the caller compares ShowCom before and after and rebuilds
// the device list when it changed.
void ShowEditCom(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
