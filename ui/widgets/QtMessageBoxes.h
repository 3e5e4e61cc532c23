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

// The one road of every message box of the program; returns the button
// pressed (msgbox::kId*). Outside the program's own waits the box runs
// modally, as a wait of the gate (ExecModal). Inside one (a rebuild, a
// value waiting for the spreadsheet, a send), whose bound must keep being
// looked at and whose values must keep flowing, nothing waits for the
// operator: a box with OK alone shows without a loop of its own and kIdOk
// is returned at once; a box that asks is refused at the gate (the operator
// is told what the program waits for) and kIdCancel is returned. With
// `ownerOffTop` a stay-on-top parent window is a normal window while the
// box shows and stay-on-top again once it has gone, so the box is never
// hidden behind it.
int ShowMessageBox(std::unique_ptr<QMessageBox> box, bool ownerOffTop = false);

// A dialog with the text, no icon and one OK button, popped up over `form`
// and centred on the screen, through ShowMessageBox with the owner off the
// top. Returns msgbox::kIdOk, or kIdCancel when closed otherwise.
int ShowMsgDlg(QWidget* form, const std::string& msg);
// ShowMsgDlg with every line of the list, each followed by LF and CR.
int ShowListBoxMsg(QWidget* form, const QListWidget& listBox);

// The message boxes of the program's windows: real Qt message boxes over
// the owner window (or the active one), each through ShowMessageBox.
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
