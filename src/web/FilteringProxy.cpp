/*
 * Runs an HTTP proxy on the loopback interface that connects to a host only after its name and
 * addresses pass the policy. One acceptor thread gathers request heads, and admit() checks the
 * password in each complete head before it starts a client thread. That thread runs serve(), which
 * parses the request, has open() vet and connect, then relays bytes both ways. The threads share
 * the stop flag and the counters; shutdown sets the flag, then joins the acceptor before the
 * clients, because the acceptor is what adds them.
 */
#include "web/FilteringProxy.h"

#include "web/AddressPolicy.h"
#include "web/HostVetting.h"
#include "web/WebNavigationPolicy.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmo {

namespace {

    // Bounds what one connection can make the acceptor store before it has shown the password.
    constexpr int filteringProxyHeadLimit = 16 * 1024;
    constexpr int filteringProxyIdleMs = 60'000;
    constexpr std::chrono::seconds filteringProxyResolveLimit { 8 };

    // send() may take just part of the data, so this loops until the kernel has it all; false
    // means the connection is of no more use.
    bool filteringProxySendAll(int fd, const char* data, qsizetype size)
    {
        while (size > 0) {
            // MSG_NOSIGNAL makes a closed peer an error return; otherwise SIGPIPE would end the
            // process.
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    void filteringProxyAnswer(int fd, const char* status)
    {
        // The empty body and "close" tell the client that the answer is complete; callers close
        // the socket afterwards.
        const QByteArray reply
            = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        filteringProxySendAll(fd, reply.constData(), reply.size());
    }

    // Copies both ways until one side ends or nothing moves for a minute.
    void filteringProxyRelay(int a, int b, const std::atomic<bool>& stop)
    {
        char buffer[16384];
        bool aOpen = true;
        bool bOpen = true;
        int idle = 0;
        while (!stop && (aOpen || bOpen)) {
            // poll() skips a negative descriptor. Without that, a side that has ended would report
            // its hang-up at once every time and the loop would spin.
            pollfd fds[2] = { { aOpen ? a : -1, POLLIN, 0 }, { bOpen ? b : -1, POLLIN, 0 } };
            // Waking every 500 ms lets a quiet connection notice the stop flag.
            const int ready = ::poll(fds, 2, 500);
            if (ready < 0 && errno != EINTR)
                return;
            // Only quiet rounds in a row add up: 120 of them at 500 ms reach the 60,000 ms limit,
            // and traffic in either direction starts the count again.
            if (ready == 0) {
                idle += 500;
                if (idle >= filteringProxyIdleMs)
                    return;
                continue;
            }
            idle = 0;
            for (int i = 0; i < 2; ++i) {
                // Hang-ups and errors are read too, so that recv() reports the end or the failure
                // of that side.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = i == 0 ? a : b;
                const int to = i == 0 ? b : a;
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    // One side finished sending: pass the end on and keep reading the other.
                    ::shutdown(to, SHUT_WR);
                    (i == 0 ? aOpen : bOpen) = false;
                    continue;
                }
                if (!filteringProxySendAll(to, buffer, n))
                    return;
            }
        }
    }

} // namespace

namespace {
    // Four random 32-bit words give 32 hexadecimal digits. Hex holds no colon, the character that
    // separates user and password in Basic authorization.
    FilteringProxy::Credentials filteringProxyNewCredentials()
    {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        return { QStringLiteral("velmo-web"),
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex()) };
    }
} // namespace

// m_authorization is computed from m_credentials, and members are initialised in the order of
// their declaration, so m_credentials must stay declared before it.
FilteringProxy::FilteringProxy(const HostVetting& vetting)
    : m_vetting(vetting)
    , m_credentials(filteringProxyNewCredentials())
    , m_authorization("Basic " + (m_credentials.user + u':' + m_credentials.password).toUtf8().toBase64())
{
}

