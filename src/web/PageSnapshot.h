#pragma once

#include "app/services/LinkPreviews.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {

class AddressPolicy;
class SnapshotRenderer;

// The one queue of page snapshots of the program: pictures of pages whose metadata named none, drawn one at a
// time by the renderer. Foreground requests (a link just copied) run first, in arrival order, and are never
// dropped; background requests (older links shown again) run newest first, and at most three of them wait: a
// fourth pushes the oldest out, which answers `dropped` at once. A refused address answers with no picture
// without queueing. Every job ends within `budget` of the moment it was handed to the renderer, whatever the
// renderer does (start-up, name resolution and configuration included). GUI thread only.
class PageSnapshot final : public QObject {
    Q_OBJECT
public:
    using Outcome = LinkPreviews::SnapshotOutcome;

    static constexpr int maxWaitingBackfills = 3;
    static constexpr std::chrono::milliseconds defaultBudget { 12'000 };

    PageSnapshot(const AddressPolicy& policy, SnapshotRenderer& renderer,
        std::chrono::milliseconds budget = defaultBudget, QObject* parent = nullptr);
    // Waiting and running requests answer with no picture.
    ~PageSnapshot() override;

    QFuture<Outcome> enqueue(const QUrl& url, bool backfill);

    // The index of the job to push out, given the backfill flags of the waiting jobs in order: the oldest
    // backfill job once more than maxWaitingBackfills of them wait.
    static std::optional<std::size_t> overflow(const std::vector<bool>& backfills);

    bool busy() const { return m_current != nullptr; }
    std::size_t waiting() const { return m_queue.size(); }

private:
    struct Job {
        QUrl url;
        bool backfill = false;
        std::shared_ptr<QPromise<Outcome>> done;
    };

    void next();
    void finish(std::optional<QByteArray> picture);
    static void answer(QPromise<Outcome>& promise, const Outcome& outcome);

    const AddressPolicy& m_policy;
    SnapshotRenderer& m_renderer;
    std::vector<Job> m_queue;
    std::shared_ptr<QPromise<Outcome>> m_current;
    quint64 m_generation = 0;
    QTimer m_timer;
};

} // namespace velmo
