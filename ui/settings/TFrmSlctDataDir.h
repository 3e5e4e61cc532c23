#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmSlctDataDir;
}

namespace quorix {

// The choice of the data folder at the first start: the personal or the
// public folder. It has no title-bar buttons and Escape does nothing, so
// "Ok" is the operator's only way out (the program's end rejects it).
class TFrmSlctDataDir final : public QDialog {
  public:
    explicit TFrmSlctDataDir(QWidget* owner);
    ~TFrmSlctDataDir() override;

    void InitData(bool usePublicDir);
    // The folders the two choices stand for, each shown under its button
    // (a label without a folder stays hidden).
    void ShowFolders(const std::string& personalDir, const std::string& publicDir);
    bool GetData() const;  // UsePublicDir

    Ui::TFrmSlctDataDir& ui() { return *ui_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::TFrmSlctDataDir> ui_;
};

// Asks where the data goes, starting with the current choice; true: the
// public folder. Nothing when the program was told to end while it asked
// (the next start asks again). The start-up's data-folder step calls it
// (AskUsePublicDir).
std::optional<bool> ShowSlctDataDir(const tSettingsDialogEnv& env, bool usePublicDir,
                                    const std::string& personalDir = {}, const std::string& publicDir = {});

}  // namespace quorix
