#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorix {

// The registry roots the program reads.
enum class RegRoot { LocalMachine, CurrentUser };

// The machine facts the program once read from the registry and the service
// manager, behind one interface so that each platform answers them from its
// own sources and tests can hand in a prepared machine. Key paths are
// written as on the original platform ("HARDWARE\DEVICEMAP\SERIALCOMM") and
// compared ignoring case. Data is given as text: strings as stored, numbers
// in decimal, binary data as two upper-case hex digits per byte joined by
// ",".
class SystemInfo {
  public:
    virtual ~SystemInfo() = default;

    // Clears `list` and adds "name|data" per value (the data alone for an
    // unnamed value); true when the key has at least one value.
    virtual bool GetRegValueList(RegRoot root, std::string_view keyPath,
                                 std::vector<std::string>& list) const = 0;
    // `value` := the data; false (and `value` unchanged) when the key or the
    // value is missing.
    virtual bool GetRegValueStr(RegRoot root, std::string_view keyPath, std::string_view valueName,
                                std::string& value) const = 0;
    // Clears `list` and adds "name/display name" per running service.
    virtual void GetServiceList(std::vector<std::string>& list) const = 0;
};

// The registry key of the serial ports present and of the COM database.
inline constexpr std::string_view kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
inline constexpr std::string_view kComNameArbiterKey = "SYSTEM\\CurrentControlSet\\Control\\COM Name Arbiter";

}  // namespace quorix
