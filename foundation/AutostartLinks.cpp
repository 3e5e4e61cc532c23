/*
 * Reads, writes and removes XDG autostart entries, and converts an argument vector to and from the
 * Exec value those entries hold. CreateAutostartLink splits the argument text at blanks, quotes
 * each argument with quoteArgument, joins the results, applies the value escapes of escapeValue
 * and writes the entry atomically. AutostartLinkExists reads the file back, finds Exec= in the
 * [Desktop Entry] group and runs ParseDesktopExecValue, which undoes both layers in reverse order.
 * The reading, writing and deleting functions check the name with isPlainName before building any
 * path.
 */
#include "foundation/AutostartLinks.h"

#include <filesystem>

#include "foundation/DiagLog.h"
#include "foundation/ProgramFolders.h"
#include "platform/files/AtomicFile.h"

namespace quorix {
namespace {

// Rejects an empty name, "." and "..", any '/' and any control character below 32, so the name
// stays one path component and cannot break a line of the entry.
bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// Returns an empty result when the folder is unknown, and callers treat that as no folder.
// Example: folder D and name N give D/N.desktop.
std::string entryPath(SpecialFolder folder, std::string_view name) {
    const std::string dir = GetSpecialFolderDir(folder);
    return dir.empty() ? std::string() : dir + "/" + std::string(name) + ".desktop";
}

// Escapes of a string value: backslash and control characters.
std::string escapeValue(std::string_view s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Spaces pass unchanged here; only unescapeValue reads the \s escape back.
                out += c;
        }
    }
    return out;
}

// Reverses escapeValue and also accepts \s for a space. An unknown escape keeps the escaped
// character, so \x gives x, and a trailing lone backslash is kept as it is.
std::string unescapeValue(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // The pre-increment skips the backslash, so the switch sees the escaped character.
        switch (s[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += s[i];
        }
    }
    return out;
}

// An argument in the Exec quoting: double quotes around anything holding a
// reserved character, with ", `, $ and \ escaped inside; "%" doubled always,
// since a single one would be a field code.
std::string quoteArgument(std::string_view arg) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string doubled;
    // Doubling comes first, so 50% becomes 50%% whether or not the argument is quoted afterwards.
    for (const char c : arg) doubled += c == '%' ? std::string("%%") : std::string(1, c);
    // An empty argument is still quoted as "", so it survives as a word of its own. Example:
    // /opt/app passes unquoted, while my file becomes "my file".
    if (!arg.empty() && arg.find_first_of(reserved) == std::string_view::npos) return doubled;
    std::string out = "\"";
    for (const char c : doubled) {
        // Inside double quotes only these four characters keep a special meaning, so each one gets
        // a backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Splits at spaces and tabs only, without interpreting quotes. Runs of blanks produce no empty
// parts, so "a  b" gives two parts and an all-blank text gives none.
std::vector<std::string> splitAtBlanks(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

}  // namespace

// Quoting is applied per argument before the value escapes, so a backslash added by quoting is
// written to the file as two backslashes.
std::string DesktopExecValue(const std::vector<std::string>& argv) {
    std::string exec;
    for (const auto& arg : argv) {
        if (!exec.empty()) exec += ' ';
        exec += quoteArgument(arg);
    }
    return escapeValue(exec);
}

// Undoes the value escapes first, then splits the Exec quoting. Outside quotes a space ends an
// argument and a double quote opens a quoted span; inside a span a backslash takes the next
// character literally. A span can join an unquoted run, so a"b c" gives the single argument ab c.
bool ParseDesktopExecValue(std::string_view value, std::vector<std::string>& argv) {
    const std::string exec = unescapeValue(value);
    argv.clear();
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            // Setting inArg here keeps an empty quoted "" as an empty argument instead of dropping
            // it.
            quoted = inArg = true;
        } else if (c == ' ') {
            if (inArg) argv.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    // An unclosed quote makes the value malformed, and argv then keeps the arguments finished
    // before it.
    if (quoted) return false;
    if (inArg) argv.push_back(std::move(current));
    // Turns the %% written by quoteArgument back into a single %, and keeps a lone % as it is, so
    // 100% and 100%% both read back as 100%.
    for (auto& arg : argv) {
        std::string plain;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            plain += arg[i];
            if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') ++i;
        }
        arg = std::move(plain);
    }
    // An empty or all-blank value gives false with argv empty.
    return !argv.empty();
}

