#include "platform/serial/SerialDevicesPresent.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

namespace quorix {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kKinds = {"ttyUSB", "ttyACM", "ttyS", "rfcomm"};

// The kind's rank and the device's number ("ttyUSB12" -> {0, 12}); none for
// a tty that is not a serial device of these kinds.
std::optional<std::pair<int, long>> RankOf(std::string_view tty) {
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        if (tty.substr(0, kKinds[k].size()) != kKinds[k]) continue;
        const std::string_view digits = tty.substr(kKinds[k].size());
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::pair{static_cast<int>(k), std::stol(std::string(digits))};
    }
    return std::nullopt;
}

// An on-board port slot has a UART behind it when the kernel gave it a type.
bool UartFound(const fs::path& classEntry) {
    std::ifstream in(classEntry / "type");
    int type = 0;
    return static_cast<bool>(in >> type) && type != 0;
}

// The by-id names of the device files they lead to.
std::map<fs::path, std::string> ByIdNames(const fs::path& devRoot) {
    std::map<fs::path, std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(devRoot / "serial" / "by-id", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ignored;
        const fs::path target = fs::canonical(it->path(), ignored);
        if (ignored) continue;
        // Of two names for one device the first in order is kept, so the
        // choice does not depend on the directory's order.
        const std::string name = it->path().string();
        auto [pos, inserted] = names.emplace(target, name);
        if (!inserted && name < pos->second) pos->second = name;
    }
    return names;
}

}  // namespace

std::vector<tSerialDevicePresent> SerialDevicesPresent(const std::string& sysfsRoot,
                                                       const std::string& devRoot) {
    struct Found {
        std::pair<int, long> rank;
        tSerialDevicePresent device;
    };
    std::vector<Found> found;
    const fs::path dev(devRoot);
    const auto byId = ByIdNames(dev);
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(sysfsRoot) / "class" / "tty", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string tty = it->path().filename().string();
        const auto rank = RankOf(tty);
        if (!rank) continue;
        if (kKinds[static_cast<std::size_t>(rank->first)] == "ttyS" && !UartFound(it->path())) continue;
        const fs::path file = dev / tty;
        std::error_code missing;
        if (!fs::exists(file, missing)) continue;
        std::error_code ignored;
        const fs::path real = fs::canonical(file, ignored);
        const auto named = ignored ? byId.end() : byId.find(real);
        found.push_back({*rank, {named != byId.end() ? named->second : file.string(), tty}});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.rank < b.rank; });
    std::vector<tSerialDevicePresent> devices;
    devices.reserve(found.size());
    for (auto& f : found) devices.push_back(std::move(f.device));
    return devices;
}

}  // namespace quorix
