#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace quorix {

// The main window's button pictures: a rounded face in the state's colour
// with a glyph, drawn at run time so a caption can follow the language.
QIcon SymbolIcon(const QColor& face, const QString& glyph);

// The radio symbol by state: 0 off, 1 on with a device unreached, 2
// connecting (blinks), 3 on with every device reached.
QIcon RadioIcon(int state);

// The global timer button, on or off.
QIcon TimerIcon(bool on);

// The step-back button: nothing to take back, a value that can be taken
// back, and pressed.
enum class StepBackLook { Inactive, Active, Down };
QIcon StepBackIcon(StepBackLook look);

}  // namespace quorix
