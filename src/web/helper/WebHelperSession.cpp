/*
 * Turns messages from the line into snapshot jobs and live pages, and turns their signals back
 * into messages that carry the same id. handle() picks the work by the "op" text, and two hashes
 * keyed by id keep what is running. A snapshot job leaves its hash when it answers or is
 * abandoned, a live page when it is stopped. Jobs and pages share the session's one interceptor,
 * so it has to outlive them.
 */
#include "web/helper/WebHelperSession.h"

#include "web/WebHelperChannel.h"
#include "web/helper/GuardedRequestInterceptor.h"
#include "web/helper/HelperLivePage.h"
#include "web/helper/HelperSnapshotJob.h"

#include <QCborValue>
#include <QIODevice>

namespace velmo {

WebHelperSession::WebHelperSession(QIODevice& line, const AddressPolicy& policy, const HostVetting& vetting,
    const FilteringProxy::Credentials& proxy, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_vetting(vetting)
    , m_channel(std::make_unique<WebHelperChannel>(line))
    , m_interceptor(std::make_unique<GuardedRequestInterceptor>(policy, proxy))
{
    connect(m_channel.get(), &WebHelperChannel::received, this, &WebHelperSession::handle);
    connect(m_channel.get(), &WebHelperChannel::broken, this, &WebHelperSession::ended);
    // Sent last, once both handlers are connected and the interceptor exists, so a request that
    // follows it can be served.
    m_channel->send(QCborMap { { QStringLiteral("op"), QStringLiteral("ready") } });
}

WebHelperSession::~WebHelperSession()
{
    // Deleted here and not left to QObject, which deletes children only after the members, the
    // interceptor among them, are gone.
    for (const auto& job : std::as_const(m_snapshots))
        delete job.data();
    for (const auto& page : std::as_const(m_livePages))
        delete page.data();
}

void WebHelperSession::handle(const QCborMap& message)
{
    const QString op = message.value(QStringLiteral("op")).toString();
    // A missing or non-integer id becomes -1. An unknown "op" matches no branch below and is
    // dropped without an answer.
    const qint64 id = message.value(QStringLiteral("id")).toInteger(-1);
    const QUrl url(message.value(QStringLiteral("url")).toString());
    if (op == QLatin1String("snapshot"))
        snapshot(id, url);
    else if (op == QLatin1String("abandon"))
        abandon(id);
    else if (op == QLatin1String("live"))
        live(id, url, message);
    else if (op == QLatin1String("liveStop")) {
        // take() forgets the page at once, so a resize arriving before the deferred deletion finds
        // nothing.
        if (auto page = m_livePages.take(id))
            page->deleteLater();
    } else if (op == QLatin1String("liveResize")) {
        if (auto page = m_livePages.value(id))
            page->resizeTo(QSize(int(message.value(QStringLiteral("w")).toInteger()),
                int(message.value(QStringLiteral("h")).toInteger())));
    }
}

void WebHelperSession::snapshot(qint64 id, const QUrl& url)
{
    auto* job = new HelperSnapshotJob(m_policy, m_vetting, *m_interceptor, url, this);
    m_snapshots.insert(id, job);
    connect(job, &HelperSnapshotJob::finished, this, [this, id, job](const std::optional<QByteArray>& picture) {
        QCborMap answer { { QStringLiteral("op"), QStringLiteral("snapshot") }, { QStringLiteral("id"), id } };
        // A failed snapshot is still answered, without the "jpeg" key.
        if (picture)
            answer.insert(QStringLiteral("jpeg"), *picture);
        m_channel->send(answer);
        m_snapshots.remove(id);
        // The job is still inside its own emit here, so its deletion waits for the event loop.
        job->deleteLater();
    });
    job->start();
}

void WebHelperSession::abandon(qint64 id)
{
    // A job that has already answered is out of the hash, so a late abandon does nothing.
    if (auto job = m_snapshots.take(id))
        job->deleteLater();
}

void WebHelperSession::live(qint64 id, const QUrl& url, const QCborMap& message)
{
    const QSize size(
        int(message.value(QStringLiteral("w")).toInteger(640)), int(message.value(QStringLiteral("h")).toInteger(400)));
    auto* page = new HelperLivePage(
        m_policy, m_vetting, *m_interceptor, url, size, message.value(QStringLiteral("host")).toInteger(), this);
    m_livePages.insert(id, page);
    // Taken by value, so that the id can be added to a copy.
    connect(page, &HelperLivePage::event, this, [this, id](QCborMap event) {
        event.insert(QStringLiteral("id"), id);
        m_channel->send(event);
    });
    page->start();
}

} // namespace velmo
