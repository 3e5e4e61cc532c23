#pragma once

// What the value-target tab changes outside the edited device, kept when the
// dialog opens and put back when it is cancelled (the dialog restores the
// device itself): the other gauges' places in the keyboard order, the three
// remembered file folders and the spreadsheet file type. Qt-free.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorix {

class TD;
class tDevice;

class TargetTabUndo {
  public:
    // Keeps the state of everything but `device`.
    void Take(const TD& d, const tDevice& device);
    // Puts back what Take kept.
    void PutBack(TD& d) const;

  private:
    struct OrderSnapshot {
        std::uint64_t InstanceId;
        bool InOrder;
        int Number;
    };
    std::vector<OrderSnapshot> othersOrder_;
    std::array<std::string, 3> folders_;
    int excelExtIdx_ = 1;
};

}  // namespace quorix
