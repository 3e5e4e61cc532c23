/*
 * Turns a Qt key code into an X keysym from a fixed table, then into a virtual key through the
 * keyboard layer's keysym lookup. A code with no keysym gives 0 without reaching that lookup.
 */
#include "ui/devicelist/QtVirtualKeys.h"

#include <Qt>

#include "platform/keyboard/VirtualKeyMap.h"

namespace quorix {

namespace {

// X keysyms of the keys Qt names by codes of its own.
std::uint32_t keysymForQtKey(int k) {
    // Qt numbers F1 to F24 in a row, as X does, so one offset covers them all: Key_F3 gives 0xFFBE
    // + 2 = 0xFFC0.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0xFFBEu + static_cast<std::uint32_t>(k - Qt::Key_F1);
    // The named keys need this table because their Qt codes lie outside 0x20..0xFF.
    switch (k) {
        case Qt::Key_Escape:
            return 0xFF1B;
        case Qt::Key_Tab:
            return 0xFF09;
        case Qt::Key_Backspace:
            return 0xFF08;
        case Qt::Key_Return:
            return 0xFF0D;
        case Qt::Key_Enter:
            return 0xFF8D;
        case Qt::Key_Insert:
            return 0xFF63;
        case Qt::Key_Delete:
            return 0xFFFF;
        case Qt::Key_Pause:
            return 0xFF13;
        case Qt::Key_Print:
            return 0xFF61;
        case Qt::Key_Home:
            return 0xFF50;
        case Qt::Key_End:
            return 0xFF57;
        case Qt::Key_Left:
            return 0xFF51;
        case Qt::Key_Up:
            return 0xFF52;
        case Qt::Key_Right:
            return 0xFF53;
        case Qt::Key_Down:
            return 0xFF54;
        case Qt::Key_PageUp:
            return 0xFF55;
        case Qt::Key_PageDown:
            return 0xFF56;
        case Qt::Key_Shift:
            return 0xFFE1;
        case Qt::Key_Control:
            return 0xFFE3;
        case Qt::Key_Alt:
            return 0xFFE9;
        default:
            break;
    }
    // Printable keys: Qt's code is the Latin-1 character (letters upper case).
    if (k >= 0x20 && k <= 0xFF) return static_cast<std::uint32_t>(k);
    // Any other code, such as Qt::Key_Meta, has no keysym here and yields 0.
    return 0;
}

}  // namespace

std::uint16_t virtualKeyForQtKey(int qtKey) {
    const std::uint32_t keysym = keysymForQtKey(qtKey);
    // 0 means "no key" at both steps, so an unmapped Qt key never reaches the keysym lookup.
    return keysym ? virtualKeyForKeysym(keysym) : 0;
}

}  // namespace quorix
