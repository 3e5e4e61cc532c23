#pragma once

#include <QDialog>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmEditKeyCode;
}

namespace quorix {

// The keyboard output: the pause after each typed character (digits only,
// 0 to 100 ms, the range the program also reads from its INI) and the
// method. On this system both methods type through the X test extension;
// the choice is kept for the stored settings.
class TFrmEditKeyCode final : public QDialog {
  public:
    explicit TFrmEditKeyCode(QWidget* owner);
    ~TFrmEditKeyCode() override;

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;

    Ui::TFrmEditKeyCode& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmEditKeyCode> ui_;
};

// The menu item: true when confirmed; the pause and method apply at once.
bool ShowEditKeyCode(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
