/*
 * Shows and takes the tab's template and target file of the spreadsheet output. When the station's
 * global choice is set, Load shows the global files, makes the target edit read-only, disables the
 * choices and starts a 660 ms timer that blinks the global mark; Store then leaves the device's
 * files alone. The two browse buttons run the injected chooser on their own TargetFileDialog. Load
 * sets each dialog's start folder, and Store reads the folders back into the settings. Closing
 * stops the timer.
 */
#include "ui/devicedialog/sections/SpreadsheetFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "engine/datamodule/TD.h"
#include "foundation/PathResolver.h"
#include "ui_TargetTab.h"

namespace quorix {

namespace {
// Language block: FrmEditDevice
constexpr const char* kTxtXlsGlobalHint = "~Für alle Geräte gewählt unter Einstellungen > Excel";
}  // namespace

SpreadsheetFiles::SpreadsheetFiles(Ui::TargetTab& ui, QWidget& tab, TargetFileChooser& files)
    : ui_(ui),
      tab_(tab),
      files_(files),
      DlgOpenXlsVorlage(XlsVorlageDialog()),
      DlgSaveXlsFile(XlsFileDialog()) {
    // Each button has its own dialog object, so the template and target dialogs each keep their
    // folder and name between openings.
    QObject::connect(ui_.BtnXlsZielVorlage, &QPushButton::clicked, &tab_,
                     [this] { Choose(DlgOpenXlsVorlage, *ui_.EdtXlsZielVorlage); });
    QObject::connect(ui_.BtnXlsZielFile, &QPushButton::clicked, &tab_,
                     [this] { Choose(DlgSaveXlsFile, *ui_.EdtXlsZielFile); });
    // The blinking "global" mark must not move what stands beside it.
    QSizePolicy keep = ui_.PnlXlsGlobal->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui_.PnlXlsGlobal->setSizePolicy(keep);
    // Parented to the tab; it runs only while the global files are shown.
    blink_ = new QTimer(&tab_);
    blink_->setInterval(660);
    QObject::connect(blink_, &QTimer::timeout, &tab_, [this] { Blink(); });
}

// The device's own files, or the station's global ones, which this dialog
// only shows.
void SpreadsheetFiles::Load(const tDevice& device) {
    const TD& d = D();
    // One switch decides both which files are shown and whether they can be changed.
    const bool global = d.XlsGlobSlct;
    const std::string vorlage = global ? d.XlsGlobVorlage : device.MwXlsZielVorlage;
    const std::string file = global ? d.XlsGlobFile : device.MwXlsZielFile;
    const bool vorlageSlct = global ? d.XlsGlobVorlageSlct : device.MwXlsZielVorlageSlct;
    ui_.EdtXlsZielVorlage->setText(QString::fromStdString(vorlage));
    ui_.EdtXlsZielFile->setText(QString::fromStdString(file));
    ui_.EdtXlsZielFile->setReadOnly(global);
    (vorlageSlct ? ui_.RBtXlsZielVorlage : ui_.RBtXlsZielFile)->setChecked(true);
    ShowGlobalChoice(global);
    const std::string vorlageDir = FolderOf(vorlage);
    const std::string fileDir = FolderOf(file);
    // The start folder is the folder of the shown file, or else the folder remembered in the
    // settings: an empty template path opens in XlsZielVorlageDir.
    DlgOpenXlsVorlage.initialDir = vorlageDir.empty() ? d.Settings.XlsZielVorlageDir : vorlageDir;
    DlgSaveXlsFile.initialDir = fileDir.empty() ? d.Settings.XlsZielFileDir : fileDir;
}

void SpreadsheetFiles::ShowGlobalChoice(bool global) {
    for (QWidget* w :
         {static_cast<QWidget*>(ui_.RBtXlsZielVorlage), static_cast<QWidget*>(ui_.RBtXlsZielFile),
          static_cast<QWidget*>(ui_.BtnXlsZielVorlage), static_cast<QWidget*>(ui_.BtnXlsZielFile)})
        w->setEnabled(!global);
    // The greyed choice says where it is made.
    const QString globalHint =
        global ? QString::fromStdString(D().Translator().Translate(kTxtXlsGlobalHint, "FrmEditDevice"))
               : QString();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_.RBtXlsZielVorlage), static_cast<QWidget*>(ui_.RBtXlsZielFile),
          static_cast<QWidget*>(ui_.BtnXlsZielVorlage), static_cast<QWidget*>(ui_.BtnXlsZielFile),
          static_cast<QWidget*>(ui_.EdtXlsZielVorlage), static_cast<QWidget*>(ui_.EdtXlsZielFile),
          static_cast<QWidget*>(ui_.PnlXlsGlobal)})
        w->setToolTip(globalHint);
    // The panel starts out visible; each timer tick then flips it.
    ui_.PnlXlsGlobal->setVisible(global);
    if (global)
        blink_->start();
    else
        blink_->stop();
}

void SpreadsheetFiles::Store(tDevice& device, bool committing) {
    TD& d = D();
    // With the global choice the edits hold the station's files, which must not end up in the
    // device.
    if (!d.XlsGlobSlct) {
        device.MwXlsZielVorlageSlct = ui_.RBtXlsZielVorlage->isChecked();
        device.MwXlsZielVorlage = ui_.EdtXlsZielVorlage->text().toStdString();
        device.MwXlsZielFile = ui_.EdtXlsZielFile->text().toStdString();
    }
    // The remembered folders are updated with or without the global choice.
    d.Settings.XlsZielVorlageDir = RememberedFolder(DlgOpenXlsVorlage, d.Settings.XlsZielVorlageDir);
    d.Settings.XlsZielFileDir = RememberedFolder(DlgSaveXlsFile, d.Settings.XlsZielFileDir);
    // A folder taken in the dialog and confirmed replaces one the program
    // INI keeps while its share is not mounted.
    if (committing && !FolderOf(DlgSaveXlsFile.fileName).empty()) d.Settings.Chosen("XlsZielFileDir");
}

// Only the blinking stops; the timer lives as long as the tab.
void SpreadsheetFiles::Closing() {
    blink_->stop();
}

// The dialog opens on the edit's file with the file type chosen last; the
// chosen file and type are taken.
void SpreadsheetFiles::Choose(TargetFileDialog& dialog, QLineEdit& edit) {
    // The dialog starts with the file type chosen last, and an accepted choice becomes the new
    // last type for both dialogs.
    dialog.filterIndex = D().Settings.ExcelExtIdx;
    dialog.fileName = CaseResolvedPath(edit.text().toStdString());
    // A cancel or an empty name leaves the edit and ExcelExtIdx as they were.
    if (!files_.Execute(dialog, &tab_) || dialog.fileName.empty()) return;
    edit.setText(QString::fromStdString(dialog.fileName));
    D().Settings.ExcelExtIdx = dialog.filterIndex;
}

void SpreadsheetFiles::Blink() {
    // Each tick flips the visibility.
    ui_.PnlXlsGlobal->setVisible(!ui_.PnlXlsGlobal->isVisible());
}

}  // namespace quorix
