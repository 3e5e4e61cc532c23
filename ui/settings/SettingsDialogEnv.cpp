#include "ui/settings/SettingsDialogEnv.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "engine/datamodule/TD.h"
#include "ui/language/TMultiLang.h"

namespace quorix {
namespace {

QString withoutSourceMark(const QString& text) {
    return text.startsWith(QLatin1Char('~')) ? text.mid(1) : text;
}

// Without a language the German source texts are what the operator reads.
void stripSourceMarks(QWidget& form) {
    form.setWindowTitle(withoutSourceMark(form.windowTitle()));
    for (auto* label : form.findChildren<QLabel*>()) label->setText(withoutSourceMark(label->text()));
    for (auto* button : form.findChildren<QAbstractButton*>()) button->setText(withoutSourceMark(button->text()));
    for (auto* group : form.findChildren<QGroupBox*>()) group->setTitle(withoutSourceMark(group->title()));
}

}  // namespace

void TranslateSettingsForm(QWidget& form, TMultiLang* lang) {
    if (lang && !lang->LngName().empty())
        lang->TranslateForm(form);
    else
        stripSourceMarks(form);
}

bool StoreSettings(TD& d, const tProgramSettings& edited) {
    d.Settings = edited;
    // The station number is also read by the workers, through its atomic copy.
    d.SetMessplatz(edited.Messplatz);
    return d.SaveToIni();
}

}  // namespace quorix
