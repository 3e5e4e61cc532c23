#include "ui/widgets/LedLamp.h"

#include <QPainter>
#include <QRadialGradient>

namespace quorix {

LedLamp::LedLamp(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void LedLamp::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void LedLamp::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    update();
}

void LedLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 2;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor body = active_ ? color_ : QColor(96, 96, 96);
    // A highlight towards the top left makes it read as a lamp, not a dot.
    QRadialGradient glow(r.center() - QPointF(side / 5.0, side / 5.0), side / 1.5);
    glow.setColorAt(0.0, body.lighter(active_ ? 160 : 130));
    glow.setColorAt(1.0, body);
    p.setBrush(glow);
    p.setPen(QPen(active_ ? QColor(192, 192, 192) : QColor(128, 128, 128), 1.5));
    p.drawEllipse(r);
}

}  // namespace quorix
