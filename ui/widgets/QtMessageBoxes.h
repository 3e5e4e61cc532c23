#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "foundation/MessageBoxes.h"

class QListWidget;
class QMessageBox;
class QWidget;

namespace quorix {

class tTranslator;

// The text of the application message box: the translation of `text` in
// `blockName` ("MESSAGE" when empty), one blank, then `suffix` (the blank
// is there even when the suffix is empty).
std::string MsgBoxText(const tTranslator& translator, const std::string& blockName, const std::string& text,
                       const std::string& suffix);

// Line breaks as the program's texts hold them (CR LF, LF CR, CR or LF) as
// one line break each for the screen.
QString MessageDisplayText(const std::string& text);

// A dialog with the text, no icon and one OK button, popped up over `form`
// and centred on the screen. A stay-on-top `form` is a normal window while
// the dialog shows and stay-on-top again afterwards, so the dialog is never
// hidden behind it. Returns msgbox::kIdOk, or kIdCancel when closed otherwise.
int ShowMsgDlg(QWidget* form, const std::string& msg);
// ShowMsgDlg with every line of the list, each followed by LF and CR.
int ShowListBoxMsg(QWidget* form, const QListWidget& listBox);

// The message boxes of the program's windows: real Qt message boxes over
// the owner window (or the active one).
class QtMessageBoxes final : public MessageBoxes {
  public:
    // `translator` null: the source texts without their "~".
    explicit QtMessageBoxes(const tTranslator* translator = nullptr, QWidget* owner = nullptr);

    void setOwner(QWidget* owner) { owner_ = owner; }
    void setTranslator(const tTranslator* translator);

    int MsgBox(int publicId, const std::string& blockName, const std::string& text, const std::string& suffix,
               unsigned flags) override;
    // ShowMsgDlg over the owner window.
    void ShowMsgDlg(const std::string& text) override;
    // A box that is not modal; `answered` runs when it is closed by a button.
    void AskLater(int publicId, const std::string& blockName, const std::string& text,
                  const std::string& suffix, unsigned flags, std::function<void(int)> answered) override;

  private:
    QWidget* owner() const;
    // The box MsgBox shows, not yet shown.
    std::unique_ptr<QMessageBox> makeBox(const std::string& blockName, const std::string& text,
                                         const std::string& suffix, unsigned flags);

    const tTranslator* translator_;
    QPointer<QWidget> owner_;
};

}  // namespace quorix
