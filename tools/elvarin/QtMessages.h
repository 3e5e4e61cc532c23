#pragma once

#include <memory>

#include "tools/elvarin/ElvarinMessages.h"

class QApplication;

namespace quorix::elvarin {

// Message boxes; the application object is made only when one is shown, so
// a run without a message opens no window at all. When the display does not
// answer, the message goes to standard error instead (Qt would abort).
class QtMessages final : public ElvarinMessages {
  public:
    QtMessages(int& argc, char** argv);
    ~QtMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Log(const std::string& text) override;

  private:
    // False when no display answers: the messages then go to `stderr_`.
    bool ensureApplication();

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
    bool noDisplay_ = false;
    StderrMessages stderr_;
};

}  // namespace quorix::elvarin
