#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorix {

// COM port numbers, which configuration files and the user speak of, mapped
// onto Linux device paths. A number stands for a device only when the [COM]
// section of PORTS.INI (written by the COM settings dialog) names one; USB
// adapters are best entered by their stable /dev/serial/by-id/ name. Thread-safe: workers
// resolve numbers while the main thread may reload the map.
class ComPortMap {
  public:
    static constexpr int kMaxComNumber = 256;

    // One [COM] entry as read from the file: key "COMn", value a device path.
    using Entry = std::pair<std::string, std::string>;

    // Empty: no number is mapped.
    ComPortMap();

    // The process-wide map the serial component uses unless it is given one.
    static ComPortMap& global();

    // The device path of COM number com; none when the number is outside
    // 1..kMaxComNumber or not mapped.
    std::optional<std::string> pathOf(int com) const;
    // The COM number of a device path: an exact match first, else a mapped
    // path that leads to the same device file (a by-id link and its target).
    std::optional<int> comOf(std::string_view path) const;

    // Maps com to path; false (and nothing changed) for a number outside
    // 1..kMaxComNumber or a path that is not absolute.
    bool set(int com, std::string path);
    void erase(int com);
    // Back to the defaults (empty).
    void reset();
    std::map<int, std::string> entries() const;

    // Applies [COM] entries over the map. Keys are "COM1" to "COM256"
    // (letters in any case); an empty value unmaps that number. Entries that
    // are not understood change nothing; the result names each of them with
    // the reason, for the caller's log.
    std::vector<std::string> applyEntries(const std::vector<Entry>& entries);
    // The map becomes what the entries say, in one step: a number mapped
    // before and after is never missing for a moment to a worker resolving
    // it meanwhile. Rejected entries as with applyEntries.
    std::vector<std::string> replaceWith(const std::vector<Entry>& entries);

    // The COM number of a key "COMn", or none.
    static std::optional<int> parseKey(std::string_view key);

  private:
    mutable std::mutex mutex_;
    std::map<int, std::string> map_;
};

}  // namespace quorix
