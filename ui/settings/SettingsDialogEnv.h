#pragma once

#include <QDialog>

// What every settings dialog is shown with, and the two steps they share:
// translating the form and handing the edited copy of the settings back to
// the data module.

#include <optional>
#include <string>
#include <vector>

#include "ui/runtime/ModalWait.h"

class QWidget;

namespace quorix {

class MessageBoxes;
class TD;
class TMultiLang;
struct tProgramSettings;

// A file chosen in an open-file dialog, with the filter it was chosen under
// (1 = the first filter).
struct tFileChoice {
    std::string fileName;
    int filterIndex = 1;
};

// The open-file dialog of the settings dialogs; tests answer it without a
// person.
class tFilePicker {
  public:
    virtual ~tFilePicker() = default;
    // `filters`: pairs of description and pattern; nothing when cancelled.
    virtual std::optional<tFileChoice> PickOpenFile(
        QWidget* owner, const std::string& startDir, const std::string& fileName,
        const std::vector<std::pair<std::string, std::string>>& filters, int filterIndex) = 0;
};

// The picker over QFileDialog.
tFilePicker& QtFilePicker();

struct tSettingsDialogEnv {
    QWidget* owner = nullptr;
    // The language engine; null, or no language chosen yet (the first
    // start): the German source texts are shown without their "~".
    TMultiLang* lang = nullptr;
    // Where the dialogs' messages go; null: Qt message boxes over the owner.
    MessageBoxes* boxes = nullptr;
    // The open-file dialog; null: QtFilePicker().
    tFilePicker* files = nullptr;

    tFilePicker& filePicker() const { return files ? *files : QtFilePicker(); }
};

void TranslateSettingsForm(QWidget& form, TMultiLang* lang);

// The edited copy becomes the data module's settings and the program INI is
// written; false when the INI could not be written (the data module has
// logged and shown that).
bool StoreSettings(TD& d, const tProgramSettings& edited);

// The run of a dialog that edits the program settings: translated, filled
// from a copy of the data module's settings, and only OK hands the edited
// copy back. True when OK was pressed.
template <typename Form, typename DataModule>
bool EditProgramSettings(Form& form, const tSettingsDialogEnv& env, DataModule& d) {
    TranslateSettingsForm(form, env.lang);
    form.InitData(d.Settings);
    if (ExecModal(form) != QDialog::Accepted) return false;
    auto edited = d.Settings;
    form.GetData(edited);
    StoreSettings(d, edited);
    return true;
}

}  // namespace quorix
