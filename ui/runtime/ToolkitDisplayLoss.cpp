#include "ui/runtime/ToolkitDisplayLoss.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <utility>

#include "foundation/DiagLog.h"
#include "platform/display/DisplayLoss.h"

namespace quorix {
namespace {

std::function<void()>& onLostHandler() {
    static std::function<void()> handler;
    return handler;
}
QtMessageHandler previousHandler = nullptr;
// Qt's Xlib connection lost (set by Xlib, any thread): nothing is done
// there, the GUI thread's next round of window events finds the loss.
std::atomic<bool> xlibSideLost{false};
bool endRunning = false;  // GUI thread

// Qt's words just before its exit(1) (qxcbconnection.cpp): the same in
// every Qt 6 so far.
bool saysTheConnectionBroke(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler != nullptr) previousHandler(type, context, message);
    if (!saysTheConnectionBroke(type, message)) return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    using namespace std::chrono_literals;
    if (std::exchange(endRunning, true)) {
        // The end itself reached the windows' events again: returning would
        // let Qt's exit run beside the live threads.
        FrmDiag().AddLog("The display has gone during the end; the end is cut short");
        FrmDiag().flushLog(2s);
        std::fflush(nullptr);
        ::_exit(1);
    }
    FrmDiag().AddLog("The display has gone: the program ends");
    if (onLostHandler()) onLostHandler()();
    FrmDiag().flushLog(2s);
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

void EndOrderlyWhenTheDisplayIsLost(std::function<void()> onLost) {
    onLostHandler() = std::move(onLost);
    if (previousHandler == nullptr) previousHandler = qInstallMessageHandler(onMessage);
    // The Xlib side: Qt's own I/O error handler ends the process at once.
    InstallDisplayLossHandler();
    if (auto* x11 =
            qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        KeepRunningWhenLost(x11->display(), &xlibSideLost);
}

}  // namespace quorix
