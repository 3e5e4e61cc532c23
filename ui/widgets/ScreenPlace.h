#pragma once

// A window kept within the part of its screen the desktop leaves free (the
// available geometry, without panels and docks), frame and title bar
// included: no control of it lies off the screen where the operator cannot
// reach it.

#include <QSize>

class QWidget;

namespace quorix {

// What the window manager's frame adds to a window's size: measured on a
// shown window, else a title bar's and a border's usual room.
QSize FrameRoom(const QWidget& window);

// The window resized to `wanted` (its frame added) or less, as far as the
// available geometry of its screen allows, and moved into it.
void PlaceWithinScreen(QWidget& window, QSize wanted);

// The window's present size and place kept within its screen.
void KeepWithinScreen(QWidget& window);

}  // namespace quorix
