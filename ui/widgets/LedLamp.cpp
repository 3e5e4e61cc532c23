/*
 * Paints a signal lamp widget: a circle or square filled with a radial gradient in its active or
 * inactive colour, with an optional centred caption. Most setters store the value and repaint only
 * when it changed. A timer flips a dark phase while the lamp flashes, and the lamp is lit when it
 * is active and not in that phase.
 */
#include "ui/widgets/LedLamp.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace quorix {

LedLamp::LedLamp(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The default flash period is 500 ms; each timeout flips the phase and repaints.
    flashTimer_.setInterval(500);
    QObject::connect(&flashTimer_, &QTimer::timeout, this, [this] {
        flashDark_ = !flashDark_;
        update();
    });
}

void LedLamp::setInactiveColor(const QColor& color) {
    if (inactiveColor_ == color) return;
    inactiveColor_ = color;
    update();
}

void LedLamp::setCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

void LedLamp::setFlashInterval(int ms) {
    // Intervals below 1 ms are raised to 1.
    flashTimer_.setInterval(std::max(ms, 1));
}

void LedLamp::setFlashing(bool flashing) {
    if (flashing_ == flashing) return;
    flashing_ = flashing;
    // Each start or stop begins in the lit phase.
    flashDark_ = false;
    if (flashing_)
        flashTimer_.start();
    else
        flashTimer_.stop();
    update();
}

void LedLamp::setStyle(Style style) {
    if (style_ == style) return;
    style_ = style;
    update();
}

void LedLamp::setParentColor(bool parentColor) {
    parentColor_ = parentColor;
    // The background comes either from the parent (translucent) or from the palette; the two
    // attributes are always set opposite each other. This setter repaints even when nothing
    // changed.
    setAttribute(Qt::WA_TranslucentBackground, parentColor);
    setAutoFillBackground(!parentColor);
    update();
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
    // The lamp is the largest square centred in the widget, less 2 px so the pen fits: a 20 by 30
    // widget gets an 18 px lamp at (1, 6).
    const int side = std::min(width(), height()) - 2;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // An inactive lamp shows its inactive colour whether it is flashing or not.
    const bool lit = active_ && !(flashing_ && flashDark_);
    const QColor body = lit ? color_ : inactiveColor_;
    // A highlight towards the top left makes it read as a lamp, not a dot.
    QRadialGradient glow(r.center() - QPointF(side / 5.0, side / 5.0), side / 1.5);
    glow.setColorAt(0.0, body.lighter(lit ? 160 : 130));
    glow.setColorAt(1.0, body);
    p.setBrush(glow);
    p.setPen(QPen(lit ? QColor(192, 192, 192) : QColor(128, 128, 128), 1.5));
    if (style_ == Style::Square)
        p.drawRect(r);
    else
        p.drawEllipse(r);
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, caption_);
    }
}

}  // namespace quorix
