#include "tools/elvarin/Elvarin.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/FileCopy.h"

namespace quorix::elvarin {
namespace {

bool endsWithIgnoringCase(const std::string& name, std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = name[name.size() - suffix.size() + i];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string FindSetupProgram(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (endsWithIgnoringCase(name, kSetupExtension) && !entry.is_directory(ec)) names.push_back(name);
    }
    if (names.empty()) return {};
    return *std::min_element(names.begin(), names.end());
}

std::string TempFolder(const std::optional<std::string>& tempVar) {
    // Without the variable the copy would go to the root folder: /tmp is
    // the temporary folder every user can write.
    if (!tempVar || tempVar->empty()) return "/tmp";
    return *tempVar;
}

std::vector<std::string> HandedOnArguments(const std::vector<std::string>& args) {
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += args[i];
    }
    std::vector<std::string> split;
    std::size_t pos = 0;
    while (pos < joined.size()) {
        const std::size_t start = joined.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        const std::size_t end = joined.find_first_of(" \t", start);
        split.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
        pos = end == std::string::npos ? joined.size() : end;
    }
    return split;
}

int ElvarinMain(const std::vector<std::string>& args, const ElvarinPlace& place, SetupStarter& starter,
                ElvarinMessages& messages) {
    const std::string tempDir = TempFolder(place.tempVar);
    const std::string found = FindSetupProgram(place.currentDir);
    if (found.empty()) {
        messages.ShowMessage("Error copying \"\"");
        return 0;
    }

    // A stale copy must not reach the setup program, whether or not a new
    // one follows.
    const std::string target = tempDir + "/" + kPlusFile;
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        messages.Log("Cannot delete \"" + target + "\": " + std::strerror(errno));
    const std::string source = place.currentDir + "/" + kPlusFile;
    if (::access(source.c_str(), F_OK) == 0 && !CopyOneFile(source, target, true))
        messages.Log("Error copying \"" + source + "\" to \"" + target + "\"");

    if (auto error = starter.Start(place.currentDir + "/" + found, HandedOnArguments(args))) {
        messages.ShowError(*error);
        return 1;
    }
    return 0;
}

}  // namespace quorix::elvarin
