#pragma once

#include <QWidget>

#include "foundation/DiagWindowSink.h"

class QPlainTextEdit;

namespace quorix {

// The diagnostic window: one read-only memo of time-stamped lines. The log
// hands it finished lines on the GUI thread, in the order they were made.
class TFrmDiag final : public QWidget, public DiagWindowSink {
  public:
    explicit TFrmDiag(QWidget* parent = nullptr);

    void appendLine(const std::string& line) override;

    QPlainTextEdit* Memo;
};

}  // namespace quorix
