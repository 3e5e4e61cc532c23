/*
 * Holds the Qt side of the settings dialogs: an open-file picker over QFileDialog, the translation
 * of forms, and the handing back of edited settings to the data module.
 */
#include "ui/settings/SettingsDialogEnv.h"
#include "ui/runtime/ModalWait.h"

#include <QFileDialog>
#include <QWidget>

#include "engine/datamodule/TD.h"
#include "ui/language/SourceMarks.h"
#include "ui/language/TMultiLang.h"

namespace quorix {
namespace {

class FileDialogPicker final : public tFilePicker {
  public:
    // Filters become "description (pattern)" entries. filterIndex is one-based, and a value out of
    // range leaves the dialog's own choice.
    std::optional<tFileChoice> PickOpenFile(QWidget* owner, const std::string& startDir,
                                            const std::string& fileName,
                                            const std::vector<std::pair<std::string, std::string>>& filters,
                                            int filterIndex) override {
        QFileDialog dialog(owner);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(QString::fromStdString(startDir));
        QStringList names;
        for (const auto& [description, pattern] : filters)
            names << QString::fromStdString(description) + QStringLiteral(" (") +
                         QString::fromStdString(pattern) + QLatin1Char(')');
        dialog.setNameFilters(names);
        if (filterIndex >= 1 && filterIndex <= names.size()) dialog.selectNameFilter(names[filterIndex - 1]);
        if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
        // Cancelling, or accepting with no file, gives nothing.
        if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        // indexOf returns -1 when the chosen filter is not in the list, which makes the returned
        // index 0.
        return tFileChoice{dialog.selectedFiles().front().toStdString(),
                           static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1};
    }
};

}  // namespace

tFilePicker& QtFilePicker() {
    // A single picker, built on the first call and shared by every caller.
    static FileDialogPicker picker;
    return picker;
}

void TranslateSettingsForm(QWidget& form, TMultiLang* lang) {
    // With no language engine, or no language chosen, the marks are stripped from the source texts
    // instead.
    if (lang && !lang->LngName().empty())
        lang->TranslateForm(form);
    else
        StripSourceMarks(form);
}

bool StoreSettings(TD& d, const tProgramSettings& edited) {
    // The settings are assigned before SetMessplatz, so the atomic copy is set only after the
    // settings hold the new number.
    d.Settings = edited;
    // The station number is also read by the workers, through its atomic copy.
    d.SetMessplatz(edited.Messplatz);
    // The INI result is passed back, and the settings stay assigned in memory even when writing
    // fails.
    return d.SaveToIni();
}

}  // namespace quorix
