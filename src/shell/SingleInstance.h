#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace velmo {

// Keeps the program to one instance per user: the first launch takes a lock file and listens on a local socket
// in a folder only the user can enter ($XDG_RUNTIME_DIR/velmo, else the user's cache folder's Velmo); a later
// launch asks it to show the shelf and exits. The lock keeps two first launches from both serving. The socket
// takes one fixed request and nothing else, and drops a client that stays silent. Plain Unix-domain sockets
// watched by the event loop, so the program needs no network library. GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary, // this process listens and goes on
        secondary, // another instance was asked to show itself: this process should exit
        failed, // neither: the folder is unsafe or the socket cannot be made; error() says why
    };

    // `folder` defaults to the user's private folder (PrivateTempDir::location()).
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the listening instance, or hands the show request to the one that runs.
    Role start();
    QString error() const { return m_error; }
    QString socketPath() const;
    QString lockPath() const;

    static QByteArray showRequest() { return QByteArrayLiteral("show\n"); }

Q_SIGNALS:
    // Another launch asked this instance to show the shelf.
    void showRequested();

private:
    bool prepareFolder();
    bool askRunningInstance();
    // Takes the lock file; false when another launch holds it (or it cannot be made: error() says so).
    bool takeLock();
    struct Client;
    void accept();
    void read(Client* client);
    void drop(Client* client);

    QString m_folder;
    QString m_error;
    int m_listener = -1;
    int m_lock = -1;
    std::unique_ptr<QSocketNotifier> m_listening;
    std::vector<std::unique_ptr<Client>> m_clients;
};

} // namespace velmo
