#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/MessplatzRules.h"
#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmEditMessplatz;
}

namespace quorix {

class MessageBoxes;

// The station-number dialog. While a paired ANT link exists the number is
// locked until "Ändern" is clicked.
class TFrmEditMessplatz final : public QDialog {
  public:
    explicit TFrmEditMessplatz(QWidget* owner);
    ~TFrmEditMessplatz() override;

    void InitData(const tProgramSettings& settings, bool antLinkPaired);
    // Into the edited copy; the reconnect hint goes to `boxes` once when a
    // paired ANT gauge carries another number.
    void GetData(tProgramSettings& settings, const std::vector<tMessplatzGauge>& gauges, MessageBoxes& boxes);

    bool MessplatzChanged = false;

    Ui::TFrmEditMessplatz& ui() { return *ui_; }

  private:
    std::unique_ptr<Ui::TFrmEditMessplatz> ui_;
};

// The menu item: true when the dialog was confirmed with another number (the
// caller then disconnects the ANT devices).
bool ShowEditMessplatz(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
