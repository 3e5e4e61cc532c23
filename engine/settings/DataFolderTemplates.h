#pragma once

// The files a new data folder gets from the installation at start: the
// spreadsheet templates Default.xlt and Default.xltx (in the data folder and
// in its DAT folder) and the product workbook in DAT. A file already in the
// data folder is never replaced, and the program folder keeps its copies,
// so a second user of the same installation gets them too.

#include <string>
#include <string_view>

namespace quorix {

// The data folder's DAT folder (an existing "dat" of any letter case is
// used), created when missing; ends with "/". Empty when it cannot be made.
std::string EnsureDataDatFolder(const std::string& dataDir);

// `programDir` and `dataDir` end with "/". `productName` names the workbook
// (productName + ".xls"). Copies what is missing; failures are logged.
void CopyTemplatesToDataFolder(const std::string& programDir, const std::string& dataDir,
                               std::string_view productName);

}  // namespace quorix
