#pragma once

// The key codes of a keyboard gauge's end-key groups as the value-target tab
// shows and captures them. A code is 0 (no key), 1 to 255 (a character of
// the ANSI code page) or 500 + virtual key (a named key); station files hold
// these numbers, so they stay as they are.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/device/Device.h"

namespace quorix {

class CodePage;

// One named key of the key list of the tab.
struct rCtrlCodes {
    std::int16_t Code;
    std::string_view Caption;
};

// The named keys in the order the list shows them; entry 9 (index 8) is the
// empty entry that clears a field.
inline constexpr std::array<rCtrlCodes, 16> CtrlCodes{{
    {513, "ENTER"},
    {509, "TAB"},
    {537, "LEFT"},
    {538, "UP"},
    {539, "RIGHT"},
    {540, "DOWN"},
    {536, "HOME"},
    {535, "END"},
    {0, ""},
    {508, "BACK"},
    {512, "CLEAR"},
    {527, "ESCAPE"},
    {532, "SPACE"},
    {533, "PRIOR"},
    {534, "NEXT"},
    {546, "DELETE"},
}};

// The caption of the first named key with `code`; false when none has it.
bool CtrlCodeCaption(int code, std::string& caption);

// What a code field shows for `code` (UTF-8): nothing for 0, "<n>" for a
// control character, the character itself for 32 to 255 (through `page`),
// "<CAPTION>" for a named key, and "<n>" for any other number.
std::string KeybdCodeText(int code, const CodePage& page);

// What a character typed into a code field does.
enum class TypedKeyAction {
    Clear,   // backspace: the field is emptied, code 0
    Store,   // the field takes `code` and the focus moves on
    Ignore,  // a control character: nothing happens
    Refuse,  // the code page has no byte for it: the operator is told
};
struct TypedKey {
    TypedKeyAction action = TypedKeyAction::Ignore;
    std::int16_t code = 0;
};
// `cp` is the character as typed. Only characters the code page can type as
// one byte become codes, so nothing typed ever lands among the named keys.
TypedKey TypedCharacter(char32_t cp, const CodePage& page);

// The working copy of the end keys and what the reset button puts in it:
// every count 1; separator TAB; first end group ENTER; second group empty.
using KeybdEndCodes = std::array<tEndKeyGroup, kEndKeyGroups>;
KeybdEndCodes ResetKeybdEnd();
inline constexpr int kResetKeybdEndCnt = 1;

}  // namespace quorix
