#pragma once

#include "web/SnapshotRenderer.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

namespace velmo {

class AddressPolicy;
class SocketLine;
class WebHelperChannel;

// The program's side of the web helper (velmo-web): it starts the helper on first use, with one end of a
// private socket pair as its only line, sends it page snapshots and live pages, and stops it when nothing has
// used it for a minute, when it sends anything malformed, or when it dies (whatever was running answers with
// no picture or a failed live page at once, and the next request starts a new helper). The program itself
// never loads the web engine. GUI thread.
class WebHelperClient final : public QObject, public SnapshotRenderer {
    Q_OBJECT
public:
    static constexpr int idleMs = 60'000;
    static constexpr qsizetype maxPicture = 4 * 1024 * 1024;
    static constexpr const char* helperFileName = "velmo-web";

    // `helperPaths`: where to look for the helper, first found wins. `policy`: what the program's side admits
    // before it asks the helper for anything (the helper holds its own).
    WebHelperClient(QStringList helperPaths, std::shared_ptr<const AddressPolicy> policy, QObject* parent = nullptr);
    ~WebHelperClient() override;

    // The helper beside the program (build tree) or in the program's private library folder (installed).
    static QStringList defaultPaths(const QString& programFolder);

    void render(const QUrl& url, Done done) override;
    void abandon() override;

    // A live page drawn inside the program's window `hostWindow`: its events arrive through liveEvent(id, event)
    // until stopLive(id). Answers the id.
    qint64 startLive(const QUrl& url, QSize size, qint64 hostWindow);
    void resizeLive(qint64 id, QSize size);
    void stopLive(qint64 id);

    const AddressPolicy& policy() const { return *m_policy; }
    // How long an unused helper lives on (a minute; tests shorten it).
    void setIdleLimit(std::chrono::milliseconds limit) { m_idle.setInterval(limit); }
    bool running() const;
    qint64 helperPid() const;
    int starts() const { return m_starts; }

Q_SIGNALS:
    void liveEvent(qint64 id, const QCborMap& event);

private:
    bool ensureRunning();
    void handle(const QCborMap& message);
    void stopHelper(bool wait = false);
    void helperGone();
    void touch();
    void send(const QCborMap& message);

    QStringList m_paths;
    std::shared_ptr<const AddressPolicy> m_policy;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<SocketLine> m_line;
    std::unique_ptr<WebHelperChannel> m_channel;
    QTimer m_idle;
    qint64 m_nextId = 1;
    qint64 m_snapshotId = 0;
    Done m_snapshotDone;
    QHash<qint64, bool> m_livePages;
    int m_starts = 0;
};

} // namespace velmo
