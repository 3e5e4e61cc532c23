#pragma once

// The message boxes the data module shows through, as plain Qt message
// boxes. A stand-in until the application's own message boxes exist: it
// shows the text as given, without translation.

#include <string>

#include "foundation/MessageBoxes.h"

namespace quorix {

class QtMessageBoxes final : public MessageBoxes {
  public:
    int MsgBox(int publicId, const std::string& blockName, const std::string& text, const std::string& suffix,
               unsigned flags) override;
    void ShowMsgDlg(const std::string& text) override;
};

}  // namespace quorix
