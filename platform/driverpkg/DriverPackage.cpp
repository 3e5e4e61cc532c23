/*
 * Parses a driver package description line by line into a DriverPackage and checks it before
 * anything is installed from it. A section header decides which rules the following lines obey,
 * and the helpers above hold the name, case and character checks those rules use. Only after the
 * whole text is accepted are the required sections and lines checked. Then each listed rules file
 * must exist as a regular file in the description's folder. The first fault ends the read with its
 * code and leaves `package` partly filled.
 */
#include "platform/driverpkg/DriverPackage.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "platform/files/FolderOf.h"

namespace quorix::driverpkg {
namespace {

std::string trimmed(const std::string& text) {
    // Spaces, tabs and line ends are trimmed, so a file with CRLF endings parses like one with LF,
    // and a line of only blanks becomes empty.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    // The comparison is ASCII-only, and both strings must end together, so "Name" does not match
    // "Names".
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A rules file name the package may carry: no folder part, so a description
// never installs a file from elsewhere.
bool plainRulesName(const std::string& name) {
    constexpr std::string_view suffix = ".rules";
    // Rejects any slash, a leading dot and a name that is only the suffix: "99-x.rules" passes,
    // while "../x.rules" and ".rules" fail.
    if (name.size() <= suffix.size() || name.find('/') != std::string::npos || name[0] == '.') return false;
    return name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool hexWord(const std::string& text) {
    // Exactly four hex digits in either case, such as "0403".
    if (text.size() != 4) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool plainWord(const std::string& text) {
    // Letters, digits, '_' and '-' only, and at least one character, so a value is never empty and
    // holds no space or '='.
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

std::uint32_t ReadDriverPackage(const std::string& descriptionPath, DriverPackage& package) {
    package = DriverPackage{};
    package.folder = folderOf(descriptionPath);
    // The trailing slash lets each rules name be appended directly to form its path.
    if (package.folder.back() != '/') package.folder += '/';
    struct stat st {};
    if (::stat(descriptionPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return errno == EACCES ? kAccessDenied : kFileNotFound;
    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in) return errno == EACCES ? kAccessDenied : kFileNotFound;

    // Lines before the first header are a syntax error, while lines in unknown sections are read
    // past unchecked.
    enum class Section { None, Package, Rules, Trigger, Other } section = Section::None;
    bool havePackage = false, haveRules = false;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return kGeneralSyntax;
            // Names are trimmed and matched without case, so "[ rules ]" opens the Rules section;
            // a section may appear more than once, and its later lines add to it.
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            if (sameIgnoringCase(name, "Package")) {
                section = Section::Package;
                havePackage = true;
            } else if (sameIgnoringCase(name, "Rules")) {
                section = Section::Rules;
                haveRules = true;
            } else if (sameIgnoringCase(name, "Trigger")) {
                section = Section::Trigger;
            } else {
                section = Section::Other;
            }
            continue;
        }
        const auto eq = line.find('=');
        // A line without '=' keeps its whole text as the key, and only the Rules section accepts
        // such lines.
        const std::string key = eq == std::string::npos ? line : trimmed(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : trimmed(line.substr(eq + 1));
        switch (section) {
            case Section::None:
                return kGeneralSyntax;
            case Section::Package:
                if (eq == std::string::npos) return kGeneralSyntax;
                // Other keys are ignored, and a repeated Name overwrites the earlier one.
                if (sameIgnoringCase(key, "Name")) package.name = value;
                break;
            case Section::Rules:
                if (eq != std::string::npos || !plainRulesName(line)) return kGeneralSyntax;
                package.rules.push_back(line);
                break;
            case Section::Trigger:
                if (eq == std::string::npos) return kGeneralSyntax;
                // The values become arguments of udevadm: only plain words.
                if (sameIgnoringCase(key, "Subsystem")) {
                    if (!plainWord(value)) return kGeneralSyntax;
                    package.triggerSubsystem = value;
                } else if (sameIgnoringCase(key, "Vendor")) {
                    if (!hexWord(value)) return kGeneralSyntax;
                    package.triggerVendor = value;
                }
                break;
            case Section::Other:
                break;
        }
    }
    // Missing sections are reported before missing lines, so an empty file gives kSectionNotFound,
    // not kLineNotFound.
    if (!havePackage || !haveRules) return kSectionNotFound;
    if (package.name.empty() || package.rules.empty()) return kLineNotFound;
    // Each file is looked up beside the description; stat follows links, so a link to a regular
    // file passes.
    for (const std::string& rules : package.rules) {
        struct stat file {};
        if (::stat((package.folder + rules).c_str(), &file) != 0 || !S_ISREG(file.st_mode))
            return kFileNotFound;
    }
    return kSuccess;
}

}  // namespace quorix::driverpkg
