#pragma once

#include "web/FilteringProxy.h"

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QIODevice;

namespace velmo {

class AddressPolicy;
class GuardedRequestInterceptor;
class HelperLivePage;
class HelperSnapshotJob;
class HostVetting;
class WebHelperChannel;

// The web helper's side of its line to the program: it takes snapshot and live-page requests, runs them, and
// sends back pictures and the live page's events. It knows only the addresses it is sent. The helper quits
// when the line closes or breaks. GUI thread.
class WebHelperSession final : public QObject {
    Q_OBJECT
public:
    // `proxy`: the credentials of the helper's filtering proxy, which every page answers its challenge with.
    WebHelperSession(QIODevice& line, const AddressPolicy& policy, const HostVetting& vetting,
        const FilteringProxy::Credentials& proxy, QObject* parent = nullptr);
    ~WebHelperSession() override;

Q_SIGNALS:
    void ended();

private:
    void handle(const QCborMap& message);
    void snapshot(qint64 id, const QUrl& url);
    void abandon(qint64 id);
    void live(qint64 id, const QUrl& url, const QCborMap& message);

    const AddressPolicy& m_policy;
    const HostVetting& m_vetting;
    std::unique_ptr<WebHelperChannel> m_channel;
    std::unique_ptr<GuardedRequestInterceptor> m_interceptor;
    QHash<qint64, QPointer<HelperSnapshotJob>> m_snapshots;
    QHash<qint64, QPointer<HelperLivePage>> m_livePages;
};

} // namespace velmo
