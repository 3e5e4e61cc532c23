/*
 * Paints a device row's small pictures with antialiased QPainter strokes and maps the lamp and id
 * colour enums to Qt colours. Each pixmap call paints a new picture from its argument alone, so
 * callers may repaint freely.
 */
#include "ui/devicelist/RowPictures.h"

#include <QPainter>
#include <QPolygon>

#include "ui/devicelist/DeviceTypePictures.h"

namespace quorix {

QColor LampQColor(LampColour c) {
    // Any value other than Red gives green.
    return c == LampColour::Red ? QColor(Qt::red) : QColor(Qt::green);
}

// The interface kinds and radio symbol states, drawn rather than shipped.
QPixmap IntfPixmap(IntfPicture p) {
    QPixmap pm(32, 32);
    // The transparent fill lets only the text or the radio strokes show over the row.
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    QFont f = g.font();
    f.setPixelSize(11);
    f.setBold(true);
    g.setFont(f);
    const auto text = [&](const char* t, QColor c) {
        g.setPen(c);
        g.drawText(pm.rect(), Qt::AlignCenter, QString::fromLatin1(t));
    };
    const auto radio = [&](QColor c) {
        g.setPen(QPen(c, 2));
        g.drawLine(16, 30, 16, 14);
        // Three arcs of radius 6, 10 and 14 centred on the mast's top at (16,14), each spanning
        // 120 degrees from 30 degrees; Qt counts these angles in sixteenths of a degree.
        for (int r = 6; r <= 14; r += 4) g.drawArc(16 - r, 14 - r, 2 * r, 2 * r, 30 * 16, 120 * 16);
    };
    switch (p) {
        case IntfPicture::Usb:
            text("USB", Qt::darkBlue);
            break;
        case IntfPicture::Rs232:
            text("232", Qt::darkGreen);
            break;
        case IntfPicture::Bluetooth:
            text("BT", Qt::blue);
            break;
        case IntfPicture::RfUp:
            radio(Qt::darkGray);
            break;
        case IntfPicture::RfOff:
            radio(Qt::red);
            break;
        case IntfPicture::RfBlink:
            radio(QColor(230, 160, 0));
            break;
        case IntfPicture::RfOn:
            radio(QColor(0, 160, 0));
            break;
        case IntfPicture::RfUpInactiv:
            radio(Qt::lightGray);
            break;
        // The pixmap stays blank and transparent.
        case IntfPicture::None:
            break;
    }
    return pm;
}

QPixmap TimerPixmap(bool on) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1.5));
    g.setBrush(on ? QColor(0, 200, 0) : QColor(200, 200, 200));
    g.drawEllipse(2, 2, 16, 16);
    // Two hands from the dial's centre at (10,10): one up to y 4, one right to x 14.
    g.drawLine(10, 10, 10, 4);
    g.drawLine(10, 10, 14, 10);
    return pm;
}

QPixmap SwitchPixmap() {
    QPixmap pm(kSmallPictureWidth, kSmallPictureHeight);
    pm.fill(Qt::white);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(60, 60, 60));
    // The dark body sits low in the picture, with the lever as a triangle rising from its left
    // part.
    g.drawRoundedRect(15, 35, 50, 18, 4, 4);
    g.setBrush(QColor(230, 180, 0));
    g.drawPolygon(QPolygon({QPoint(20, 35), QPoint(60, 22), QPoint(60, 35)}));
    return pm;
}

const QColor& IdQColor(IdColour c) {
    // Function statics let the returned reference outlive the call.
    static const QColor black(Qt::black), red(Qt::red), grey(Qt::gray);
    // Any value other than Black or Red gives grey.
    return c == IdColour::Black ? black : c == IdColour::Red ? red : grey;
}

}  // namespace quorix
