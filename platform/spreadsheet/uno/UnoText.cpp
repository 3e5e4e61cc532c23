/*
 * Converts between local paths and file URLs for the UNO backend with osl::FileBase: a failing
 * conversion is an error going one way and an empty path coming back.
 */
#include "platform/spreadsheet/uno/UnoText.h"

#include <osl/file.hxx>

namespace quorix::uno {

OUString fileUrl(const std::filesystem::path& file) {
    std::error_code ec;
    // A relative path is resolved against the working directory and normalised, so "a/../b"
    // becomes "<cwd>/b".
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec).lexically_normal();
    OUString url;
    if (ec || osl::FileBase::getFileURLFromSystemPath(toOUString(absolute.string()), url) !=
                  osl::FileBase::E_None) {
        throw SpreadsheetError("not a usable file name: " + file.string(), SpreadsheetReason::BadFileName,
                               {file.string()});
    }
    return url;
}

std::filesystem::path systemPath(const OUString& url) {
    OUString path;
    // An empty or non-file URL yields an empty path, not an error.
    if (url.isEmpty() || osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
        return {};
    return std::filesystem::path(toUtf8(path));
}

}  // namespace quorix::uno
