#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "ui/runtime/PowerSource.h"

namespace quorix {

class DiagLog;

// Suspend and resume as the login manager (systemd-logind) announces them on
// the system bus. While the program runs it holds a "delay" sleep inhibitor,
// so the machine waits for the suspend steps (at most the login manager's
// own bound) before it sleeps; the inhibitor is let go once they are done and
// taken again after the resume. Without a bus or a login manager the program
// runs on and gets no power events (logged).
class LogindPowerSource final : public QObject, public PowerSource {
    Q_OBJECT

  public:
    LogindPowerSource(QDBusConnection bus, DiagLog& diag);
    ~LogindPowerSource() override;

    void setListener(Listener listener) override { listener_ = std::move(listener); }
    void suspendStepsDone() override;

    // The inhibitor is held now.
    bool holdsInhibitor() const { return inhibitor_.isValid(); }

    // How long a call to the login manager may take.
    static constexpr int kCallTimeoutMs = 5000;

  private Q_SLOTS:
    void PrepareForSleep(bool start);

  private:
    void takeInhibitor();

    QDBusConnection bus_;
    DiagLog& diag_;
    Listener listener_;
    QDBusUnixFileDescriptor inhibitor_;
    bool inhibitPending_ = false;
    // Between the announcement of the sleep and the wake-up.
    bool sleeping_ = false;
};

}  // namespace quorix
