/*
 * Hides the main window into the notification area and brings it back. A Qt tray icon is made on
 * first use unless a place was set before. A click on that icon posts WM_TRAYICON with
 * WM_LBUTTONDOWN, which the tray message handler turns into bringing the window to the front.
 */
#include "ui/mainwindow/MainTray.h"

#include <QIcon>
#include <QWidget>

#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/QtTrayPlace.h"

namespace quorix {

MainTray::MainTray(QWidget& window, MessagePoster& poster) : window_(window), poster_(poster) {}

// A null place means no icon was ever made or set, so there is nothing to hide.
MainTray::~MainTray() {
    if (place_) place_->hideIcon();
}

TrayPlace& MainTray::place() {
    // Only when setPlace has not supplied a place is the real icon made here.
    if (!place_) {
        // The tray shows the program's logo (the hidden picture ImgTray of
        // the window's design).
        ownPlace_ =
            std::make_unique<QtTrayPlace>(QIcon(QuorixLogo(32)), QStringLiteral("Quorix professional"),
                                          [this] { poster_.post(WM_TRAYICON, 0, WM_LBUTTONDOWN); });
        place_ = ownPlace_.get();
    }
    return *place_;
}

void MainTray::toTray() {
    if (!place().available()) {
        // inTray_ stays false here, since the window is only minimised and not hidden.
        if (!window_.isMinimized()) window_.showMinimized();
        return;
    }
    window_.hide();
    place().showIcon();
    inTray_ = true;
}

void MainTray::fromTray(const std::function<void()>& restored) {
    place().hideIcon();
    inTray_ = false;
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    if (restored) restored();
}

}  // namespace quorix
