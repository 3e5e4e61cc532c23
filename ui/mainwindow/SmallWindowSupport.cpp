#include "ui/mainwindow/SmallWindowSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/language/FormTranslation.h"

namespace quorix {

void TranslateSmallWindow(QWidget& form, const tTranslator& translator) {
    // The one walk of the forms, so a small window follows the same rules
    // (accelerators, tool tips, text boxes line by line) as every other.
    TranslateFormWidgets(translator, form);
}

void CentreOnScreen(QWidget& window) {
    const QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace quorix
