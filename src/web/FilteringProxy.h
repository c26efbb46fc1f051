#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo {

class HostVetting;

// The web helper's only way out: an HTTP proxy on a loopback port that the engine must use for every
// connection. For each one it takes the host and port the engine asks for (CONNECT for TLS and web sockets,
// an absolute address for plain HTTP), refuses them unless the address text passes the policy and the text
// rules, resolves the host through the vetting (every address public) and connects to a vetted address
// itself, so the engine never resolves a name or reaches an address the guard did not see. A plain HTTP
// connection carries one request. Only the engine may use it: every request must carry the proxy's
// credentials, a secret made anew at each start, which other local programs never learn. Request heads are read
// on the accepting thread, each within headLimit; a client whose head carries the secret then runs on a thread
// of its own, at most maxClients at once.
class FilteringProxy {
public:
    static constexpr int maxClients = 48;
    // Connections whose head has not come yet, at most (the oldest goes first), and how long each may take.
    static constexpr std::size_t maxWaiting = 256;
    static constexpr std::chrono::milliseconds headLimit { 3000 };

    // What the engine answers the proxy's challenge with.
    struct Credentials {
        QString user;
        QString password;
    };

    explicit FilteringProxy(const HostVetting& vetting);
    ~FilteringProxy();
    FilteringProxy(const FilteringProxy&) = delete;
    FilteringProxy& operator=(const FilteringProxy&) = delete;

    // Listens on 127.0.0.1; the port, or 0 when no socket could be had.
    quint16 start();
    quint16 port() const { return m_port; }
    const Credentials& credentials() const { return m_credentials; }
    int refused() const { return m_refused; }
    int connected() const { return m_connected; }

private:
    struct Waiting;

    void acceptLoop();
    // A client whose head has come: challenged, refused when every slot is taken, else served.
    void admit(int client, QByteArray head);
    void serve(int client, const QByteArray& head);
    int open(const QString& host, quint16 port, bool tunnel) const;

    bool authorized(const QByteArray& head) const;

    const HostVetting& m_vetting;
    const Credentials m_credentials;
    const QByteArray m_authorization; // the Proxy-Authorization value the credentials give
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_clients { 0 };
    std::atomic<int> m_refused { 0 };
    std::atomic<int> m_connected { 0 };
    std::thread m_acceptor;
    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_mutex;
    std::vector<Client> m_threads;
};

} // namespace velmo
