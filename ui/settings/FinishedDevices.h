#pragma once

// The devices the hint window "Messung abgeschlossen" names, without Qt.
// A mark keeps the name the device had when it finished, so a rebuild of the
// device set between the mark and the hint (which renumbers the devices)
// never makes the hint name another device.

#include <string>
#include <vector>

namespace quorix {

class tDevice;

// The name the hint lists a device by: its name, or for a gauge nobody
// named its port ("COM 2"), so that no finished gauge goes unlisted.
std::string FinishedDeviceName(const tDevice& device);

class tFinishedDevices {
  public:
    static constexpr int kMaxIndex = 100;  // device numbers 0 to 100 are marked

    // Marks the device with number `index` and name `name`; numbers outside
    // 0 to 100 are ignored. The same device marked again is listed once.
    void Add(int index, const std::string& name);
    // The names in device order, joined by ", ".
    std::string Text() const;
    bool Empty() const { return marks_.empty(); }
    void Clear() { marks_.clear(); }

  private:
    struct Mark {
        int index;
        std::string name;
    };
    std::vector<Mark> marks_;  // in device order
};

}  // namespace quorix
