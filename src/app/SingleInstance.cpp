#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcInstance, "app.velmo.app.instance")

    constexpr qint64 kMaxRequest = 16;
    constexpr int kWaitMs = 2000;
    constexpr qsizetype kMaxClients = 8;

    // The uid of the process at the other end of a connected local socket; -1 when it cannot be told.
    qint64 peerUid(qintptr fd)
    {
        ucred cred {};
        socklen_t length = sizeof(cred);
        if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
            return -1;
        return qint64(cred.uid);
    }
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    if (m_folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        m_folder = runtime.isEmpty() ? QDir::tempPath() + QStringLiteral("/velmo-%1").arg(getuid())
                                     : runtime + QStringLiteral("/velmo");
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const { return m_folder + QStringLiteral("/instance"); }

bool SingleInstance::prepareFolder()
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = QStringLiteral("Cannot create %1.").arg(m_folder);
        return false;
    }
    struct stat st { };
    // lstat: a symbolic link planted in place of the folder is refused, not followed.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        m_error = QStringLiteral("%1 is not a folder of this user.").arg(m_folder);
        return false;
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        m_error = QStringLiteral("Cannot make %1 private.").arg(m_folder);
        return false;
    }
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(showRequest());
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The answer says the request was taken; a listener that hangs counts as not running.
    return socket.waitForReadyRead(kWaitMs) && socket.readAll() == QByteArrayLiteral("ok\n");
}

SingleInstance::Role SingleInstance::start()
{
    if (m_server)
        return Role::primary;
    if (!prepareFolder())
        return Role::failed;
    if (askRunningInstance())
        return Role::secondary;
    // Nobody answers: a socket left by an instance that ended is removed.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(4);
    if (!server->listen(socketPath())) {
        m_error = server->errorString();
        delete server;
        return Role::failed;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Clients that connect and never ask cannot pile up.
        if (m_server->findChildren<QLocalSocket*>().size() > kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (peerUid(socket->socketDescriptor()) != qint64(getuid())) {
            qCWarning(lcInstance) << "refused a connection of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    const QByteArray wanted = showRequest();
    if (socket->bytesAvailable() < wanted.size() && !socket->peek(kMaxRequest).contains('\n'))
        return; // wait for the whole line
    const QByteArray request = socket->read(kMaxRequest);
    if (request != wanted) {
        qCWarning(lcInstance) << "ignored an unknown request on the instance socket";
        socket->abort();
        return;
    }
    socket->write(QByteArrayLiteral("ok\n"));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT showRequested();
}

} // namespace velmo
