#pragma once

// What every settings dialog is shown with, and the two steps they share:
// translating the form and handing the edited copy of the settings back to
// the data module.

class QWidget;

namespace quorix {

class MessageBoxes;
class TD;
class TMultiLang;
struct tProgramSettings;

struct tSettingsDialogEnv {
    QWidget* owner = nullptr;
    // The language engine; null, or no language chosen yet (the first
    // start): the German source texts are shown without their "~".
    TMultiLang* lang = nullptr;
    // Where the dialogs' messages go; null: Qt message boxes over the owner.
    MessageBoxes* boxes = nullptr;
};

void TranslateSettingsForm(QWidget& form, TMultiLang* lang);

// The edited copy becomes the data module's settings and the program INI is
// written; false when the INI could not be written (the data module has
// logged and shown that).
bool StoreSettings(TD& d, const tProgramSettings& edited);

}  // namespace quorix
