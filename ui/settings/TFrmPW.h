#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

#include "ui/settings/PasswordRules.h"
#include "ui/settings/SettingsDialogEnv.h"

namespace Ui {
class TFrmPW;
}

namespace quorix {

class TD;

// The code-word dialog: switches the settings lock on with a new code word
// typed twice, or lifts it with the current code word or the master code
// word. A wrong entry empties the field and closes the input for a while
// (tPasswordRules).
class TFrmPW final : public QDialog {
  public:
    TFrmPW(QWidget* owner, tPasswordRules rules);
    ~TFrmPW() override;

    // Shows the repetition and "Aktivieren" when locking, else "Aufheben".
    void InitData(TMultiLang* lang);
    std::string Keyword() const;
    const tPasswordRules& Rules() const { return rules_; }

    Ui::TFrmPW& ui() { return *ui_; }

  private:
    void updateButtons();
    void liftPressed();
    void reopenInput();

    std::unique_ptr<Ui::TFrmPW> ui_;
    tPasswordRules rules_;
    QTimer reopen_;
};

// The menu item "Passwortschutz": locks when the lock is off, lifts it when
// it is on, and stores the new state (and a new code word) in the data
// module and the program INI. True when the lock state changed.
bool ShowPW(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
