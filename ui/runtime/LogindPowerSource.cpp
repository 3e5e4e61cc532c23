#include "ui/runtime/LogindPowerSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "foundation/DiagLog.h"

namespace quorix {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

LogindPowerSource::LogindPowerSource(QDBusConnection bus, DiagLog& diag) : bus_(std::move(bus)), diag_(diag) {
    if (!bus_.isConnected()) {
        diag_.AddLog("Power events: no system bus (" + bus_.lastError().message().toStdString() + ")");
        return;
    }
    // Only the login manager's own name may send the announcement.
    if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(PrepareForSleep(bool)))) {
        diag_.AddLog("Power events: cannot listen to the login manager (" +
                     bus_.lastError().message().toStdString() + ")");
        return;
    }
    takeInhibitor();
}

LogindPowerSource::~LogindPowerSource() = default;

void LogindPowerSource::takeInhibitor() {
    if (inhibitor_.isValid() || inhibitPending_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quorix professional")
         << QStringLiteral("Gauges are disconnected before the machine sleeps") << QStringLiteral("delay");
    inhibitPending_ = true;
    // Asynchronous: the main thread never waits for the bus.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        w->deleteLater();
        inhibitPending_ = false;
        if (reply.isError()) {
            diag_.AddLog("Power events: no sleep inhibitor (" + reply.error().message().toStdString() + ")");
            return;
        }
        // Granted only after the machine began to sleep: holding it now
        // would only delay the sleep for nothing.
        if (sleeping_) return;
        inhibitor_ = reply.value();
    });
}

void LogindPowerSource::PrepareForSleep(bool start) {
    sleeping_ = start;
    if (!start) takeInhibitor();
    if (listener_) listener_(start ? PowerEvent::Suspend : PowerEvent::ResumeSuspend);
}

void LogindPowerSource::suspendStepsDone() {
    // Closing our copy of the descriptor lets the machine sleep.
    inhibitor_ = QDBusUnixFileDescriptor();
}

}  // namespace quorix
