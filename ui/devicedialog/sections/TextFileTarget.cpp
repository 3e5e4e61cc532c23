#include "ui/devicedialog/sections/TextFileTarget.h"

#include <QLineEdit>
#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "engine/outputs/TextFileOutput.h"
#include "foundation/PathResolver.h"
#include "ui_TargetTab.h"

namespace quorix {

TextFileTarget::TextFileTarget(Ui::TargetTab& ui, QWidget& tab, TargetFileChooser& files)
    : ui_(ui), tab_(tab), files_(files), DlgSaveTxtFile(TxtFileDialog()) {
    QObject::connect(ui_.BtnTxtZielFile, &QPushButton::clicked, &tab_, [this] { BtnTxtZielFileClick(); });
}

void TextFileTarget::Load(const tDevice& device) {
    DlgSaveTxtFile.initialDir = D().Settings.TxtZielFileDir;
    ui_.EdtTxtZielFile->setText(QString::fromStdString(device.MwTxtZielFile));
}

void TextFileTarget::Store(tDevice& device, bool committing) {
    TD& d = D();
    device.MwTxtZielFile = ui_.EdtTxtZielFile->text().toStdString();
    d.Settings.TxtZielFileDir = RememberedFolder(DlgSaveTxtFile, d.Settings.TxtZielFileDir);
    // A folder taken in the dialog and confirmed replaces one the program
    // INI keeps while its share is not mounted.
    if (committing && !FolderOf(DlgSaveTxtFile.fileName).empty()) d.Settings.Chosen("TxtZielFileDir");
    // The operator's OK confirms the file, typed or chosen: its folder takes
    // values from now on, beside the folders confirmed before.
    if (committing) d.TextFileOutput().AllowTargetFolder(device.MwTxtZielFile);
}

void TextFileTarget::BtnTxtZielFileClick() {
    // A typed name may differ in case from the folder on disk: the chooser
    // opens in the folder that is really there.
    const std::string name = CaseResolvedPath(ui_.EdtTxtZielFile->text().toStdString());
    const std::string folder = FolderOf(name);
    if (!folder.empty()) DlgSaveTxtFile.initialDir = folder;
    DlgSaveTxtFile.fileName = name;
    if (!files_.Execute(DlgSaveTxtFile, &tab_) || DlgSaveTxtFile.fileName.empty()) return;
    ui_.EdtTxtZielFile->setText(QString::fromStdString(DlgSaveTxtFile.fileName));
}

}  // namespace quorix
