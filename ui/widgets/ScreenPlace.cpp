#include "ui/widgets/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quorix {
namespace {

// A title bar and the borders of a usual window manager, for a window not
// shown yet (its frame is not known before).
constexpr QSize kUsualFrame(8, 40);

QRect availableOf(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QSize FrameRoom(const QWidget& window) {
    if (!window.isVisible()) return kUsualFrame;
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // A frame not yet told by the window manager reads as none.
    return frame.isEmpty() ? kUsualFrame : frame;
}

void PlaceWithinScreen(QWidget& window, QSize wanted) {
    const QRect free = availableOf(window);
    if (!free.isValid()) {
        window.resize(wanted);
        return;
    }
    const QSize frame = FrameRoom(window);
    const QSize room = (free.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = wanted.boundedTo(room).expandedTo(window.minimumSize());
    window.resize(size);
    // The frame's corner (a top-level window's position), moved in as far
    // as needed.
    const QPoint corner = window.pos();
    const int x = std::clamp(corner.x(), free.left(),
                             std::max(free.left(), free.right() + 1 - size.width() - frame.width()));
    const int y = std::clamp(corner.y(), free.top(),
                             std::max(free.top(), free.bottom() + 1 - size.height() - frame.height()));
    window.move(x, y);
}

void KeepWithinScreen(QWidget& window) {
    PlaceWithinScreen(window, window.size());
}

}  // namespace quorix
