#pragma once

#include <memory>

#include "tools/elvarin/ElvarinMessages.h"

class QApplication;

namespace quorix::elvarin {

// Message boxes; the application object is made only when one is shown, so
// a run without a message opens no window at all.
class QtMessages final : public ElvarinMessages {
  public:
    QtMessages(int& argc, char** argv);
    ~QtMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Log(const std::string& text) override;

  private:
    void ensureApplication();

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
};

}  // namespace quorix::elvarin
