/*
 * Builds the three target-file dialogs in their starting state, and derives the folder the program
 * remembers from the file name a dialog confirmed.
 */
#include "ui/devicedialog/sections/TargetFileDialog.h"

namespace quorix {

TargetFileDialog XlsVorlageDialog() {
    return {TargetFileDialog::Kind::Open, "XLT", {"*.xlt", "*.xltx", "*.xltm"}, 1, {}, "Default.XLT"};
}

TargetFileDialog XlsFileDialog() {
    return {TargetFileDialog::Kind::Save, "XLS", {"*.xls", "*.xlsx", "*.xlsm"}, 1, {}, "Noname.xls"};
}

TargetFileDialog TxtFileDialog() {
    return {TargetFileDialog::Kind::Save, "TXT", {"*.txt"}, 1, {}, "Noname.txt"};
}

std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    // Only '/' separates folders: "/data/run.xls" gives "/data/", while "run.xls" or a name with
    // only backslashes gives "".
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string RememberedFolder(const TargetFileDialog& dialog, const std::string& remembered) {
    const std::string folder = FolderOf(dialog.fileName);
    return folder.empty() ? remembered : folder;
}

}  // namespace quorix
