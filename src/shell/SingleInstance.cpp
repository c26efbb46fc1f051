/*
 * Lets one launch per folder serve as the primary and has later launches ask it to show itself. A
 * file lock decides who is primary; a local socket beside it carries the request and the answer.
 * start() prepares the folder, tries the lock, and then either listens or turns into a client of
 * the holder. On the primary, accept() admits a connection, read() collects its request, and
 * drop() ends it, whether answered, refused, failed or silent. The lock must be held before the
 * socket path is touched and let go after the socket is gone.
 */
#include "shell/SingleInstance.h"

#include "platform/PrivateTempDir.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcInstance, "app.velmo.app.instance")

    constexpr qsizetype kMaxRequest = 16;
    constexpr int kWaitMs = 2000;
    constexpr std::size_t kMaxClients = 8;

    // The uid of the process at the other end of a connected local socket; -1 when it cannot be told.
    qint64 peerUid(int fd)
    {
        ucred cred {};
        socklen_t length = sizeof(cred);
        // As a qint64, -1 differs from every real uid, so a peer that cannot be identified fails
        // the comparison in accept().
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
            return -1;
        return qint64(cred.uid);
    }

    // The socket's address; false when the path does not fit.
    bool address(const QString& path, sockaddr_un& out)
    {
        const QByteArray bytes = QFile::encodeName(path);
        out = {};
        out.sun_family = AF_UNIX;
        // A path as long as sun_path is refused too, which leaves room for the terminating zero
        // that the clearing above put there. With an array of 108 bytes, 107 is the longest path.
        if (bytes.isEmpty() || std::size_t(bytes.size()) >= sizeof(out.sun_path))
            return false;
        std::memcpy(out.sun_path, bytes.constData(), std::size_t(bytes.size()));
        return true;
    }

    // Waits until `fd` is ready for `events` or the deadline passes.
    bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            // Worked out anew on each round, so signals that interrupt poll() do not extend the
            // wait. Less than a whole millisecond left rounds to 0 and counts as passed.
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p { fd, events, 0 };
            const int ready = ::poll(&p, 1, int(left.count()));
            // An error or a hang-up also ends the wait as ready; the caller's next socket call
            // then reports it.
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    // Owns a descriptor and closes it on every early return; release() hands it on once the work
    // has succeeded.
    class Fd {
    public:
        explicit Fd(int fd)
            : m_fd(fd)
        {
        }
        ~Fd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        int get() const { return m_fd; }
        int release() { return std::exchange(m_fd, -1); }

    private:
        int m_fd;
    };
} // namespace

// One connection of another launch: its bytes so far and the notifier that reads more.
struct SingleInstance::Client {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QTimer> silence; // drops the client when it has not asked in time
    QByteArray received;
};

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = PrivateTempDir::location();
}

