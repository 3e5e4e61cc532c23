/*
 * Answers registry-style lookups on Linux for two keys only. kSerialCommKey lists the serial ports
 * found in the sysfs tty class as "\Device\<kind><n>|COM<m>" lines, and kComNameArbiterKey yields
 * a ComDB value read from a file. The kind comes from the tty's driver symlink and the COM number
 * from a callback, by default /dev/ttyS<n> as COM n+1. Only RegRoot::LocalMachine is answered, and
 * sysfs is scanned again on every call.
 */
#include "foundation/LinuxSystemInfo.h"

#include <algorithm>
#include <filesystem>

#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"
#include "platform/files/AtomicFile.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Key paths compare case-insensitively with leading and trailing backslashes ignored, so
// "\HARDWARE\X\" matches "hardware\x".
bool sameKey(std::string_view a, std::string_view b) {
    auto trimSlashes = [](std::string_view s) {
        while (!s.empty() && s.front() == '\\') s.remove_prefix(1);
        while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
        return s;
    };
    return PathResolver::sameNameIgnoringCase(trimSlashes(a), trimSlashes(b));
}

// The trailing number of a tty name ("ttyUSB12" -> 12); -1 when none.
int trailingNumber(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    // A name without trailing digits, or with more than six, gives -1; the cap keeps stoi within
    // int range.
    if (start == name.size() || name.size() - start > 6) return -1;
    return std::stoi(std::string(name.substr(start)));
}

std::string readTrimmed(const fs::path& file) {
    std::string bytes, error;
    // An unreadable file gives an empty text.
    if (!readWholeFile(file.string(), bytes, error)) return {};
    return std::string(TNewIniFile::TrimIdent(bytes));
}

std::string driverName(const fs::path& tty) {
    std::error_code ec;
    // The last component of the driver link names the driver; a tty without device/driver gives an
    // empty name.
    const fs::path driver = fs::read_symlink(tty / "device" / "driver", ec);
    return ec ? std::string() : driver.filename().string();
}

}  // namespace

LinuxSystemInfo::LinuxSystemInfo(std::string sysfsRoot, std::string comDbFile, ComNumberOf comNumberOf)
    : sysfsRoot_(std::move(sysfsRoot)),
      comDbFile_(std::move(comDbFile)),
      comNumberOf_(std::move(comNumberOf)) {
    // An empty callback is replaced, so comNumberOf_ is always callable.
    if (!comNumberOf_) comNumberOf_ = &LinuxSystemInfo::defaultComNumber;
}

int LinuxSystemInfo::defaultComNumber(const std::string& devicePath) {
    constexpr std::string_view prefix = "/dev/ttyS";
    if (devicePath.compare(0, prefix.size(), prefix) != 0) return 0;
    const int n = trailingNumber(devicePath);
    // "/dev/ttyS0" gives 1 and "/dev/ttyS255" gives 256; a larger number or any other device gives
    // 0, meaning no COM port.
    return n >= 0 && n < 256 && devicePath.size() > prefix.size() ? n + 1 : 0;
}

std::vector<std::string> LinuxSystemInfo::serialCommLines() const {
    std::vector<std::pair<std::string, std::string>> ports;  // tty name, value name
    std::error_code ec;
    // A missing sysfs directory sets ec, and the loop then runs zero times.
    for (const auto& entry : fs::directory_iterator(fs::path(sysfsRoot_) / "class" / "tty", ec)) {
        const std::string tty = entry.path().filename().string();
        const int index = trailingNumber(tty);
        if (index < 0) continue;
        std::string kind;
        // rfcomm ttys are taken without looking at a driver.
        if (tty.compare(0, 6, "rfcomm") == 0) {
            kind = "BthModem";
        } else {
            const std::string driver = driverName(entry.path());
            if (driver.empty()) continue;  // a virtual terminal, no port
            if (driver == "cp210x")
                kind = "Silabser";
            else if (driver == "ftdi_sio")
                kind = "VCP";
            else if (driver == "cdc_acm")
                kind = "USBSER";
            else if (driver == "serial8250" || driver == "serial" || driver.compare(0, 3, "pnp") == 0)
                kind = "Serial";
            else
                kind = driver;
            // An on-board UART slot without hardware reports port type 0.
            if (kind == "Serial" && readTrimmed(entry.path() / "type") == "0") continue;
        }
        std::string number = std::to_string(index);
        // Only USBSER numbers are padded to three digits: ttyACM7 gives "\Device\USBSER007", while
        // ttyUSB12 on ftdi_sio gives "\Device\VCP12".
        if (kind == "USBSER") number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
        ports.emplace_back(tty, "\\Device\\" + kind + number);
    }
    // Sorting by tty name makes the order independent of directory order; it is string order, so
    // ttyS10 comes before ttyS2.
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> lines;
    for (const auto& [tty, valueName] : ports) {
        const int com = comNumberOf_("/dev/" + tty);
        // Ports whose callback gives no positive COM number are left out.
        if (com > 0) lines.push_back(valueName + "|COM" + std::to_string(com));
    }
    return lines;
}

bool LinuxSystemInfo::GetRegValueList(RegRoot root, std::string_view keyPath,
                                      std::vector<std::string>& list) const {
    // Cleared first, so any false result leaves the list empty.
    list.clear();
    if (root != RegRoot::LocalMachine) return false;
    if (sameKey(keyPath, kSerialCommKey)) {
        list = serialCommLines();
    } else if (sameKey(keyPath, kComNameArbiterKey)) {
        std::string comDb;
        if (GetRegValueStr(root, keyPath, "ComDB", comDb)) list.push_back("ComDB|" + comDb);
    }
    // True only when at least one line was found.
    return !list.empty();
}

bool LinuxSystemInfo::GetRegValueStr(RegRoot root, std::string_view keyPath, std::string_view valueName,
                                     std::string& value) const {
    if (root != RegRoot::LocalMachine) return false;
    if (sameKey(keyPath, kComNameArbiterKey) && PathResolver::sameNameIgnoringCase(valueName, "ComDB")) {
        std::string bytes, error;
        // An unreadable ComDB file gives false and leaves value untouched.
        if (!readWholeFile(comDbFile_, bytes, error)) return false;
        value = std::string(TNewIniFile::TrimIdent(bytes));
        return true;
    }
    if (sameKey(keyPath, kSerialCommKey)) {
        for (const auto& line : serialCommLines()) {
            const std::size_t bar = line.find('|');
            if (PathResolver::sameNameIgnoringCase(std::string_view(line).substr(0, bar), valueName)) {
                // Every line from serialCommLines has a bar, so the value is the text after it,
                // such as "COM3".
                value = line.substr(bar + 1);
                return true;
            }
        }
    }
    return false;
}

}  // namespace quorix
