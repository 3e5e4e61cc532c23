#pragma once

// The value-target tab's spreadsheet files: the template or the file the
// values go into, chosen per gauge or, with the station's global choice,
// only shown (greyed, with a blinking mark saying where they are chosen).
// Part of TargetTab; it works on the tab's form.

#include "ui/devicedialog/sections/TargetFileDialog.h"

class QLineEdit;
class QTimer;
class QWidget;

namespace Ui {
class TargetTab;
}

namespace quorix {

class tDevice;

class SpreadsheetFiles {
  public:
    // `tab` is the form's widget (the file dialogs' parent); `files` shows
    // the file dialogs and must outlive the part.
    SpreadsheetFiles(Ui::TargetTab& ui, QWidget& tab, TargetFileChooser& files);

    void Load(const tDevice& device);
    // The device's own choice (not the global one) and the folders the
    // dialogs ended in; `committing` (OK) makes a folder taken in the
    // workbook dialog the operator's choice for the program INI.
    void Store(tDevice& device, bool committing);
    // The dialog closes: the mark stops blinking.
    void Closing();

  private:
    void Choose(TargetFileDialog& dialog, QLineEdit& edit);
    void ShowGlobalChoice(bool global);
    void Blink();

    Ui::TargetTab& ui_;
    QWidget& tab_;
    TargetFileChooser& files_;
    TargetFileDialog DlgOpenXlsVorlage;
    TargetFileDialog DlgSaveXlsFile;
    QTimer* blink_ = nullptr;
};

}  // namespace quorix
