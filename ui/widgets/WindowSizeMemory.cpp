/*
 * QtSizeOwner answers TSize's SizeOwner calls from a QWidget and QGuiApplication's screens.
 * WindowSizeMemory owns one such owner and a TSize bound to it. It opens the INI file named by the
 * iniName_ callback for each read and write. The first ReadFromPgIni sets read_, and only after
 * that does WriteToPgIni store anything. INI errors are logged and never reach the caller.
 */
#include "ui/widgets/WindowSizeMemory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"

namespace quorix {
namespace {

ScreenRect toScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

TWindowState QtSizeOwner::windowState() const {
    const Qt::WindowStates s = window_.windowState();
    if (s & Qt::WindowMinimized) return TWindowState::wsMinimized;
    // Full screen is stored as maximised.
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void QtSizeOwner::setWindowState(TWindowState state) {
    // Only the minimised, maximised and full-screen flags are replaced; other state flags are
    // kept, and Qt is called only when something changes.
    Qt::WindowStates s =
        window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == TWindowState::wsMinimized) s |= Qt::WindowMinimized;
    if (state == TWindowState::wsMaximized) s |= Qt::WindowMaximized;
    if (s != window_.windowState()) window_.setWindowState(s);
}

void QtSizeOwner::showMaximizedAsync() {
    QWidget* w = &window_;
    // With w as the context, the queued call is dropped if the widget is destroyed first. A hidden
    // window only gets the maximised flag, so it opens maximised when shown.
    QTimer::singleShot(0, w, [w] {
        if (w->isVisible())
            w->showMaximized();
        else
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    });
}

ScreenRect QtSizeOwner::bounds() const {
    return {window_.x(), window_.y(), window_.width(), window_.height()};
}

void QtSizeOwner::setPosition(int left, int top) {
    window_.move(left, top);
}

void QtSizeOwner::setSize(int width, int height) {
    window_.resize(width, height);
}

std::vector<ScreenRect> QtSizeOwner::monitors() const {
    std::vector<ScreenRect> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(toScreenRect(s->geometry()));
    return out;
}

ScreenRect QtSizeOwner::primaryScreen() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? toScreenRect(s->geometry()) : ScreenRect{};
}

WindowSizeMemory::WindowSizeMemory(QWidget& window) : Place(&owner_), window_(window), owner_(window) {}

std::string WindowSizeMemory::blockName() const {
    return blockName_.empty() ? window_.objectName().toStdString() : blockName_;
}

void WindowSizeMemory::ReadFromPgIni() {
    if (read_ || !iniName_) return;
    // Set before the try, so a read that failed still enables later writes.
    read_ = true;
    try {
        tPgIniFile ini(iniName_());
        // With an empty row name the keys are "_M", "_S", "_L", "_T", "_W" and "_H".
        Place.ReadFromPgIni(ini, blockName(), "");
        // Reading only: defaults are not written back.
        ini.DiscardChanges();
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("Window place not read: ") + e.what());
    }
}

void WindowSizeMemory::WriteToPgIni() {
    if (!read_ || !iniName_) return;
    try {
        tPgIniFile ini(iniName_());
        Place.WriteToPgIni(ini, blockName(), "");
        // A failed flush is logged, not thrown.
        if (!ini.FlushBuffer()) FrmDiag().AddLog("Window place not saved: " + ini.LastError());
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("Window place not saved: ") + e.what());
    }
}

}  // namespace quorix
