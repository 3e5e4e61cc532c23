#pragma once

// Whether a window fits the smallest work area the program is made for:
// 1280 x 720 pixels left by the desktop's panels, less the window manager's
// title bar. The window is shown at the smallest size its layout allows and
// every button it shows must lie inside it, where the operator can press it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace quorix::test {

inline constexpr int kWorkAreaWidth = 1280;
inline constexpr int kWorkAreaHeight = 720;
// What a title bar and the window frame take of the work area's height.
inline constexpr int kFrameAllowance = 40;

// A control inside a scroll area is reached by scrolling.
inline bool scrolls(const QWidget& control, const QWidget& window) {
    for (const QWidget* w = control.parentWidget(); w && w != &window; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
    return false;
}

// `at`: the size to check at instead of the smallest, for a window whose
// rows scroll sideways (the device list: its header's controls stand over
// the row columns, which scroll below a width the rows do not fit in).
inline void ExpectFitsWorkArea(QWidget& window, const char* name, QSize at = {}) {
    SCOPED_TRACE(name);
    const bool wasShown = window.isVisible();
    window.show();
    QApplication::processEvents();
    QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (QLayout* layout = window.layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize)
        smallest = window.sizeHint();
    EXPECT_LE(smallest.width(), kWorkAreaWidth) << "smallest width";
    EXPECT_LE(smallest.height(), kWorkAreaHeight - kFrameAllowance) << "smallest height";
    window.resize(at.isValid() ? at : smallest);
    QApplication::processEvents();
    const QRect inside = window.rect();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->window() != &window || scrolls(*button, window))
            continue;
        const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(at))
            << button->objectName().toStdString() << " at " << at.x() << "," << at.y() << " " << at.width()
            << "x" << at.height() << " outside the window of " << inside.width() << "x" << inside.height();
    }
    // A modal dialog that is running is left open: hiding it would end it.
    if (!wasShown) window.hide();
}

}  // namespace quorix::test
