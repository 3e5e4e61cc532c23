/*
 * Shows the tray icon through a QSystemTrayIcon that is made on the first showIcon call and kept
 * afterwards. hideIcon only hides it, and available asks Qt whether the desktop has a tray.
 */
#include "ui/runtime/QtTrayPlace.h"

#include <QSystemTrayIcon>

namespace quorix {

QtTrayPlace::QtTrayPlace(QIcon icon, QString toolTip, std::function<void()> onLeftClick)
    : icon_(std::move(icon)), toolTip_(std::move(toolTip)), onLeftClick_(std::move(onLeftClick)) {}

QtTrayPlace::~QtTrayPlace() = default;

bool QtTrayPlace::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayPlace::showIcon() {
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>(icon_);
        tray_->setToolTip(toolTip_);
        // The icon is the connection's context, so the handler ends with it. Trigger is the plain
        // left click.
        QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger && onLeftClick_) onLeftClick_();
                         });
    }
    tray_->show();
}

void QtTrayPlace::hideIcon() {
    if (tray_) tray_->hide();
}

bool QtTrayPlace::iconVisible() const {
    // False until showIcon has made the icon.
    return tray_ && tray_->isVisible();
}

}  // namespace quorix
