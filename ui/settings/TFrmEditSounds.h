#pragma once

#include <QDialog>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

class QLineEdit;

namespace Ui {
class TFrmEditSounds;
}

namespace quorix {

// The signal sounds: on or off for a value and for the end of a cycle, and
// their sound files. The files are only named here; the program plays them
// itself (ui/runtime), never through a shell.
class TFrmEditSounds final : public QDialog {
  public:
    TFrmEditSounds(QWidget* owner, tFilePicker& files);
    ~TFrmEditSounds() override;

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;

    void BtnMwWavClick();
    void BtnEndWavClick();

    Ui::TFrmEditSounds& ui() { return *ui_; }

  private:
    void browse(QLineEdit& edit, const std::string& stored);

    std::unique_ptr<Ui::TFrmEditSounds> ui_;
    tFilePicker& files_;
    std::string storedMw_;
    std::string storedEnd_;
};

// The menu item: true when confirmed (then stored); the caller marks its
// menu item when either sound is on.
bool ShowEditSounds(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
