/*
 * Copies one regular file and reports every filesystem failure as false rather than throwing.
 */
#include "foundation/FileCopy.h"

#include <filesystem>

namespace quorix {

bool CopyOneFile(const std::string& source, const std::string& dest, bool overwrite) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Directories and missing sources are not regular files.
    if (!fs::is_regular_file(source, ec)) return false;
    const auto options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    // Without overwrite, an existing target makes copy_file fail and set ec.
    return fs::copy_file(source, dest, options, ec) && !ec;
}

}  // namespace quorix