SingleInstance::~SingleInstance()
{
    while (!m_clients.empty())
        drop(m_clients.back().get());
    // Only the launch that listens removes the socket. A secondary or failed one has no listener,
    // and unlinking here would cut off the running primary.
    if (m_listener >= 0) {
        m_listening.reset();
        ::close(m_listener);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    // Released after the socket went: the next first launch finds neither.
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::socketPath() const { return m_folder + QStringLiteral("/instance"); }

QString SingleInstance::lockPath() const { return m_folder + QStringLiteral("/instance.lock"); }

bool SingleInstance::takeLock()
{
    // Close-on-exec matters for the lock: it belongs to the open file, so a child program that
    // inherited the descriptor could keep it held after this process ended. A symbolic link at the
    // path makes the open fail.
    Fd lock(::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // m_error is left alone here, and start() relies on it: a false with no error text means that
    // another launch holds the lock.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    m_lock = lock.release();
    return true;
}

bool SingleInstance::prepareFolder()
{
    if (!PrivateTempDir::makePrivate(m_folder)) {
        m_error = QStringLiteral("%1 is not a private folder of this user.").arg(m_folder);
        return false;
    }
    return true;
}

bool SingleInstance::askRunningInstance()
{
    sockaddr_un where {};
    if (!address(socketPath(), where))
        return false;
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return false;
    // One deadline covers connecting, sending and receiving together, not each of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return false;
        // Writable only means that the connection attempt is over; SO_ERROR tells whether it
        // succeeded.
        int failure = 0;
        socklen_t length = sizeof(failure);
        if (!waitFor(socket.get(), POLLOUT, deadline)
            || getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0 || failure != 0)
            return false;
    }
    const QByteArray request = showRequest();
    qsizetype sent = 0;
    while (sent < request.size()) {
        if (!waitFor(socket.get(), POLLOUT, deadline))
            return false;
        const ssize_t n
            = ::send(socket.get(), request.constData() + sent, std::size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        // An interrupted or blocked send returns -1 and adds 0, so the same bytes are tried again
        // after the next wait.
        sent += std::max<ssize_t>(n, 0);
    }
    // The answer says the request was taken; a listener that hangs counts as not running.
    QByteArray answer;
    char buffer[kMaxRequest];
    // The three bytes of "ok\n" may arrive in pieces. A close before that leaves a shorter answer,
    // which fails the comparison below.
    while (answer.size() < 3) {
        if (!waitFor(socket.get(), POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        answer.append(buffer, n);
    }
    return answer == QByteArrayLiteral("ok\n");
}

SingleInstance::Role SingleInstance::start()
{
    if (m_listener >= 0)
        return Role::primary;
    if (!prepareFolder())
        return Role::failed;
    if (!takeLock()) {
        if (!m_error.isEmpty())
            return Role::failed;
        // Another launch holds the lock: it serves, or is about to.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        // Asks at least once, and again every 50 ms, because the holder may have the lock but not
        // yet the socket. An attempt begun just before the 2 s are up has its own 2 s, so the
        // whole can take about 4 s.
        do {
            if (askRunningInstance())
                return Role::secondary;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        m_error = QStringLiteral("Another launch holds %1 but does not answer.").arg(lockPath());
        return Role::failed;
    }
    sockaddr_un where {};
    if (!address(socketPath(), where)) {
        m_error = QStringLiteral("The path %1 is too long for a socket.").arg(socketPath());
        return Role::failed;
    }
    // The lock is ours, so no instance serves: a socket left by one that ended is removed.
    ::unlink(where.sun_path);
    // The mode is set between bind() and listen(), so it is in place before any connection can be
    // made. Non-blocking mode lets accept() empty the queue and return.
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0
        || ::chmod(where.sun_path, 0600) != 0 || ::listen(listener.get(), 4) != 0) {
        m_error
            = QStringLiteral("Cannot listen on %1: %2").arg(socketPath(), QString::fromLocal8Bit(std::strerror(errno)));
        return Role::failed;
    }
    m_listener = listener.release();
    m_listening = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Role::primary;
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: none left
        }
        // Clients that connect and never ask cannot pile up.
        if (m_clients.size() >= kMaxClients) {
            ::close(fd);
            // Accepted and closed instead of left in the queue, where it would keep the notifier
            // firing.
            continue;
        }
        if (peerUid(fd) != qint64(getuid())) {
            qCWarning(lcInstance) << "refused a connection of another user";
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        Client* raw = client.get();
        connect(client->readable.get(), &QSocketNotifier::activated, this, [this, raw] { read(raw); });
        client->silence = std::make_unique<QTimer>();
        client->silence->setSingleShot(true);
        connect(client->silence.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        client->silence->start(kWaitMs);
        m_clients.push_back(std::move(client));
        // The request may have arrived along with the connection, so it is read at once. This can
        // drop the client, so `raw` must not be used afterwards.
        read(raw);
    }
}

void SingleInstance::read(Client* client)
{
    char buffer[kMaxRequest];
    // A client can hand over kMaxRequest bytes in total: after 5 of the 16, at most 11 more are
    // read.
    const ssize_t n = ::recv(client->fd, buffer, std::size_t(kMaxRequest - client->received.size()), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0)
        return drop(client); // closed or failed before a whole request
    client->received.append(buffer, n);
    const QByteArray wanted = showRequest();
    // A line break ends the wait early, so a short wrong line is refused now and not when the
    // timer runs out.
    if (client->received.size() < wanted.size() && !client->received.contains('\n'))
        return; // wait for the whole line
    if (client->received != wanted) {
        qCWarning(lcInstance) << "ignored an unknown request on the instance socket";
        return drop(client);
    }
    const QByteArray ok = QByteArrayLiteral("ok\n");
    (void)::send(client->fd, ok.constData(), std::size_t(ok.size()), MSG_NOSIGNAL);
    drop(client);
    // Emitted last, when the client is already gone from the list and its descriptor closed.
    Q_EMIT showRequested();
}

void SingleInstance::drop(Client* client)
{
    // The pointer is only compared, not followed, so a client that was already dropped is simply
    // not found.
    const auto it = std::find_if(
        m_clients.begin(), m_clients.end(), [client](const std::unique_ptr<Client>& c) { return c.get() == client; });
    if (it == m_clients.end())
        return;
    std::unique_ptr<Client> gone = std::move(*it);
    m_clients.erase(it);
    // The notifier may be the one whose signal is running: it goes once the signal is over.
    gone->readable->setEnabled(false);
    gone->readable.release()->deleteLater();
    // The timer may be the caller as well, through its timeout, so it too is deleted later rather
    // than here.
    gone->silence->stop();
    gone->silence.release()->deleteLater();
    ::close(gone->fd);
}

} // namespace velmo
