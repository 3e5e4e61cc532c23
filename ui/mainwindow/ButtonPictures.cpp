/*
 * Draws the main window's button icons at run time on a transparent 32 by 32 pixmap: a rounded
 * face in a state colour with a grey border and a bold glyph centred on it. RadioIcon, TimerIcon
 * and StepBackIcon only choose the face colour and the glyph for SymbolIcon.
 */
#include "ui/mainwindow/ButtonPictures.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

namespace quorix {

QIcon SymbolIcon(const QColor& face, const QString& glyph) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    QFont f = p.font();
    f.setBold(true);
    // Glyphs longer than two characters get a 10 px font so they fit the face; "RF" and shorter
    // glyphs use 16 px.
    f.setPixelSize(glyph.size() > 2 ? 10 : 16);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QIcon RadioIcon(int state) {
    static const std::array<QColor, 4> faces{QColor(200, 200, 200), QColor(255, 120, 120),
                                             QColor(255, 230, 90), QColor(120, 230, 120)};
    // The state is clamped, so -1 draws the off face and 7 the face for every device reached.
    return SymbolIcon(faces[static_cast<std::size_t>(std::clamp(state, 0, 3))], QStringLiteral("RF"));
}

QIcon TimerIcon(bool on) {
    return SymbolIcon(on ? QColor(120, 230, 120) : QColor(200, 200, 200), QStringLiteral("T"));
}

QIcon StepBackIcon(StepBackLook look) {
    const QColor face = look == StepBackLook::Active ? QColor(250, 200, 120)
                        : look == StepBackLook::Down ? QColor(150, 150, 150)
                                                     : QColor(200, 200, 200);
    return SymbolIcon(face, QStringLiteral("<"));
}

}  // namespace quorix
