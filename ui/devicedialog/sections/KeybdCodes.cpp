/*
 * Converts between stored end-key codes and what a code field shows or accepts: single bytes go
 * through the code page, and named keys through the CtrlCodes table.
 */
#include "ui/devicedialog/sections/KeybdCodes.h"

#include "foundation/CodePage.h"

namespace quorix {

bool CtrlCodeCaption(int code, std::string& caption) {
    for (const rCtrlCodes& c : CtrlCodes) {
        if (c.Code != code) continue;
        caption = std::string(c.Caption);
        return true;
    }
    return false;
}

std::string KeybdCodeText(int code, const CodePage& page) {
    if (code == 0) return {};
    if (code >= 32 && code <= 255) return page.toUtf8(std::string(1, static_cast<char>(code)));
    std::string caption;
    // Codes 1 to 31 fail both tests and show as a number, e.g. 9 gives "<9>"; 513 gives "<ENTER>"
    // and 600 gives "<600>".
    if (code >= 256 && CtrlCodeCaption(code, caption)) return "<" + caption + ">";
    return "<" + std::to_string(code) + ">";
}

TypedKey TypedCharacter(char32_t cp, const CodePage& page) {
    // Backspace is tested before the control-character filter, since it lies below 32.
    if (cp == U'\b') return {TypedKeyAction::Clear, 0};
    if (cp < 32 || cp == 0x7F) return {TypedKeyAction::Ignore, 0};
    unsigned char byte = 0;
    // A byte below 32 would be a control character typed in place of the
    // operator's character.
    if (!page.toByte(cp, byte) || byte < 32) return {TypedKeyAction::Refuse, 0};
    return {TypedKeyAction::Store, static_cast<std::int16_t>(byte)};
}

KeybdEndCodes ResetKeybdEnd() {
    KeybdEndCodes codes{};
    // The remaining groups keep the value-initialised entries from the {} above.
    codes[0] = {kEndKeyTab, 0, 0};
    codes[1] = {kEndKeyEnter, 0, 0};
    return codes;
}

}  // namespace quorix
