/*
 * Keeps the COM-number-to-device-path table behind one mutex, and each accessor holds the lock
 * only for a single lookup, update or copy. Workers therefore see the table as it stood either
 * before or after any change. Entries from the [COM] section go through parseKey and then set, via
 * applyEntries. replaceWith builds the new table in a private instance and swaps it in under the
 * lock.
 */
#include "platform/serial/ComPortMap.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace quorix {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool validPath(std::string_view path) {
    // An absolute path with no embedded NUL, since a NUL would end the name early wherever it is
    // used as a C string.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

// No number stands for a device unless PORTS.INI says so: a PC makes
// /dev/ttyS0 and /dev/ttyS1 whether or not a gauge is wired to them (often
// whether or not a UART is there), and a default entry would show a gauge row
// nobody asked for.
std::map<int, std::string> defaults() {
    return {};
}

}  // namespace

ComPortMap::ComPortMap() : map_(defaults()) {}

ComPortMap& ComPortMap::global() {
    // Built on the first call; C++ runs this initialization once even when threads race to it.
    static ComPortMap map;
    return map;
}

std::optional<std::string> ComPortMap::pathOf(int com) const {
    std::lock_guard lock(mutex_);
    const auto it = map_.find(com);
    if (it == map_.end()) return std::nullopt;
    return it->second;
}

std::optional<int> ComPortMap::comOf(std::string_view path) const {
    // Works on a copy, so the filesystem calls below run without holding the lock.
    const auto all = entries();
    for (const auto& [com, mapped] : all) {
        if (mapped == path) return com;
    }
    std::error_code ec;
    // canonical follows links, so a by-id name and the /dev/tty file it points to compare equal; a
    // path that does not resolve yields none.
    const auto target = std::filesystem::canonical(std::filesystem::path(path), ec);
    if (ec) return std::nullopt;
    for (const auto& [com, mapped] : all) {
        std::error_code ec2;
        // Mapped paths that no longer resolve are skipped rather than ending the search.
        if (std::filesystem::canonical(mapped, ec2) == target && !ec2) return com;
    }
    return std::nullopt;
}

bool ComPortMap::set(int com, std::string path) {
    // Checked before locking; a refused call leaves the map untouched, e.g. set(0, "/dev/ttyS0")
    // or set(5, "ttyUSB0") returns false.
    if (com < 1 || com > kMaxComNumber || !validPath(path)) return false;
    std::lock_guard lock(mutex_);
    map_[com] = std::move(path);
    return true;
}

void ComPortMap::erase(int com) {
    std::lock_guard lock(mutex_);
    map_.erase(com);
}

void ComPortMap::reset() {
    std::lock_guard lock(mutex_);
    map_ = defaults();
}

std::map<int, std::string> ComPortMap::entries() const {
    std::lock_guard lock(mutex_);
    return map_;
}

std::optional<int> ComPortMap::parseKey(std::string_view key) {
    key = trim(key);
    // At least "COM" plus one digit.
    if (key.size() < 4) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(key[i])) != "COM"[i]) return std::nullopt;
    }
    const auto digits = key.substr(3);
    // A leading zero is refused, so "COM01" never aliases COM1 and "COM0" is refused.
    if (digits.front() == '0') return std::nullopt;
    int n = 0;
    // Every character must be consumed: "COM3x" stops at x and is refused; "COM-1" parses to -1
    // and fails the range check.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (n < 1 || n > kMaxComNumber) return std::nullopt;
    return n;
}

std::vector<std::string> ComPortMap::applyEntries(const std::vector<Entry>& entries) {
    std::vector<std::string> rejected;
    for (const auto& [key, value] : entries) {
        const auto com = parseKey(key);
        if (!com) {
            rejected.push_back("COM port map: key \"" + key + "\" is not COM1 to COM256");
            continue;
        }
        const auto path = trim(value);
        // A blank value unmaps the number instead of being rejected, so "COM3 = " removes COM3.
        if (path.empty()) {
            erase(*com);
            continue;
        }
        // set repeats the range check and refuses a relative path such as "ttyUSB0".
        if (!set(*com, std::string(path))) {
            rejected.push_back("COM port map: " + key + " = \"" + value +
                               "\" is not an absolute device path");
        }
    }
    return rejected;
}

std::vector<std::string> ComPortMap::replaceWith(const std::vector<Entry>& entries) {
    // Applying to a fresh, empty map leaves numbers absent from the entries unmapped, and this
    // map's lock is held only for the swap.
    ComPortMap next;
    auto rejected = next.applyEntries(entries);
    std::map<int, std::string> taken = next.entries();
    std::lock_guard lock(mutex_);
    map_.swap(taken);
    return rejected;
}

}  // namespace quorix
