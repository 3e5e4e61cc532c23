/*
 * Edits the global Excel target with the usual InitData, run modally, GetData order. InitData
 * copies the data module's global target and the row/column style into the controls, and works out
 * where each file picker starts. The two browse buttons fill the template or workbook edit and
 * write the chosen filter index straight into the live settings. ShowEditExcel stores the target
 * in the data module, and the edited settings through StoreSettings, only when the dialog is
 * accepted.
 */
#include "ui/settings/TFrmEditExcel.h"
#include "ui/runtime/ModalWait.h"

#include <QPushButton>

#include "engine/datamodule/TD.h"
#include "platform/files/FolderOf.h"
#include "ui_TFrmEditExcel.h"

namespace quorix {
namespace {

// The folder a picker starts in: that of the chosen file, else the default.
std::string startFolder(const std::string& file, const std::string& otherwise) {
    // An empty file path gives the settings' default folder; otherwise the chosen file's folder is
    // used.
    return file.empty() ? otherwise : folderOf(file, "");
}

// A long path is read in the edit's tool tip.
void showPathHint(QLineEdit& edit) {
    edit.setToolTip(edit.text());
}

}  // namespace

TFrmEditExcel::TFrmEditExcel(QWidget* owner, tFilePicker& files, tProgramSettings& live)
    : QDialog(owner), ui_(std::make_unique<Ui::TFrmEditExcel>()), files_(files), live_(live) {
    ui_->setupUi(this);
    // GetData never reads this button, so the choice is shown but not kept.
    ui_->RBtPunkt->setChecked(true);
    for (QLineEdit* edit : {ui_->EdtXltGlobVorlage, ui_->EdtXlsGlobFile})
        connect(edit, &QLineEdit::textChanged, this, [edit] { showPathHint(*edit); });
    connect(ui_->BtnXltGlobVorlage, &QPushButton::clicked, this, [this] { BtnXltGlobVorlageClick(); });
    connect(ui_->BtnXlsGlobFile, &QPushButton::clicked, this, [this] { BtnXlsGlobFileClick(); });
    connect(ui_->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditExcel::~TFrmEditExcel() = default;

tExcelGlobal tExcelGlobal::Of(const TD& d) {
    return {d.XlsGlobSlct, d.XlsGlobVorlageSlct, d.XlsGlobVorlage, d.XlsGlobFile};
}

void tExcelGlobal::StoreIn(TD& d) const {
    d.XlsGlobSlct = XlsGlobSlct;
    d.XlsGlobVorlageSlct = XlsGlobVorlageSlct;
    d.XlsGlobVorlage = XlsGlobVorlage;
    d.XlsGlobFile = XlsGlobFile;
}

void TFrmEditExcel::InitData(const tExcelGlobal& g, const tProgramSettings& s) {
    ui_->CBxXlsGlobSlct->setChecked(g.XlsGlobSlct);
    (g.XlsGlobVorlageSlct ? ui_->RBtXltGlobVorlage : ui_->RBtXlsGlobFile)->setChecked(true);
    ui_->EdtXltGlobVorlage->setText(QString::fromStdString(g.XlsGlobVorlage));
    ui_->EdtXlsGlobFile->setText(QString::fromStdString(g.XlsGlobFile));
    ui_->CBxZ1S1->setChecked(s.MwXlsColInNum);
    // Worked out only here: a file picked later does not move where the next picker starts, though
    // the picker also gets the edit's current text.
    vorlageDir_ = startFolder(g.XlsGlobVorlage, s.XlsZielVorlageDir);
    fileDir_ = startFolder(g.XlsGlobFile, s.XlsZielFileDir);
}

void TFrmEditExcel::GetData(tExcelGlobal& g, tProgramSettings& s) const {
    g.XlsGlobSlct = ui_->CBxXlsGlobSlct->isChecked();
    g.XlsGlobVorlageSlct = ui_->RBtXltGlobVorlage->isChecked();
    g.XlsGlobVorlage = ui_->EdtXltGlobVorlage->text().toStdString();
    g.XlsGlobFile = ui_->EdtXlsGlobFile->text().toStdString();
    s.MwXlsColInNum = ui_->CBxZ1S1->isChecked();
}

void TFrmEditExcel::browse(QLineEdit& edit, const std::string& startDir,
                           const std::vector<std::pair<std::string, std::string>>& filters) {
    const auto choice =
        files_.PickOpenFile(this, startDir, edit.text().toStdString(), filters, live_.ExcelExtIdx);
    // A cancelled picker or an empty name leaves both the edit and the shared filter index
    // untouched.
    if (!choice || choice->fileName.empty()) return;
    edit.setText(QString::fromStdString(choice->fileName));
    live_.ExcelExtIdx = choice->filterIndex;
}

void TFrmEditExcel::BtnXltGlobVorlageClick() {
    browse(*ui_->EdtXltGlobVorlage, vorlageDir_,
           {{"*.xlt", "*.xlt"}, {"*.xltx", "*.xltx"}, {"*.xltm", "*.xltm"}});
}

void TFrmEditExcel::BtnXlsGlobFileClick() {
    browse(*ui_->EdtXlsGlobFile, fileDir_, {{"*.xls", "*.xls"}, {"*.xlsx", "*.xlsx"}, {"*.xlsm", "*.xlsm"}});
}

bool ShowEditExcel(const tSettingsDialogEnv& env, TD& d) {
    TFrmEditExcel form(env.owner, env.filePicker(), d.Settings);
    TranslateSettingsForm(form, env.lang);
    form.InitData(tExcelGlobal::Of(d), d.Settings);
    // On Cancel nothing is read back; only a filter index written by browse remains.
    if (ExecModal(form) != QDialog::Accepted) return false;
    tExcelGlobal global = tExcelGlobal::Of(d);
    // Copied after the dialog closed, so the filter index browse wrote into d.Settings is part of
    // what StoreSettings stores.
    tProgramSettings edited = d.Settings;
    form.GetData(global, edited);
    global.StoreIn(d);
    StoreSettings(d, edited);
    return true;
}

}  // namespace quorix
