#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "foundation/DiagWindowSink.h"
#include "ui/widgets/WindowSizeMemory.h"

class QPlainTextEdit;

namespace quorix {

// The diagnostic window: one read-only memo of time-stamped lines. The log
// hands it finished lines on the GUI thread, in the order they were made.
class TFrmDiag final : public QWidget, public DiagWindowSink {
  public:
    explicit TFrmDiag(QWidget* parent = nullptr);
    ~TFrmDiag() override;

    void appendLine(const std::string& line) override;
    // The program INI that keeps the window's place (none: not kept).
    void setPlaceIni(std::function<std::string()> iniName) { Size.setIniName(std::move(iniName)); }

    QPlainTextEdit* Memo;
    WindowSizeMemory Size;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace quorix
