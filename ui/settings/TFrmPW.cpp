/*
 * Runs the code-word dialog in one of two modes set by tPasswordRules: locking, with the code word
 * typed twice, or lifting, with the entry checked. The button states follow the fields through
 * updateButtons. A failed lift clears the field, disables it and starts a single-shot timer, and
 * input is enabled again when the timer ends. ShowPW picks the mode from IsSuperUser and stores
 * the new lock state in an edited copy of the settings.
 */
#include "ui/settings/TFrmPW.h"
#include "ui/runtime/ModalWait.h"

#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "ui_TFrmPW.h"

namespace quorix {

TFrmPW::TFrmPW(QWidget* owner, tPasswordRules rules)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmPW>()), rules_(std::move(rules)) {
    ui_->setupUi(this);
    ui_->EdtKeyword->setMaxLength(tPasswordRules::kMaxLength);
    ui_->EdtRepeat->setMaxLength(tPasswordRules::kMaxLength);
    // Both mode buttons start hidden and disabled. InitData shows the one that fits the mode, and
    // updateButtons enables it.
    ui_->PnlRepeat->hide();
    ui_->BtnAktivieren->hide();
    ui_->BtnAktivieren->setEnabled(false);
    ui_->BtnAufheben->hide();
    ui_->BtnAufheben->setEnabled(false);
    reopen_.setSingleShot(true);
    connect(&reopen_, &QTimer::timeout, this, [this] { reopenInput(); });
    connect(ui_->EdtKeyword, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(ui_->EdtRepeat, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(ui_->BtnAktivieren, &QPushButton::clicked, this, [this] {
        // The click accepts only when the entry and its repetition still pass ActivateEnabled.
        if (tPasswordRules::ActivateEnabled(Keyword(), ui_->EdtRepeat->text().toStdString())) accept();
    });
    connect(ui_->BtnAufheben, &QPushButton::clicked, this, [this] { liftPressed(); });
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPW::~TFrmPW() = default;

void TFrmPW::InitData(TMultiLang* lang) {
    TranslateSettingsForm(*this, lang);
    const bool activate = rules_.Activate();
    ui_->PnlRepeat->setVisible(activate);
    ui_->BtnAktivieren->setVisible(activate);
    ui_->BtnAufheben->setVisible(!activate);
    (activate ? ui_->BtnAktivieren : ui_->BtnAufheben)->setDefault(true);
    adjustSize();
    updateButtons();
}

std::string TFrmPW::Keyword() const {
    return ui_->EdtKeyword->text().toStdString();
}

void TFrmPW::updateButtons() {
    ui_->BtnAktivieren->setEnabled(
        tPasswordRules::ActivateEnabled(Keyword(), ui_->EdtRepeat->text().toStdString()));
    // Lifting stays disabled while the delay timer runs.
    ui_->BtnAufheben->setEnabled(!reopen_.isActive() && tPasswordRules::LiftEnabled(Keyword()));
}

void TFrmPW::liftPressed() {
    if (reopen_.isActive()) return;
    if (rules_.TryLift(Keyword())) {
        accept();
        return;
    }
    // Clearing the field also runs updateButtons through textChanged.
    ui_->EdtKeyword->clear();
    ui_->EdtKeyword->setEnabled(false);
    reopen_.start(rules_.Delay());
    updateButtons();
}

void TFrmPW::reopenInput() {
    ui_->EdtKeyword->setEnabled(true);
    ui_->EdtKeyword->setFocus();
    updateButtons();
}

bool ShowPW(const tSettingsDialogEnv& env, TD& d) {
    // IsSuperUser means the lock is off, so in that case the dialog locks; otherwise it lifts the
    // lock.
    const bool activate = d.Settings.IsSuperUser;
    TFrmPW form(env.owner, tPasswordRules(activate, [&d](std::string_view entry) {
                    return d.CodeWordOpensLock(entry);
                }));
    form.InitData(env.lang);
    if (ExecModal(form) != QDialog::Accepted) return false;

    tProgramSettings edited = d.Settings;
    if (activate) {
        // The dialog checked the repetition; only the hash is kept.
        if (!edited.CodeWord.Set(form.Keyword())) return false;
        edited.IsSuperUser = false;
    } else {
        // The dialog accepts only an entry that opens the lock.
        edited.IsSuperUser = true;
    }
    StoreSettings(d, edited);
    return true;
}

}  // namespace quorix