// Scans the file line by line and tracks whether the current group header is exactly [Desktop
// Entry]. The first Exec= line of that group decides the result, and no later line is read.
bool AutostartLinkExists(std::string_view name, std::string& args) {
    if (!isPlainName(name)) return false;
    std::string bytes, error;
    if (!readWholeFile(entryPath(SpecialFolder::Startup, name), bytes, error)) return false;
    std::size_t pos = 0;
    bool inEntry = false;
    while (pos < bytes.size()) {
        // The last line may lack a newline; pos then moves past the end, which ends the loop.
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        // Any line starting with '[' opens a new group, so an Exec= line inside another group is
        // skipped.
        if (!line.empty() && line.front() == '[') inEntry = line == "[Desktop Entry]";
        if (!inEntry || line.substr(0, 5) != "Exec=") continue;
        std::vector<std::string> argv;
        if (!ParseDesktopExecValue(line.substr(5), argv)) return false;
        args.clear();
        // Drops argv[0], the program, and joins the rest with single spaces. Example: Exec=/opt/q
        // -min "a b" gives args -min a b.
        for (std::size_t i = 1; i < argv.size(); ++i) args += (i > 1 ? " " : "") + argv[i];
        return true;
    }
    return false;
}

std::string AutostartLinkFile(std::string_view name) {
    return entryPath(SpecialFolder::Startup, name);
}

bool CreateAutostartLink(const std::string& target, std::string_view name, std::string_view args,
                         FileFailure* why) {
    // Every failure path passes through here: the failure text goes to the diagnostic log and,
    // when why is given, is moved into it.
    const auto fail = [why](FileFailure failure) {
        FrmDiag().AddLog("Autostart entry not written: " + failure.text);
        if (why) *why = std::move(failure);
        return false;
    };
    // Never from the program's own names: said as it is.
    if (!isPlainName(name))
        return fail({FileFailure::Step::None, {}, {}, "not a plain file name: " + std::string(name)});
    const std::string path = entryPath(SpecialFolder::Startup, name);
    if (path.empty())
        return fail({FileFailure::Step::NoFolder, std::string(name) + ".desktop", {}, "no autostart folder"});
    // argv[0] is the target as given; args are split only at blanks, so no added argument can
    // contain a blank.
    std::vector<std::string> argv{target};
    for (auto& a : splitAtBlanks(args)) argv.push_back(std::move(a));
    // The target's parent folder becomes Path=, the working folder of the started program; a bare
    // file name gives an empty Path.
    const std::string folder = std::filesystem::path(target).parent_path().string();
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + escapeValue(name) +
                             "\nExec=" + DesktopExecValue(argv) + "\nPath=" + escapeValue(folder) +
                             "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    std::error_code ec;
    // Errors from creating the folder are ignored here, and writeFileAtomically then reports any
    // resulting failure.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FileFailure failure;
    if (!writeFileAtomically(path, text, failure)) return fail(std::move(failure));
    return true;
}

bool DeleteAutostartLink(std::string_view name) {
    // An invalid name is reported as success, and nothing is removed.
    if (!isPlainName(name)) return true;
    // Tries both the user folder and the all-users folder; a missing file or a removal error is
    // ignored through ec.
    for (const SpecialFolder folder : {SpecialFolder::Startup, SpecialFolder::CommonStartup}) {
        const std::string path = entryPath(folder, name);
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
    return true;
}

}  // namespace quorix
