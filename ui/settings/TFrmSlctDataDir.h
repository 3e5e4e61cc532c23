#pragma once

#include <QDialog>
#include <memory>

#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmSlctDataDir;
}

namespace quorix {

// The choice of the data folder at the first start: the personal or the
// public folder. It has no title-bar buttons and Escape does nothing, so
// "Ok" is the only way out.
class TFrmSlctDataDir final : public QDialog {
  public:
    explicit TFrmSlctDataDir(QWidget* owner);
    ~TFrmSlctDataDir() override;

    void InitData(bool usePublicDir);
    bool GetData() const;  // UsePublicDir

    Ui::TFrmSlctDataDir& ui() { return *ui_; }

  protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmSlctDataDir> ui_;
};

// Asks where the data goes, starting with the current choice; true: the
// public folder. The start-up's data-folder step calls it (AskUsePublicDir).
bool ShowSlctDataDir(const tSettingsDialogEnv& env, bool usePublicDir);

}  // namespace quorix
