#pragma once

#include "cards/CardLoads.h"
#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "model/Clip.h"
#include "platform/Scheduler.h"
#include "shelf/strip/CardStrip.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <map>

namespace velmo::test {

// A manual clock that can also stall: stall() moves time on without running what falls due, as a busy GUI
// thread would, so the next advance() runs those tasks late (at the stalled time).
class StallingClock final : public Scheduler {
public:
    Duration now() const override { return m_now; }
    TaskId after(Duration delay, QObject* context, std::function<void()> task) override
    {
        const TaskId id = m_next++;
        m_tasks.emplace(std::make_pair(m_now + std::max(delay, Duration(0)), id),
            std::make_pair(QPointer<QObject>(context), std::move(task)));
        return id;
    }
    void cancel(TaskId id) override
    {
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
            if (it->first.second == id) {
                m_tasks.erase(it);
                return;
            }
    }
    // Runs every task due up to now + delta in order (tasks overdue run at once, late).
    void advance(Duration delta)
    {
        const Duration end = m_now + delta;
        while (!m_tasks.empty() && m_tasks.begin()->first.first <= end) {
            auto node = m_tasks.extract(m_tasks.begin());
            m_now = std::max(m_now, node.key().first);
            if (node.mapped().first)
                node.mapped().second();
        }
        m_now = end;
    }
    void stall(Duration delta) { m_now += delta; }
    std::size_t pendingCount() const { return m_tasks.size(); }

private:
    Duration m_now { 1000 };
    TaskId m_next = 1;
    std::map<std::pair<Duration, TaskId>, std::pair<QPointer<QObject>, std::function<void()>>> m_tasks;
};

// Loads that never find anything: cards draw with their kind symbols.
class NoCardLoads final : public CardLoads {
public:
    QFuture<QImage> thumbnail(const Clip&) override { return QtFuture::makeReadyFuture(QImage()); }
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip&) override
    {
        return QtFuture::makeReadyFuture(std::optional<LinkMeta>());
    }
    QImage applicationIcon(const QString&) override { return {}; }
};

// History items of several kinds, with ids "clip-<n>".
inline Clip sampleClip(int n)
{
    static const QDateTime base = QDateTime::fromSecsSinceEpoch(1'760'000'000);
    Clip clip;
    clip.id = QStringLiteral("clip-%1").arg(n);
    clip.source = QStringLiteral("Text Editor");
    clip.sourceID = QStringLiteral("org.gnome.TextEditor");
    clip.created = base.addSecs(-60 * n);
    clip.lastCopied = clip.created;
    switch (n % 4) {
    case 0:
        clip.kind = ClipKind::text;
        clip.title = QStringLiteral("Note %1").arg(n);
        clip.preview = QStringLiteral("Item %1: remember to water the plants before the weekend trip.").arg(n);
        break;
    case 1:
        clip.kind = ClipKind::link;
        clip.title = QStringLiteral("https://example.org/articles/%1").arg(n);
        clip.preview = clip.title;
        break;
    case 2:
        clip.kind = ClipKind::text;
        clip.title = QStringLiteral("#3A7BF2");
        clip.preview = QStringLiteral("#3A7BF2");
        break;
    default:
        clip.kind = ClipKind::text;
        clip.isCode = true;
        clip.title = QStringLiteral("fn main()");
        clip.preview = QStringLiteral("fn main() {\n    let n = %1;\n    println!(\"{}\", n * 2);\n}").arg(n);
        break;
    }
    return clip;
}

// A data source over a list of ids: real cards filled from sample items, every configure call recorded.
class ClipListSource final : public CardStripDataSource {
public:
    explicit ClipListSource(int count = 0) { setCount(count); }
    void setCount(int count)
    {
        ids.clear();
        for (int i = 0; i < count; ++i)
            ids.append(i);
    }
    int numberOfItems() const override { return int(ids.size()); }
    void configureCell(ClipCell& cell, int index) override
    {
        ++configures;
        lastConfigured = index;
        if (fillCards) {
            CardEnvironment environment;
            environment.now = QDateTime::fromSecsSinceEpoch(1'760'000'300);
            cell.configure(sampleClip(ids.at(index)), index, environment, loads);
        }
    }
    QList<int> ids; // the sample number shown at each index
    int configures = 0;
    int lastConfigured = -1;
    bool fillCards = true;
    NoCardLoads loads;
};

// Sends a wheel event to a widget as the window system would (spontaneous, so that an ignored event travels
// on to the parents).
// `notches` are angle deltas in notches (a classic wheel); `pixels` make it a precise (trackpad) event.
inline bool sendWheel(QWidget* target, QPointF notches, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF local(5, 5);
    QWheelEvent event(local, target->mapToGlobal(local), pixels, (notches * 120).toPoint(), Qt::NoButton,
        Qt::NoModifier, phase, false);
    event.setAccepted(false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace velmo::test
