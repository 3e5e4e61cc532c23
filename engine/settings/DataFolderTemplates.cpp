/*
 * Copies the spreadsheet templates and the product workbook from the program folder into a user's
 * data folder, creating the data folder's DAT folder first. CopyTemplatesToDataFolder calls
 * EnsureDataDatFolder, then picks the installed copy of each file as the source. It sends every
 * copy through copyWhenMissing, which leaves an existing target alone and only logs a copy that
 * fails.
 */
#include "engine/settings/DataFolderTemplates.h"

#include <filesystem>

#include "foundation/DiagLog.h"
#include "foundation/FileCopy.h"
#include "foundation/PathResolver.h"

namespace quorix {

namespace {

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string inFolder(const std::string& folder, std::string_view relative) {
    // When resolve finds nothing, the plain concatenation is used, so callers always get a path to
    // test or copy to, even before the file exists.
    return PathResolver::resolve(folder, relative).value_or(folder + std::string(relative));
}

// Copies unless the target is there already.
void copyWhenMissing(const std::string& from, const std::string& to) {
    if (isFile(to)) return;
    if (!CopyOneFile(from, to, false)) FrmDiag().AddLog("Copy failed: " + from + " -> " + to);
}

}  // namespace

std::string EnsureDataDatFolder(const std::string& dataDir) {
    const std::string dat = withTrailingSlash(inFolder(dataDir, "DAT"));
    std::error_code ec;
    std::filesystem::create_directories(dat, ec);
    // The result of create_directories is not used; this directory test alone decides whether the
    // DAT path can be returned.
    if (!std::filesystem::is_directory(dat, ec)) {
        FrmDiag().AddLog("Cannot create folder " + dat);
        return {};
    }
    return dat;
}

void CopyTemplatesToDataFolder(const std::string& programDir, const std::string& dataDir,
                               std::string_view productName) {
    const std::string dat = EnsureDataDatFolder(dataDir);
    for (std::string_view name : {"Default.xlt", "Default.xltx"}) {
        const std::string installed = inFolder(programDir, "DAT/" + std::string(name));
        const std::string inData = inFolder(dataDir, name);
        const std::string inDat = dat.empty() ? std::string() : inFolder(dat, name);
        if (isFile(installed)) {
            copyWhenMissing(installed, inData);
            if (!inDat.empty()) copyWhenMissing(installed, inDat);
        } else if (!inDat.empty() && isFile(inDat)) {
            copyWhenMissing(inDat, inData);
        }
    }
    const std::string workbook = std::string(productName) + ".xls";
    const std::string installedBook = inFolder(programDir, "dat/" + workbook);
    if (isFile(installedBook) && !dat.empty()) copyWhenMissing(installedBook, inFolder(dat, workbook));
}

}  // namespace quorix
