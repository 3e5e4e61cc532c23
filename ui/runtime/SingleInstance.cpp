#include "ui/runtime/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "platform/display/SessionDisplay.h"

namespace quorix {
namespace {

constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kClientTimeoutMs = 2000;
// The name the versions before the per-display guard used for every display
// of the user; a program without a display still uses it.
constexpr QLatin1StringView kUserWideName("Quorix");

// True while a live program holds the lock file `path`.
bool lockHeld(const QString& path) {
    QLockFile lock(path);
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

// The socket is user-only already; the peer's user id makes the check
// independent of the folder's and the socket's modes.
bool peerIsSameUser(const QLocalSocket& socket) {
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0) return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(const QString& runtimeDir, const QString& name)
    : runtimeDir_(runtimeDir),
      name_(name),
      lockPath_(runtimeDir + QLatin1Char('/') + name + QStringLiteral(".lock")),
      socketPath_(runtimeDir + QLatin1Char('/') + name + QStringLiteral(".socket")),
      lock_(lockPath_) {
    // Only a lock whose process has gone is stale; never one that is merely old.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::defaultRuntimeDir() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::sessionName() {
    const std::string key = SessionDisplayKey(SessionDisplayNameFromProcess());
    if (key.empty()) return QStringLiteral("Quorix");
    return QStringLiteral("Quorix-") + QString::fromStdString(key);
}

SingleInstance::Role SingleInstance::acquire() {
    // Without a runtime folder the names would land in the root folder.
    if (runtimeDir_.isEmpty()) {
        lastError_ = QStringLiteral("no runtime folder");
        return Role::Unguarded;
    }
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) return Role::Second;
        lastError_ = QStringLiteral("cannot create the lock file ") + lockPath_;
        return Role::Unguarded;
    }
    // A program of an earlier version (updated while it ran) guards all the
    // user's displays under the user-wide name and knows nothing of ours:
    // this start is its second start, or both would work on the same data
    // folder and the one that ends last would overwrite the other's save.
    if (name_ != kUserWideName) {
        const QString userWide = runtimeDir_ + QLatin1Char('/') + kUserWideName;
        if (lockHeld(userWide + QStringLiteral(".lock"))) {
            lock_.unlock();
            socketPath_ = userWide + QStringLiteral(".socket");
            return Role::Second;
        }
    }
    // We hold the lock, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        lastError_ = server_->errorString();
        server_.reset();
        // The lock still keeps a second instance out; it just cannot ask us
        // to come to the front.
        return Role::First;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { acceptClients(); });
    return Role::First;
}

void SingleInstance::acceptClients() {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!peerIsSameUser(*client)) {
            client->abort();
            continue;
        }
        // A client that never finishes its request is dropped, and never
        // makes us read more than a request is long.
        QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
        QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
            const QByteArray data = client->peek(kMaxRequestBytes);
            if (data.startsWith(kRaiseRequest)) {
                client->disconnectFromServer();
                if (onRaise_) onRaise_();
            } else if (data.size() >= kRaiseRequest.size() || data.contains('\n')) {
                client->abort();
            }
        });
    }
}

bool SingleInstance::askFirstToRaise(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The first instance takes its lock just before it listens; retry briefly.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(kRaiseRequest.data(), kRaiseRequest.size());
            const bool written =
                socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(50);
    }
    return false;
}

}  // namespace quorix
