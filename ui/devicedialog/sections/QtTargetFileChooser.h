#pragma once

#include "ui/devicedialog/sections/TargetFileDialog.h"

namespace quorix {

// The file dialogs of the value-target tab as Qt file dialogs.
class QtTargetFileChooser final : public TargetFileChooser {
  public:
    bool Execute(TargetFileDialog& dialog, QWidget* parent) override;
};

}  // namespace quorix
