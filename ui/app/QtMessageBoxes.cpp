/*
 * Shows the data module's messages in modal Qt information boxes and maps the button pressed back
 * to the msgbox result codes.
 */
#include "ui/app/QtMessageBoxes.h"

#include <QMessageBox>

namespace quorix {

int QtMessageBoxes::MsgBox(int /*publicId*/, const std::string& /*blockName*/, const std::string& text,
                           const std::string& suffix, unsigned flags) {
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Only the low four bits pick the buttons; any value not listed here leaves OK alone.
    switch (flags & 0xF) {
        case msgbox::kOkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case msgbox::kYesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case msgbox::kYesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            break;
        default:
            break;
    }
    // A non-empty suffix follows the text after one space, so "Saved" and "(3)" show as "Saved
    // (3)".
    const QString shown = QString::fromStdString(suffix.empty() ? text : text + " " + suffix);
    switch (QMessageBox::information(nullptr, QStringLiteral("Hinweis"), shown, buttons)) {
        case QMessageBox::Cancel:
            return msgbox::kIdCancel;
        case QMessageBox::Yes:
            return msgbox::kIdYes;
        case QMessageBox::No:
            return msgbox::kIdNo;
        // OK and any other result come back as kIdOk.
        default:
            return msgbox::kIdOk;
    }
}

void QtMessageBoxes::ShowMsgDlg(const std::string& text) {
    QMessageBox::information(nullptr, QStringLiteral("Quorix"), QString::fromStdString(text));
}

}  // namespace quorix
