#pragma once

// How code below the windows asks the operator something or tells them
// something that must not go unseen (a failed save, a refused device). The
// program's windows implement it with real message boxes; tests and
// command-line modes answer without a person. Flags and results keep the
// numbering the callers and stored settings use (OK = 1, Cancel = 2,
// Yes = 6, No = 7).

#include <functional>
#include <string>
#include <vector>

namespace quorix {

namespace msgbox {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNoCancel = 0x3;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace msgbox

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // The application message box: the translation of `text` in block
    // `blockName` ("MESSAGE" when empty), one blank and `suffix`; the
    // caption is "~Hinweis". Returns the button pressed (msgbox::kId*).
    virtual int MsgBox(int publicId, const std::string& blockName, const std::string& text,
                       const std::string& suffix, unsigned flags) = 0;
    // A message with one OK button and no icon; `text` is shown as given
    // (already translated).
    virtual void ShowMsgDlg(const std::string& text) = 0;
    // MsgBox's question for a caller that must not hold up what runs below
    // it (a wait keeps its bound): the box runs no loop of its own, and
    // `answered` is called with the button once the operator has pressed
    // one. Without windows it is answered at once.
    virtual void AskLater(int publicId, const std::string& blockName, const std::string& text,
                          const std::string& suffix, unsigned flags, std::function<void(int)> answered) {
        answered(MsgBox(publicId, blockName, text, suffix, flags));
    }
};

// Answers every question with a fixed button and keeps what was shown, for
// command-line modes and tests.
class ScriptedMessageBoxes final : public MessageBoxes {
  public:
    explicit ScriptedMessageBoxes(int answer = msgbox::kIdOk) : answer_(answer) {}
    int MsgBox(int, const std::string&, const std::string& text, const std::string& suffix, unsigned) override {
        shown.push_back(text + " " + suffix);
        return answer_;
    }
    void ShowMsgDlg(const std::string& text) override { shown.push_back(text); }

    std::vector<std::string> shown;

  private:
    int answer_;
};

}  // namespace quorix
