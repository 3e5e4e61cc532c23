#pragma once

// The small pictures and colours a device row shows that are drawn rather
// than shipped: the interface kinds, the radio symbol's states, the request
// timer, a switch, the lamps' and the id's colours.

#include <QColor>
#include <QPixmap>

#include "ui/devicelist/DeviceRowView.h"

namespace quorix {

QPixmap IntfPixmap(IntfPicture picture);
QPixmap TimerPixmap(bool on);
// The small picture of a switch (when the program folder brings none).
QPixmap SwitchPixmap();
QColor LampQColor(LampColour colour);
const QColor& IdQColor(IdColour colour);

}  // namespace quorix
