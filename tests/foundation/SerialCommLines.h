#pragma once

// A machine whose only serial ports are the lines of its serial-port list
// (what the COM list reads under kSerialCommKey); it has no other keys and
// no services.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/SystemInfo.h"

namespace quorix::test {

class SerialCommLines final : public SystemInfo {
  public:
    bool GetRegValueList(RegRoot, std::string_view key, std::vector<std::string>& list) const override {
        list.clear();
        if (key == kSerialCommKey) list = lines;
        return !list.empty();
    }
    bool GetRegValueStr(RegRoot, std::string_view, std::string_view, std::string&) const override {
        return false;
    }
    void GetServiceList(std::vector<std::string>& list) const override { list.clear(); }

    std::vector<std::string> lines;
};

}  // namespace quorix::test
