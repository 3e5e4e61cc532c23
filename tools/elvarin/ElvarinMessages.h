#pragma once

#include <string>

namespace quorix::elvarin {

// Where Elvarin's messages go: message boxes when a display is there,
// standard error otherwise. Log lines always go to standard error.
class ElvarinMessages {
  public:
    virtual ~ElvarinMessages() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void Log(const std::string& text) = 0;
};

class StderrMessages final : public ElvarinMessages {
  public:
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Log(const std::string& text) override;
};

}  // namespace quorix::elvarin
