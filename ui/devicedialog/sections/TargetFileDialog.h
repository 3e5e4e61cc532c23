#pragma once

// The three file dialogs of the value-target tab (spreadsheet template,
// workbook, text file) as plain state, and the seam through which they are
// shown: the program shows a real file dialog, tests answer as an operator
// would. A dialog keeps its file name between uses; the folder of that name
// is what the program remembers as the folder to start in next time.

#include <string>
#include <vector>

class QWidget;

namespace quorix {

struct TargetFileDialog {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string defaultExt;            // without dot, e.g. "XLT"
    std::vector<std::string> filters;  // patterns, e.g. "*.xlt"
    int filterIndex = 1;               // 1-based, as the settings store it
    std::string initialDir;
    std::string fileName;  // in: proposed; out: the one confirmed
};

// The three dialogs as they start.
TargetFileDialog XlsVorlageDialog();
TargetFileDialog XlsFileDialog();
TargetFileDialog TxtFileDialog();

// The folder part of a file name with its trailing "/", empty when the name
// has none ("Default.XLT").
std::string FolderOf(const std::string& fileName);

// The remembered folder after OK: the folder of the dialog's file name, or
// `remembered` unchanged when that name has no folder (a dialog never used
// must not wipe the folder the program remembers).
std::string RememberedFolder(const TargetFileDialog& dialog, const std::string& remembered);

class TargetFileChooser {
  public:
    virtual ~TargetFileChooser() = default;
    // Shows the dialog; true when the operator confirmed a file, whose name
    // and filter index are then in `dialog`.
    virtual bool Execute(TargetFileDialog& dialog, QWidget* parent) = 0;
};

}  // namespace quorix
