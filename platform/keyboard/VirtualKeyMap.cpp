#include "platform/keyboard/VirtualKeyMap.h"

#include <array>
#include <utility>

#include "platform/keyboard/VirtualKeys.h"

namespace quorix {

namespace {

// X keysym values (X11/keysymdef.h); written out so this table needs no X
// headers and can be used by code that never talks to a display.
constexpr std::uint32_t XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Clear = 0xff0b, XK_Return = 0xff0d,
                        XK_Pause = 0xff13, XK_Scroll_Lock = 0xff14, XK_Escape = 0xff1b, XK_Home = 0xff50,
                        XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54,
                        XK_Prior = 0xff55, XK_Next = 0xff56, XK_End = 0xff57, XK_Select = 0xff60,
                        XK_Print = 0xff61, XK_Execute = 0xff62, XK_Insert = 0xff63, XK_Menu = 0xff67,
                        XK_Help = 0xff6a, XK_Num_Lock = 0xff7f, XK_KP_Enter = 0xff8d, XK_KP_Home = 0xff95,
                        XK_KP_Left = 0xff96, XK_KP_Up = 0xff97, XK_KP_Right = 0xff98, XK_KP_Down = 0xff99,
                        XK_KP_Prior = 0xff9a, XK_KP_Next = 0xff9b, XK_KP_End = 0xff9c, XK_KP_Insert = 0xff9e,
                        XK_KP_Delete = 0xff9f, XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab,
                        XK_KP_Separator = 0xffac, XK_KP_Subtract = 0xffad, XK_KP_Decimal = 0xffae,
                        XK_KP_Divide = 0xffaf, XK_KP_0 = 0xffb0, XK_F1 = 0xffbe, XK_Shift_L = 0xffe1,
                        XK_Shift_R = 0xffe2, XK_Control_L = 0xffe3, XK_Control_R = 0xffe4,
                        XK_Caps_Lock = 0xffe5, XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea, XK_Super_L = 0xffeb,
                        XK_Super_R = 0xffec, XK_Delete = 0xffff, XK_ISO_Level3_Shift = 0xfe03,
                        XK_ISO_Left_Tab = 0xfe20;

// One row per virtual key that is not a letter, digit, F-key or keypad digit.
// The first row of a virtual key gives its keysym; later rows with the same
// key only add keysyms that map back to it.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 62> kTable{{
    {VK_BACK, XK_BackSpace},
    {VK_TAB, XK_Tab},
    {VK_TAB, XK_ISO_Left_Tab},
    {VK_CLEAR, XK_Clear},
    {VK_RETURN, XK_Return},
    {VK_RETURN, XK_KP_Enter},
    {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L},
    {VK_MENU, XK_Alt_L},
    {VK_PAUSE, XK_Pause},
    {VK_CAPITAL, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape},
    {VK_SPACE, 0x20},
    {VK_PRIOR, XK_Prior},
    {VK_PRIOR, XK_KP_Prior},
    {VK_NEXT, XK_Next},
    {VK_NEXT, XK_KP_Next},
    {VK_END, XK_End},
    {VK_END, XK_KP_End},
    {VK_HOME, XK_Home},
    {VK_HOME, XK_KP_Home},
    {VK_LEFT, XK_Left},
    {VK_LEFT, XK_KP_Left},
    {VK_UP, XK_Up},
    {VK_UP, XK_KP_Up},
    {VK_RIGHT, XK_Right},
    {VK_RIGHT, XK_KP_Right},
    {VK_DOWN, XK_Down},
    {VK_DOWN, XK_KP_Down},
    {VK_SELECT, XK_Select},
    {VK_PRINT, XK_Print},
    {VK_EXECUTE, XK_Execute},
    {VK_INSERT, XK_Insert},
    {VK_INSERT, XK_KP_Insert},
    {VK_DELETE, XK_Delete},
    {VK_DELETE, XK_KP_Delete},
    {VK_HELP, XK_Help},
    {VK_LWIN, XK_Super_L},
    {VK_RWIN, XK_Super_R},
    {VK_APPS, XK_Menu},
    {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},
    {VK_SEPARATOR, XK_KP_Separator},
    {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide},
    {VK_NUMLOCK, XK_Num_Lock},
    {VK_SCROLL, XK_Scroll_Lock},
    {VK_LSHIFT, XK_Shift_L},
    {VK_RSHIFT, XK_Shift_R},
    {VK_LCONTROL, XK_Control_L},
    {VK_RCONTROL, XK_Control_R},
    {VK_LMENU, XK_Alt_L},
    {VK_RMENU, XK_ISO_Level3_Shift},
    {VK_RMENU, XK_Alt_R},
    {VK_OEM_1, ';'},
    {VK_OEM_PLUS, '='},
    {VK_OEM_COMMA, ','},
    {VK_OEM_MINUS, '-'},
    {VK_OEM_PERIOD, '.'},
    {VK_OEM_2, '/'},
    {VK_OEM_3, '`'},
}};

constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 5> kMoreOem{{
    {VK_OEM_4, '['},
    {VK_OEM_5, '\\'},
    {VK_OEM_6, ']'},
    {VK_OEM_7, '\''},
    {VK_OEM_102, '<'},
}};

}  // namespace

std::uint32_t keysymForVirtualKey(std::uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= VK_F1 && vk <= VK_F24) return XK_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return XK_KP_0 + (vk - VK_NUMPAD0);
    for (const auto& [key, sym] : kTable)
        if (key == vk) return sym;
    for (const auto& [key, sym] : kMoreOem)
        if (key == vk) return sym;
    return 0;
}

std::uint16_t virtualKeyForKeysym(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return static_cast<std::uint16_t>(keysym - 'a' + 'A');
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9'))
        return static_cast<std::uint16_t>(keysym);
    if (keysym >= XK_F1 && keysym < XK_F1 + 24) return static_cast<std::uint16_t>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_0 + 9)
        return static_cast<std::uint16_t>(VK_NUMPAD0 + (keysym - XK_KP_0));
    for (const auto& [key, sym] : kTable)
        if (sym == keysym) return key;
    for (const auto& [key, sym] : kMoreOem)
        if (sym == keysym) return key;
    return 0;
}

std::uint32_t keysymForCharacter(char32_t ch) {
    switch (ch) {
        case U'\r':
        case U'\n':
            return XK_Return;
        case U'\t':
            return XK_Tab;
        case U'\b':
            return XK_BackSpace;
        case 0x1B:
            return XK_Escape;
        default:
            break;
    }
    if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return 0;
    if (ch <= 0xFF) return static_cast<std::uint32_t>(ch);
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return 0;
    return 0x01000000u | static_cast<std::uint32_t>(ch);
}

}  // namespace quorix
