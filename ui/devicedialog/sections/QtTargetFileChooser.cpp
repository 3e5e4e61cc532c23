/*
 * Runs a TargetFileDialog as a modal QFileDialog, in save or open mode by its kind. Each filter is
 * shown as "pattern (pattern)". The dialog starts in the folder of the file name, or else in
 * initialDir, with the name minus its folder preselected. Only on acceptance are the chosen file
 * and the 1-based filter index written back and true returned.
 */
#include "ui/devicedialog/sections/QtTargetFileChooser.h"
#include "ui/runtime/ModalWait.h"

#include <QFileDialog>
#include <QStringList>
#include <algorithm>

namespace quorix {

bool QtTargetFileChooser::Execute(TargetFileDialog& dialog, QWidget* parent) {
    QFileDialog fd(parent);
    const bool save = dialog.kind == TargetFileDialog::Kind::Save;
    fd.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Values are added to the chosen file, never written over it: choosing
    // an existing one is no question.
    fd.setOption(QFileDialog::DontConfirmOverwrite, true);
    fd.setDefaultSuffix(QString::fromStdString(dialog.defaultExt));
    QStringList filters;
    for (const std::string& f : dialog.filters) filters << QString::fromStdString(f + " (" + f + ")");
    fd.setNameFilters(filters);
    if (!filters.isEmpty()) {
        // filterIndex is 1-based and clamped: with three filters, 0 picks the first and 5 the
        // third.
        const int i = std::clamp(dialog.filterIndex, 1, static_cast<int>(filters.size()));
        fd.selectNameFilter(filters.at(i - 1));
    }
    const std::string folder = FolderOf(dialog.fileName);
    fd.setDirectory(QString::fromStdString(folder.empty() ? dialog.initialDir : folder));
    const auto slash = dialog.fileName.find_last_of('/');
    fd.selectFile(QString::fromStdString(slash == std::string::npos ? dialog.fileName
                                                                    : dialog.fileName.substr(slash + 1)));
    if (ExecModal(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    dialog.fileName = fd.selectedFiles().first().toStdString();
    // A filter that is not in the list (index -1) leaves filterIndex as it was.
    const int chosen = static_cast<int>(filters.indexOf(fd.selectedNameFilter()));
    if (chosen >= 0) dialog.filterIndex = chosen + 1;
    return true;
}

}  // namespace quorix
