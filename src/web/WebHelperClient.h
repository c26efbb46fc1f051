#pragma once

#include "web/SnapshotRenderer.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>

namespace velmo {

class AddressPolicy;
class HostResolver;
class HostVetting;
class SocketLine;
class WebHelperChannel;

// The program's side of the web helper (velmo-web): it starts the helper on first use, under the limits of
// ChildProcessLimits, with one end of a private socket pair as its only line, sends it page snapshots and live
// pages, and stops it when nothing has used it for a minute, when it sends anything malformed, when it dies,
// when a request outlives its limit, or when its processes hold more memory than the cap (whatever was running
// answers with no picture or a failed live page at once, and the next request starts a new helper). The
// program itself never loads the web engine. A link the helper would open in the user's browser is passed on
// only when its host resolves to addresses the policy admits, every one (the helper's word is not taken, nor
// the host's text). GUI thread.
class WebHelperClient final : public QObject, public SnapshotRenderer {
    Q_OBJECT
public:
    static constexpr int idleMs = 60'000;
    static constexpr qsizetype maxPicture = 4 * 1024 * 1024;
    static constexpr const char* helperFileName = "velmo-web";

    struct Limits {
        // A live page that shows nothing of itself by then has failed; its helper is replaced.
        std::chrono::milliseconds liveLoad { 20'000 };
        // The resident memory of the helper and the engine's processes it started, together, and how often it
        // is looked at. Over it the helper and its processes are killed. (An address-space limit does not fit
        // the engine, which reserves far more address space than it ever uses.)
        qint64 residentBytes = qint64(2) << 30;
        std::chrono::milliseconds memoryCheck { 1000 };
        // CPU seconds of each of the helper's processes.
        int cpuSeconds = 600;
    };

    // How long the host of a link to open in the browser may take to resolve.
    static constexpr std::chrono::seconds linkCheckLimit { 8 };

    // `helperPaths`: where to look for the helper, first found wins. `policy`: what the program's side admits
    // before it asks the helper for anything (the helper holds its own). `resolver`: what resolves the hosts of
    // links to open (none: the system's).
    WebHelperClient(QStringList helperPaths, std::shared_ptr<const AddressPolicy> policy,
        std::shared_ptr<HostResolver> resolver = {}, QObject* parent = nullptr);
    ~WebHelperClient() override;

    // The helper beside the program (build tree) or in the program's private library folder (installed).
    static QStringList defaultPaths(const QString& programFolder);

    QFuture<Picture> render(const QUrl& url) override;
    void abandon() override;

    // A live page drawn inside the program's window `hostWindow`: its events arrive through liveEvent(id, event)
    // until stopLive(id). Answers the id.
    qint64 startLive(const QUrl& url, QSize size, qint64 hostWindow);
    void resizeLive(qint64 id, QSize size);
    void stopLive(qint64 id);

    const AddressPolicy& policy() const { return *m_policy; }
    // How long an unused helper lives on (a minute; tests shorten it).
    void setIdleLimit(std::chrono::milliseconds limit) { m_idle.setInterval(limit); }
    // The limits of helpers started from now on (tests shorten them).
    void setLimits(const Limits& limits) { m_limits = limits; }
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
    void replaceHelper();
    void checkMemory();
    void liveOverran(qint64 id, int generation);
    void touch();
    void send(const QCborMap& message);
    void checkNextLink();

    QStringList m_paths;
    std::shared_ptr<const AddressPolicy> m_policy;
    // Shared with the link check still running when the client goes.
    std::shared_ptr<const HostVetting> m_vetting;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<SocketLine> m_line;
    std::unique_ptr<WebHelperChannel> m_channel;
    QTimer m_idle;
    QTimer m_memoryWatch;
    Limits m_limits;
    // A request outlived its limit while live pages were still shown: the helper goes when they have.
    bool m_replaceWhenFree = false;
    qint64 m_nextId = 1;
    qint64 m_snapshotId = 0;
    // The answer of the page being drawn.
    std::shared_ptr<QPromise<Picture>> m_snapshotDone;
    // Live pages, and whether each is still loading (nothing of it shown yet).
    QHash<qint64, bool> m_livePages;
    // Links to open in the browser, checked one at a time in the order they came.
    std::deque<std::pair<qint64, QCborMap>> m_linksOut;
    bool m_checkingLink = false;
    int m_starts = 0;
};

} // namespace velmo
