#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

class QFrame;

namespace Ui {
class TFrmEditZusatzdaten;
}

namespace quorix {

// The additional items of a value line and their order. Each item is a row
// (panel); the operator drags a row up or down with the mouse, and the rows'
// order from top to bottom is the order the keyboard, Excel and text-file
// outputs give the items in.
class TFrmEditZusatzdaten final : public QDialog {
  public:
    explicit TFrmEditZusatzdaten(QWidget* owner);
    ~TFrmEditZusatzdaten() override;

    void InitData(const tProgramSettings& settings);
    void GetData(tProgramSettings& settings) const;

    // Places every panel at the row of its position.
    void ShowSortedPanels();

    tSortIdx SortIdx{};
    std::array<QFrame*, 6> Panels{};

    Ui::TFrmEditZusatzdaten& ui() { return *ui_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QFrame* panelOf(QObject* o) const;
    int rowHeight() const;

    std::unique_ptr<Ui::TFrmEditZusatzdaten> ui_;
    QFrame* pressed_ = nullptr;
    int pressY_ = 0;
    int pressTop_ = 0;
    bool dragging_ = false;
};

// The menu item: true when confirmed (then stored).
bool ShowEditZusatzdaten(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
