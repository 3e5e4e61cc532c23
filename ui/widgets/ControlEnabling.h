#pragma once

class QComboBox;
class QColor;
class QVariant;
class QWidget;

namespace quorix {

// The shared rules for selecting a combo box item by its attached value and
// for enabling controls with their grey look.

// Selects the last item whose attached value (Qt::UserRole) equals `value`
// and returns true. Without such an item, item 0 is selected (when the box
// has items) and the result is false; an empty box stays without selection.
bool SlctCbxObject(QComboBox& box, const QVariant& value);

// The text colour of a disabled control: grey (808080); enabled: black.
QColor EnabledTextColour(bool enable);

// One control: the text colour black (enable) or grey for an edit, a spin
// box, a numeric edit, a combo box, a check box, a button or a label;
// unless `colourOnly`, an edit, spin box, numeric edit, combo box, check
// box or button is also enabled or disabled (a label only changes colour).
void EnableEditCtrl(QWidget& control, bool enable, bool colourOnly);

// A control and all it holds: an edit, spin box, numeric edit, combo box or
// panel is enabled or disabled (unless `colourOnly`); an edit, spin box,
// numeric edit, combo box, label or panel gets the colour; then the same
// for every child widget, all the way down.
void EnableCtrls(QWidget& control, bool enable, bool colourOnly);

}  // namespace quorix
