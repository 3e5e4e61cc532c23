#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace quorix {

// One running QuorixProf per session. The first start holds a lock file and
// listens on a local socket, both in the user's runtime folder and named for
// the session's display (sessionName): a second start on that display finds
// the lock taken, asks the first over the socket to bring its window to the
// front, and ends. Another session of the user shares the runtime folder but
// not the display, so its start runs a program of its own. A program that
// holds the user-wide name ("Quorix": an earlier version still running
// after an update, or a program without a display) counts as the first of
// every display: a start then asks it to come to the front and ends.
class SingleInstance {
  public:
    enum class Role {
        First,     // the lock is ours and the socket listens
        Second,    // another instance runs
        Unguarded  // the runtime folder is unusable: run without the guard
    };

    // `runtimeDir`: an existing folder only this user can enter.
    explicit SingleInstance(const QString& runtimeDir, const QString& name = QStringLiteral("Quorix"));
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role acquire();
    // Second instance: sends the raise request to the program that holds
    // the lock found taken; false when the first could
    // not be reached within `timeoutMs`.
    bool askFirstToRaise(int timeoutMs = 3000);
    // First instance: called on the GUI thread for each raise request.
    void setOnRaise(std::function<void()> onRaise) { onRaise_ = std::move(onRaise); }

    QString lockPath() const { return lockPath_; }
    QString socketPath() const { return socketPath_; }
    QString lastError() const { return lastError_; }

    // $XDG_RUNTIME_DIR when it is usable, else the per-user folder Qt makes.
    static QString defaultRuntimeDir();
    // "Quorix" and the key of the display the program's windows go to;
    // "Quorix" alone where there is no display (offscreen).
    static QString sessionName();

  private:
    void acceptClients();

    QString runtimeDir_;
    QString name_;
    QString lockPath_;
    QString socketPath_;
    QString lastError_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onRaise_;
};

}  // namespace quorix
