#include "ui/widgets/ControlEnabling.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace quorix {
namespace {

// The controls whose enabled state and text colour EnableEditCtrl sets
// (edits and the numeric edits derived from them, spin boxes, combo boxes,
// check boxes and buttons).
bool isEditControl(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
           qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractButton*>(&w);
}

// An edit of either kind, a spin box or a combo box.
bool isValueControl(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
           qobject_cast<const QComboBox*>(&w);
}

// A panel: a frame that is no label (and no other frame-derived control
// such as a text box), or a plain widget holding others.
bool isPanel(const QWidget& w) {
    if (w.metaObject() == &QFrame::staticMetaObject) return true;
    return w.metaObject() == &QWidget::staticMetaObject;
}

void setTextColour(QWidget& w, bool enable) {
    QPalette palette = w.palette();
    const QColor colour = EnabledTextColour(enable);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, colour);
    w.setPalette(palette);
}

}  // namespace

bool SlctCbxObject(QComboBox& box, const QVariant& value) {
    for (int i = box.count() - 1; i >= 0; --i) {
        if (box.itemData(i) == value) {
            box.setCurrentIndex(i);
            return true;
        }
    }
    if (box.count() > 0) box.setCurrentIndex(0);
    return false;
}

QColor EnabledTextColour(bool enable) {
    return enable ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80);
}

void EnableEditCtrl(QWidget& control, bool enable, bool colourOnly) {
    const bool edit = isEditControl(control);
    if (edit || qobject_cast<QLabel*>(&control)) setTextColour(control, enable);
    if (edit && !colourOnly) control.setEnabled(enable);
}

void EnableCtrls(QWidget& control, bool enable, bool colourOnly) {
    const bool value = isValueControl(control);
    const bool panel = isPanel(control);
    if ((value || panel) && !colourOnly) control.setEnabled(enable);
    if (value || panel || qobject_cast<QLabel*>(&control)) setTextColour(control, enable);
    for (QWidget* child : control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) EnableCtrls(*child, enable, colourOnly);
}

}  // namespace quorix
