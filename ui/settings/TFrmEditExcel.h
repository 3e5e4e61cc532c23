#pragma once

#include <QDialog>
#include <memory>

#include "engine/settings/ProgramSettings.h"
#include "ui/settings/SettingsDialogEnv.h"

class QLineEdit;

namespace Ui {
class TFrmEditExcel;
}

namespace quorix {

// The global Excel target as the data module keeps it (with the station).
struct tExcelGlobal {
    bool XlsGlobSlct = true;
    bool XlsGlobVorlageSlct = true;
    std::string XlsGlobVorlage;
    std::string XlsGlobFile;

    static tExcelGlobal Of(const TD& d);
    void StoreIn(TD& d) const;
};

// The global Excel target: on or off, opened as a template or as a workbook,
// the two files, and the row/column reference style. The file type last
// chosen in either file dialog is kept in the data module at once (both
// dialogs share it), also when this dialog is then cancelled. The decimal
// separator is shown only: the Excel output always writes ".".
class TFrmEditExcel final : public QDialog {
  public:
    // `live`: the data module's settings, for the shared file type.
    TFrmEditExcel(QWidget* owner, tFilePicker& files, tProgramSettings& live);
    ~TFrmEditExcel() override;

    void InitData(const tExcelGlobal& global, const tProgramSettings& settings);
    void GetData(tExcelGlobal& global, tProgramSettings& settings) const;

    void BtnXltGlobVorlageClick();
    void BtnXlsGlobFileClick();

    Ui::TFrmEditExcel& ui() { return *ui_; }

  private:
    void browse(QLineEdit& edit, const std::string& startDir,
                const std::vector<std::pair<std::string, std::string>>& filters);

    std::unique_ptr<Ui::TFrmEditExcel> ui_;
    tFilePicker& files_;
    tProgramSettings& live_;
    std::string vorlageDir_;
    std::string fileDir_;
};

// The menu item: true when confirmed (then stored).
bool ShowEditExcel(const tSettingsDialogEnv& env, TD& d);

}  // namespace quorix
