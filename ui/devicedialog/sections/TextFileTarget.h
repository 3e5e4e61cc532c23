#pragma once

// The value-target tab's text file: the file the values are written to and
// its save dialog. Part of TargetTab; it works on the tab's form.

#include "ui/devicedialog/sections/TargetFileDialog.h"

class QWidget;

namespace Ui {
class TargetTab;
}

namespace quorix {

class tDevice;

class TextFileTarget {
  public:
    // `tab` is the form's widget (the file dialog's parent); `files` shows
    // the file dialog and must outlive the part.
    TextFileTarget(Ui::TargetTab& ui, QWidget& tab, TargetFileChooser& files);

    void Load(const tDevice& device);
    // The file name, and the folder the dialog ended in; `committing` (the
    // dialog's OK) also lets the text output write into the file's folder.
    void Store(tDevice& device, bool committing);

  private:
    void BtnTxtZielFileClick();

    Ui::TargetTab& ui_;
    QWidget& tab_;
    TargetFileChooser& files_;
    TargetFileDialog DlgSaveTxtFile;
};

}  // namespace quorix
