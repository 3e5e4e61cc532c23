/*
 * Edits the keyboard-output settings: the pause after each typed character and the choice between
 * the two output methods. InitData fills the form from a settings copy, GetData writes the form
 * back into it, and ShowEditKeyCode hands the form to EditProgramSettings. The pause field is held
 * to allowed characters in two ways: a key filter drops typed characters and a textEdited handler
 * strips pasted ones.
 */
#include "ui/settings/TFrmEditKeyCode.h"

#include <QKeyEvent>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "ui/settings/OptionRules.h"
#include "ui_TFrmEditKeyCode.h"

namespace quorix {
namespace {

// Only digits and the editing keys reach the pause field.
class DigitsOnly final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true swallows the key press. Only printable characters that KeyCodeWaitCharAllowed
    // rejects are dropped, so Backspace, Delete and the arrows still reach the field, since their
    // text is empty or not printable.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint() && !KeyCodeWaitCharAllowed(text.at(0).unicode()))
                return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

TFrmEditKeyCode::TFrmEditKeyCode(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditKeyCode>()) {
    ui_->setupUi(this);
    ui_->EdtKeyCodeWait->setMaxLength(3);
    // The filter takes the field as its parent, so Qt deletes it together with the field.
    ui_->EdtKeyCodeWait->installEventFilter(new DigitsOnly(ui_->EdtKeyCodeWait));
    // A pasted text is held to digits too.
    connect(ui_->EdtKeyCodeWait, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString digits;
        for (QChar c : text)
            if (KeyCodeWaitCharAllowed(c.unicode())) digits += c;
        // setText does not emit textEdited, so this call does not run the handler again. The field
        // is only rewritten when something was stripped.
        if (digits != text) ui_->EdtKeyCodeWait->setText(digits);
    });
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditKeyCode::~TFrmEditKeyCode() = default;

void TFrmEditKeyCode::InitData(const tProgramSettings& s) {
    ui_->EdtKeyCodeWait->setText(QString::number(s.KeyCodeWait));
    (s.UseSendKey ? ui_->RBtSendKeys : ui_->RBtKeybdEvents)->setChecked(true);
}

void TFrmEditKeyCode::GetData(tProgramSettings& s) const {
    s.KeyCodeWait = KeyCodeWaitFromText(ui_->EdtKeyCodeWait->text().toStdString());
    s.UseSendKey = ui_->RBtSendKeys->isChecked();
}

bool ShowEditKeyCode(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditKeyCode form(env.owner);
    // Saving hands the pause and the method to the keyboard output.
    return EditProgramSettings(form, env, d);
}

}  // namespace quorix
