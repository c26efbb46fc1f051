#pragma once

#include "model/Board.h"
#include "model/Clip.h"
#include "model/ClipCounts.h"
#include "model/ClipQuery.h"
#include "model/ClipSource.h"
#include "model/StoreError.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

namespace velmo {

class ModelBasis;
class Preferences;
class SettingsStore;

// The loaded history list: owns the query (setQuery() is its one writer), reloads the list with its counts,
// total and pinboards, pages on, and drops answers of an older generation. Lives on the GUI thread; store
// calls continue there with the list as context.
class HistoryList : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration debounceDelay { 90 };
    // Pages of a full reload are read in steps of at most this many rows.
    static constexpr int reloadPageRows = 1000;

    // Reads the fresh-item cutoff from "lastSeenCopy" in `defaults`, writing the current time there first
    // when it is missing.
    HistoryList(ModelBasis& basis, Preferences& prefs, SettingsStore& defaults, Scheduler& scheduler,
        QObject* parent = nullptr);
    ~HistoryList() override;

    // Reloads the list, the counts, the total and the pinboards. The future finishes once the reload has
    // ended, on every outcome (applied, superseded, cancelled, failed).
    QFuture<void> refresh(bool debounce, bool fromStart);
    void loadMore();
    // Pages on until item `id` is listed or `pages` pages were read; answers whether it is listed.
    QFuture<bool> loadUntil(const QString& id, int pages);
    // Stops the reload in progress; one still on the store is dropped when it comes back.
    void shutdown();

    const ClipQuery& query() const { return m_query; }
    // The one way to change what the list shows; the caller refreshes when it wants the new list.
    void setQuery(const ClipQuery& query) { m_query = query; }
    // Everything of the query but its paging, as one string.
    static QString queryKey(const ClipQuery& query);

    const QList<Clip>& clips() const { return m_clips; }
    bool hasMore() const { return m_hasMore; }
    const ClipCounts& counts() const { return m_counts; }
    qint64 totalCount() const { return m_totalCount; }
    const QList<Board>& boards() const { return m_boards; }
    // The applications the history holds copies from, as last read by loadSources().
    const QList<ClipSource>& sources() const { return m_sources; }
    // Reads the list of source applications again and answers with it (empty without a history or on a
    // failed read).
    QFuture<QList<ClipSource>> loadSources();
    // The first `limit` items of pinboard `boardID`, none when they could not be read: the failure is
    // reported like a failed reload (failed()).
    QFuture<std::optional<QList<Clip>>> boardItems(const QString& boardID, int limit);
    // Item `id`'s picture at full size; a null image for an item without one or on a failed read.
    QFuture<QImage> fullImage(const QString& id);
    bool isRefreshing() const { return m_refreshing; }
    bool isLoadingMore() const { return m_loadingMore; }
    quint64 generation() const { return m_generation; }

    // Items copied after this time are shown as fresh; the shelf moves it when it hides.
    const QDateTime& freshCutoff() const { return m_freshCutoff; }
    void setFreshCutoff(const QDateTime& value) { m_freshCutoff = value; }

Q_SIGNALS:
    // The list or its counts changed.
    void changed();
    void boardsChanged();
    // A reload, a page or the items of a pinboard could not be read.
    void failed(const velmo::StoreError& error);

private:
    struct Load;

    void cancelSearchTask();
    void reload(bool debounce, bool fromStart, std::shared_ptr<QPromise<void>> reloaded);
    void loadPagesUntil(const QString& id, int pages, std::shared_ptr<QPromise<bool>> answer);
    void startLoad(const std::shared_ptr<Load>& load);
    void loadPage(const std::shared_ptr<Load>& load);
    void partDone(const std::shared_ptr<Load>& load);
    void finishLoad(const std::shared_ptr<Load>& load);
    void appendPage(const QList<Clip>& page, int limit);

    ModelBasis& m_basis;
    Preferences& m_prefs;
    Scheduler& m_scheduler;

    QList<Clip> m_clips;
    ClipQuery m_query;
    bool m_hasMore = false;
    qint64 m_totalCount = 0;
    ClipCounts m_counts;
    QList<Board> m_boards;
    QList<ClipSource> m_sources;
    QDateTime m_freshCutoff;

    // The running reload: its generation, its debounce timer while it waits, its answer until it is finished.
    std::shared_ptr<Load> m_searchTask;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    bool m_loadingMore = false;
    QString m_listKey;
};

} // namespace velmo
