#pragma once

#include "ui/StartupEngine.h"

namespace quorix {

// The engine side of start-up until the data module and the device set are
// built in: it knows the program's version and otherwise does nothing.
class StandInEngine final : public StartupEngine {
  public:
    StandInEngine();
    std::string ExeVersionStr() const override { return versionStr_; }

  private:
    std::string versionStr_;
};

}  // namespace quorix