// Expects a complete head. The first Proxy-Authorization line decides and later ones are not
// looked at; the name matches in any case, the value must match exactly. Trimming also removes the
// "\r" that splitting at "\n" leaves.
bool FilteringProxy::authorized(const QByteArray& head) const
{
    const qsizetype headEnd = head.indexOf("\r\n\r\n");
    for (const QByteArray& line : head.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
            return line.mid(colon + 1).trimmed() == m_authorization;
    }
    return false;
}

FilteringProxy::~FilteringProxy()
{
    // Must come before the joins: the acceptor looks at it at least every 100 ms, a relay with
    // nothing to read every 500 ms.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    // The acceptor has ended by now, so no thread can be added after the swap, and the joins run
    // without holding the lock.
    std::vector<Client> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (Client& client : threads)
        client.thread.join();
    // Closed after the acceptor has ended, so it never polls a descriptor number that has been
    // given to something else.
    if (m_listener >= 0)
        ::close(m_listener);
}

// Returns the listening port, or 0 on failure. A second call while listening returns the same
// port; after a failure m_listener is negative again, so another call tries afresh.
quint16 FilteringProxy::start()
{
    if (m_listener >= 0)
        return m_port;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return 0;
    // The port stays zero, which lets the kernel choose a free one; getsockname() below reads it
    // back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Bound to loopback, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return 0;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    return m_port;
}

// A connection whose request head has not all come yet: its bytes so far and when it is dropped.
struct FilteringProxy::Waiting {
    int fd = -1;
    std::chrono::steady_clock::time_point until;
    QByteArray head;
};

void FilteringProxy::acceptLoop()
{
    // Heads are read here, all at once, and a client takes one of the serving threads only once its head
    // carries the secret: connections of other local programs that never send one hold no slot, and are
    // dropped at the deadline (the engine sends its head as soon as it connects).
    std::deque<Waiting> waiting;
    // Closes and forgets one connection. References into `waiting` are invalid afterwards, which
    // is why the callers move straight on.
    const auto drop = [&waiting](std::size_t i) {
        ::close(waiting[i].fd);
        waiting.erase(waiting.begin() + qsizetype(i));
    };
    while (!m_stop) {
        // Built anew each round because `waiting` changes; the 100 ms time-out also gets deadlines
        // checked when nothing arrives.
        std::vector<pollfd> wanted { { m_listener, POLLIN, 0 } };
        for (const Waiting& w : waiting)
            wanted.push_back({ w.fd, POLLIN, 0 });
        if (::poll(wanted.data(), nfds_t(wanted.size()), 100) < 0 && errno != EINTR)
            continue;
        const auto now = std::chrono::steady_clock::now();
        // Newest last: index i of `waiting` is i + 1 of `wanted`.
        for (std::size_t i = waiting.size(); i-- > 0;) {
            // Going from the newest down, an erase shifts only entries already handled, so the
            // smaller indices still match `wanted`.
            Waiting& w = waiting[i];
            if (wanted[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                // MSG_DONTWAIT keeps one client from holding up the rest; bytes beyond 4096 are
                // picked up in the next round.
                const ssize_t n = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
                    drop(i);
                    continue;
                }
                if (n > 0)
                    w.head.append(buffer, n);
                // Tested before the search for the end of the head, so more than 16,384 bytes are
                // dropped unanswered even if the head is complete. Bytes that follow the head
                // count too.
                if (w.head.size() > filteringProxyHeadLimit) {
                    drop(i);
                    continue;
                }
                if (w.head.contains("\r\n\r\n")) {
                    // Moved out first, since erasing the entry invalidates `w`. From here admit()
                    // owns the socket.
                    Waiting complete = std::move(w);
                    waiting.erase(waiting.begin() + qsizetype(i));
                    admit(complete.fd, std::move(complete.head));
                    continue;
                }
            }
            // The deadline is fixed at accept and arriving bytes do not extend it, so a head sent
            // in trickles is dropped as well.
            if (now >= w.until)
                drop(i);
        }
        if (!(wanted[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // When the queue is full a newcomer displaces the longest waiting connection, so idle ones
        // cannot shut out the engine.
        if (waiting.size() >= maxWaiting)
            drop(0); // the oldest
        waiting.push_back({ client, now + headLimit, {} });
    }
    for (const Waiting& w : waiting)
        ::close(w.fd);
}

// Runs on the acceptor thread and takes over the socket: it is closed here after a 407 or 503, or
// by the client thread after serving.
void FilteringProxy::admit(int client, QByteArray head)
{
    if (!authorized(head)) {
        ++m_refused;
        static const char challenge[] = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                        "Proxy-Authenticate: Basic realm=\"velmo-web\"\r\n"
                                        "Content-Length: 0\r\nConnection: close\r\n\r\n";
        // Small enough for any socket buffer: a client that reads nothing cannot hold this thread.
        ::send(client, challenge, sizeof challenge - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(client);
        return;
    }
    // The test and the increment both happen on the acceptor thread and client threads only lower
    // the count, so it cannot pass maxClients.
    if (m_clients >= maxClients) {
        filteringProxyAnswer(client, "503 Service Unavailable");
        ::close(client);
        return;
    }
    // Counted before the thread starts, or a quick client could lower the count first.
    ++m_clients;
    std::lock_guard lock(m_mutex);
    // Threads of clients that left are joined as new ones arrive, so the list stays short.
    std::erase_if(m_threads, [](Client& old) {
        // The flag is the last thing a client thread sets, so this join hardly waits; threads
        // still serving are left alone.
        if (!*old.done)
            return false;
        old.thread.join();
        return true;
    });
    // Shared by the thread and its list entry, so the flag stays valid when the vector moves its
    // entries.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_threads.push_back({ std::thread([this, client, done, head = std::move(head)] {
                             serve(client, head);
                             ::close(client);
                             // The slot becomes free only after the socket is closed, so
                             // descriptors do not pile up beyond the limit.
                             --m_clients;
                             *done = true;
                         }),
        done });
}

