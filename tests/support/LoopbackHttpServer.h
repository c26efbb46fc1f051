#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmo::test {

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the link-fetch tests: each path answers with a
// fixed reply, which may announce a wrong length, trickle, stall, never end or break off in its header. It
// records every request it receives. Its threads stop when it is destroyed.
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };
    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool announceLength = true; // a Content-Length header with the body's size
        std::optional<qint64> announcedLength; // a Content-Length of this value instead
        std::chrono::milliseconds stallBeforeBody { 0 };
        std::chrono::milliseconds trickle { 0 }; // one byte of the body at a time, this far apart
        bool endless = false; // after the body, the same body again, until the client leaves
        QByteArray raw; // sent as it stands, then the connection closes (a broken header, for one)

        // A page of HTML in UTF-8.
        static Reply html(const QByteArray& body)
        {
            Reply reply;
            reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/html; charset=utf-8"));
            reply.body = body;
            return reply;
        }
    };

    // `address`: the loopback address to listen on, in host order (127.0.0.1 unless a test needs another).
    explicit LoopbackHttpServer(quint32 listenOn = INADDR_LOOPBACK)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(listenOn);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        m_acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(m_mutex);
            connections.swap(m_connections);
        }
        for (std::thread& connection : connections)
            connection.join();
        ::close(m_listener);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void route(const QByteArray& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes.insert(path, std::move(reply));
    }
    QList<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int count(const QByteArray& path) const
    {
        int n = 0;
        for (const Request& request : requests())
            n += request.path == path ? 1 : 0;
        return n;
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd wanted { m_listener, POLLIN, 0 };
            if (::poll(&wanted, 1, 20) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    bool readable(int fd, int timeoutMs)
    {
        pollfd wanted { fd, POLLIN, 0 };
        return ::poll(&wanted, 1, timeoutMs) > 0;
    }

    bool sendAll(int fd, const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (m_stop)
                return false;
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Waits `delay`, watching for the end of the server; false when the server ends first.
    bool pause(std::chrono::milliseconds delay)
    {
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until) {
            if (m_stop)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !m_stop;
    }

    void serve(int fd)
    {
        QByteArray head;
        while (!head.contains("\r\n\r\n")) {
            if (m_stop || head.size() > 65536)
                return;
            if (!readable(fd, 20))
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, n);
        }
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        Reply reply;
        reply.status = 404;
        reply.body = "not here";
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
            reply = m_routes.value(request.path, reply);
        }
        if (!reply.raw.isEmpty()) {
            sendAll(fd, reply.raw);
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        if (reply.announcedLength)
            out += "Content-Length: " + QByteArray::number(*reply.announcedLength) + "\r\n";
        else if (reply.announceLength && !reply.endless)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "\r\n";
        if (!sendAll(fd, out) || !pause(reply.stallBeforeBody))
            return;
        do {
            if (reply.trickle.count() == 0) {
                if (!sendAll(fd, reply.body))
                    return;
            } else {
                for (char byte : reply.body) {
                    if (!sendAll(fd, QByteArray(1, byte)) || !pause(reply.trickle))
                        return;
                }
            }
        } while (reply.endless && !m_stop);
        ::shutdown(fd, SHUT_WR);
        // Lets the client read to the end before the socket closes.
        for (int i = 0; i < 50 && !m_stop && readable(fd, 20);) {
            char buffer[256];
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
            ++i;
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    QMap<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
};

} // namespace velmo::test
