/*
 * Takes page addresses into one waiting list, hands one at a time to the renderer and settles the
 * promise behind each returned future. A job leaves the list when it starts, so the list holds
 * waiting jobs alone and the running one lives in its promise. Renderer answer and time-out both
 * end in the same step, which settles the job and starts the next. A generation number, raised at
 * each start and each end, tells a current answer from a late one.
 */
#include "web/PageSnapshot.h"

#include "platform/FutureReply.h"
#include "web/AddressPolicy.h"
#include "web/SnapshotRenderer.h"

namespace velmo {

PageSnapshot::PageSnapshot(
    const AddressPolicy& policy, SnapshotRenderer& renderer, std::chrono::milliseconds budget, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_renderer(renderer)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(budget);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_renderer.abandon();
        finish(std::nullopt);
    });
}

PageSnapshot::~PageSnapshot()
{
    m_timer.stop();
    if (m_current) {
        m_renderer.abandon();
        answer(*m_current, {});
    }
    for (Job& job : m_queue)
        answer(*job.done, {});
}

void PageSnapshot::answer(QPromise<Outcome>& promise, const Outcome& outcome)
{
    promise.addResult(outcome);
    promise.finish();
}

QFuture<PageSnapshot::Outcome> PageSnapshot::enqueue(const QUrl& url, bool backfill)
{
    if (!m_policy.admitsUrl(url))
        return QtFuture::makeReadyFuture(Outcome {});
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    m_queue.push_back({ url, backfill, promise });
    std::vector<bool> flags;
    flags.reserve(m_queue.size());
    for (const Job& job : m_queue)
        flags.push_back(job.backfill);
    // The running job is not in the list, so it does not count and cannot be pushed out.
    if (const auto drop = overflow(flags)) {
        const Job pushedOut = m_queue[*drop];
        m_queue.erase(m_queue.begin() + std::ptrdiff_t(*drop));
        answer(*pushedOut.done, Outcome { true, std::nullopt });
    }
    if (!m_current)
        next();
    return future;
}

std::optional<std::size_t> PageSnapshot::overflow(const std::vector<bool>& backfills)
{
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < backfills.size(); ++i) {
        if (backfills[i])
            waiting.push_back(i);
    }
    // With flags no, yes, yes, yes, yes the waiting indexes are 1 to 4; four exceed three, so
    // index 1 goes.
    if (waiting.size() <= std::size_t(maxWaitingBackfills))
        return std::nullopt;
    return waiting.front();
}

void PageSnapshot::next()
{
    if (m_current || m_queue.empty())
        return;
    std::size_t pick = m_queue.size() - 1; // no foreground job: the newest background one
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (!m_queue[i].backfill) {
            pick = i;
            break;
        }
    }
    const Job job = m_queue[pick];
    m_queue.erase(m_queue.begin() + std::ptrdiff_t(pick));
    m_current = job.done;
    const quint64 generation = ++m_generation;
    // Started before the renderer is called, so that its start-up counts against the budget.
    m_timer.start();
    whenReady(m_renderer.render(job.url), this, [this, generation](std::optional<QByteArray> picture) {
        // A late answer of a job that already ended (time-out) finds another generation.
        if (generation == m_generation && m_current)
            finish(std::move(picture));
    });
}

void PageSnapshot::finish(std::optional<QByteArray> picture)
{
    m_timer.stop();
    // A job started as generation 5 leaves 6 here, so its late answer, still holding 5, is
    // ignored.
    ++m_generation;
    const auto current = std::exchange(m_current, nullptr);
    if (current)
        answer(*current, Outcome { false, std::move(picture) });
    next();
}

} // namespace velmo