// Returns a connected socket that the caller must close, -1 when the rules or the vetting refuse
// the host, or -2 when no vetted address could be reached.
int FilteringProxy::open(const QString& host, quint16 port, bool tunnel) const
{
    const AddressPolicy& policy = m_vetting.policy();
    // A URL needs brackets around an IPv6 literal, or its colons would be read as the start of a
    // port.
    const QString authority = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const auto textPasses = [&](const char* scheme) {
        const QUrl url(QStringLiteral("%1://%2:%3/").arg(QLatin1String(scheme), authority).arg(port));
        return url.isValid() && policy.admitsUrl(url)
            && (policy.exemptFromTextRules(url) || !WebNavigationPolicy::isBlockedByRules(url));
    };
    // A tunnel carries TLS or a web socket (port 443 or 80); a plain request is HTTP.
    if (!(textPasses("http") || (tunnel && textPasses("https"))))
        return -1;
    // The deadline lies eight seconds ahead. No result counts as a refusal, so serve() answers 403
    // and not 502.
    const auto addresses = m_vetting.vet(host, std::chrono::steady_clock::now() + filteringProxyResolveLimit, &m_stop);
    if (!addresses)
        return -1;
    // This pass ends before the first connect: one refused address rejects the whole host, even
    // when the others are public.
    for (const QString& text : *addresses) {
        // Each address is tested once more where it is used, whatever the vetting said.
        if (!policy.admitsAddress(text))
            return -1;
    }
    // Connects to the vetted numbers and never to the name, since a second lookup could give a
    // different address. They are tried in order, each for up to 10 s, so three silent ones can
    // take 30 s.
    for (const QString& text : *addresses) {
        const QByteArray numeric = text.toLatin1();
        sockaddr_storage storage {};
        socklen_t length = 0;
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        // Both views lie over the same zeroed storage; the family whose parser accepts the text
        // sets the length given to connect().
        if (::inet_pton(AF_INET, numeric.constData(), &in->sin_addr) == 1) {
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            length = sizeof(sockaddr_in);
        } else if (::inet_pton(AF_INET6, numeric.constData(), &in6->sin6_addr) == 1) {
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            length = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // The connect gives up after 10 s (the send time-out bounds it on Linux).
        const timeval limit { 10, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0)
            return fd;
        ::close(fd);
    }
    return -2;
}

// Handles one request. The client socket stays with the calling thread, which closes it; the
// server socket is closed here on each path that opened one.
void FilteringProxy::serve(int client, const QByteArray& head)
{
    const qsizetype lineEnd = head.indexOf("\r\n");
    // Method, target and version must be parted by single spaces; a double space makes a fourth,
    // empty part and gets a 400.
    const QList<QByteArray> request = head.left(lineEnd).split(' ');
    if (request.size() != 3) {
        filteringProxyAnswer(client, "400 Bad Request");
        return;
    }
    const QByteArray& method = request[0];
    const bool tunnel = method == "CONNECT";
    QString host;
    int port = -1;
    QByteArray target;
    if (tunnel) {
        // CONNECT names just host and port, so a scheme is put in front for QUrl to parse them. No
        // default port is given: a missing one stays -1 and is refused below.
        const QUrl authority(QStringLiteral("https://") + QString::fromLatin1(request[1]));
        host = authority.host(QUrl::FullyEncoded);
        port = authority.port();
    } else {
        // A plain request must carry the full http URL, as clients send it to a proxy; https has
        // to come through CONNECT.
        const QUrl url(QString::fromLatin1(request[1]), QUrl::StrictMode);
        if (url.scheme() != QLatin1String("http") || !url.isValid()) {
            filteringProxyAnswer(client, "400 Bad Request");
            return;
        }
        host = url.host(QUrl::FullyEncoded);
        port = url.port(80);
        target = url.path(QUrl::FullyEncoded).toLatin1();
        // A request line needs a path, so a URL with only the query "q=1" becomes "/?q=1".
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    // The range is tested before the cast to quint16, which would turn 65616 into 80.
    if (host.isEmpty() || port <= 0 || port > 65535) {
        filteringProxyAnswer(client, "400 Bad Request");
        return;
    }
    const int server = open(host, quint16(port), tunnel);
    if (server < 0) {
        ++m_refused;
        // 403 means the rules refused the host, 502 that its addresses did not answer.
        filteringProxyAnswer(client, server == -1 ? "403 Forbidden" : "502 Bad Gateway");
        return;
    }
    ++m_connected;
    if (tunnel) {
        static const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        // This answer has to go out before the server's first bytes, which the client would
        // otherwise take for the proxy's reply. The size leaves out the string's closing null.
        if (filteringProxySendAll(client, established, qsizetype(sizeof established - 1))) {
            // Bytes the client sent after its head belong to the tunnel.
            const QByteArray rest = head.mid(head.indexOf("\r\n\r\n") + 4);
            if (rest.isEmpty() || filteringProxySendAll(server, rest.constData(), rest.size()))
                filteringProxyRelay(client, server, m_stop);
        }
        ::close(server);
        return;
    }
    // Plain HTTP: the request goes on in origin form, without the proxy's own headers, and the connection
    // carries this one request, so a later request for another host cannot ride on it.
    QByteArray forward = method + ' ' + target + ' ' + request[2] + "\r\n";
    const qsizetype headEnd = head.indexOf("\r\n\r\n");
    // Covers the header lines between the request line and the blank line; the request line was
    // rebuilt above.
    for (const QByteArray& line : head.mid(lineEnd + 2, headEnd - lineEnd - 2).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const QByteArray name = trimmed.left(trimmed.indexOf(':')).toLower();
        // Proxy-Authorization must not go on, or the web server would learn the proxy's password.
        // The connection headers give way to the "close" added below.
        if (trimmed.isEmpty() || name == "proxy-connection" || name == "connection" || name == "keep-alive"
            || name == "proxy-authorization")
            continue;
        forward += trimmed + "\r\n";
    }
    forward += "Connection: close\r\n\r\n";
    // The part of a request body that came along with the head; the relay carries the rest.
    forward += head.mid(headEnd + 4);
    if (filteringProxySendAll(server, forward.constData(), forward.size()))
        filteringProxyRelay(client, server, m_stop);
    ::close(server);
}

} // namespace velmo
