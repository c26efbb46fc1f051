#pragma once

#include "model/Board.h"
#include "model/CapturePolicy.h"
#include "model/Clip.h"
#include "model/ClipCounts.h"
#include "model/ClipQuery.h"
#include "model/ClipSource.h"
#include "model/ClipboardPayload.h"
#include "model/KeptItems.h"
#include "model/LinkMeta.h"
#include "model/Snippet.h"
#include "model/StorePolicy.h"
#include "model/UpcomingReminder.h"
#include "platform/HeldFiles.h"
#include "store/SqliteStatement.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace velmo {

// The history file and its one SQLite connection: schema and migrations, inserts, queries, retention,
// pinboards, reminders, text shortcuts, link metadata and the full-text index. Synchronous and not
// thread-safe: HistoryStore owns it and calls it only on the store's thread. Failures throw StoreError.
class HistoryDatabase {
public:
    static constexpr int schemaVersion = 4;
    static constexpr qint64 captureLimit = CapturePolicy::maxPayloadBytes;
    // Below this many index matches a search looks its items up by index row rather than walking the history.
    static constexpr qint64 sparseMatches = 500;

    // Creates the folder (0700) and the file (0600) when missing, opens it, checks it and brings the schema up
    // to date. A file that is not a sound history of ours fails with StoreError::damaged and is left as it was;
    // with `mayRepair`, damage only in the search indexes is mended by making them again.
    static std::unique_ptr<HistoryDatabase> open(const QString& path, const StorePolicy& policy, bool mayRepair);
    // Opens like open(); a damaged or foreign file (or anything else at the path) is moved aside whole, with its
    // log, and a new history started in its place; `movedTo` then names where the old file went.
    static std::unique_ptr<HistoryDatabase> openOrSetAside(
        const QString& path, const StorePolicy& policy, const QDateTime& now, QString& movedTo);
    // Moves the entry at `path` and its -wal and -shm beside it under a dated name, without opening it.
    static QString setAside(const QString& path, const QDateTime& now);
    // The connection's close will leave the file as it is (no checkpoint): for a file found damaged.
    void closeWithoutWriting();

    // What is at the history's path now, against the files this connection opened there: the same files, the
    // same history with its -wal or -shm deleted or replaced, or the history itself deleted, renamed or replaced
    // (anything but the same regular file, a folder, FIFO or symbolic link included).
    enum class PathChange { none, log, history };
    PathChange pathChange() const;
    // Closes the connection after folding its log into the file it has open, wherever that file is now. Nothing
    // at the path is written; after a change of the history itself, the log files still at the path are this
    // connection's (they belong to the file that left) and are removed, so that no new history reads them.
    // Answers false, and keeps the connection, when only the log changed and it could not be folded in (another
    // connection reads it).
    static bool letGo(std::unique_ptr<HistoryDatabase>& database, PathChange change);
    const StorePolicy& policy() const { return m_policy; }
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Insert, payloads and pictures.
    // With `afterNewest`, the copy is stamped no earlier than just after the newest item.
    QString insert(const ClipboardPayload& payload, const QString& source, const QString& sourceID,
        const QDateTime& now, bool afterNewest = false);
    std::optional<ClipboardPayload> payload(const QString& id);
    QList<ClipboardPayload> payloads(const QStringList& ids);
    std::optional<QByteArray> thumbnail(const QString& id);
    void replaceText(const QString& id, const QString& text);
    void setThumbnail(const QString& id, const QByteArray& data);
    std::optional<QByteArray> refreshThumbnail(const QString& id);

    // Search index.
    bool repairSearchIndexIfNeeded();
    void rebuildSearchIndex();
    static QString searchText(const ClipboardPayload& payload);

    // Reading.
    QList<Clip> query(const ClipQuery& query);
    ClipCounts counts(const ClipQuery& query);
    std::pair<qint64, qint64> stats(); // (items, bytes)
    QList<ClipSource> sources();

    // Retention and deletion.
    void maintenance(const QDateTime& now);
    // The connection's page cache is emptied (the file's pages stay in the system's cache) and the freed
    // memory goes back to the system.
    void releaseMemory();
    void updatePolicy(const StorePolicy& policy, const QDateTime& now);
    void setSaved(const QString& id, bool saved);
    void setSaved(const QStringList& ids, bool saved);
    void remove(const QStringList& ids);
    int eraseHistory();
    std::pair<int, int> clearableCount(std::optional<ClipKind> kind, bool codeOnly); // (deletable, kept)
    KeptItems keptItems(std::optional<ClipKind> kind, bool codeOnly);
    int clear(std::optional<ClipKind> kind, bool codeOnly, bool includeKept);

    // Pinboards.
    QList<Board> boards();
    Board createBoard(const QString& name, int color);
    void updateBoard(const QString& id, const QString& name, int color);
    void deleteBoard(const QString& id);
    void pin(const QStringList& ids, const QString& boardID, const QDateTime& now);
    int unpinAll(const QString& boardID);
    void unpin(const QStringList& ids, const QString& boardID);

    // Reminders.
    // Whether a row was stored: an item that no longer exists gets none.
    bool setReminder(const QString& id, const QDateTime& due);
    void clearReminder(const QString& id);
    QHash<QString, QDateTime> reminders();
    QList<UpcomingReminder> upcomingReminders(const QDateTime& after);
    void clearReminders(const QDateTime& before);

    // Text shortcuts.
    void setShortcut(const QString& abbreviation, const QStringList& ids);
    void removeShortcut(const QString& id);
    int removeAllShortcuts();
    QList<Snippet> snippets();

    // Link metadata.
    std::optional<LinkMeta> linkMeta(const QString& id);
    void setLinkMeta(const LinkMeta& meta, const QString& id, const QDateTime& now);

    // Called by the connection's own SQL functions (search matches held in memory, changed tab facets).
    bool isSearchHitForSql(qint64 rowid) const;
    void noteFacetChangeForSql(qint64 rowid);

    bool secureSearchDelete() const { return m_secureSearchDelete; }
    int maintenanceRuns() const { return m_maintenanceRuns; }

private:
    HistoryDatabase(sqlite3* db, const QString& path, const StorePolicy& policy);
    // Notes which files are at the history's path (the file, its -wal and -shm) and holds them (HeldFiles).
    void holdFiles();
    void releaseFiles();

    struct Conditions {
        QStringList conditions;
        QList<SqlValue> values;
    };
    // How a search condition reaches the index: by a look-up of the few matching rows, or by testing each
    // row against the matches held in memory (searchHits).
    enum class SearchPlan { sparse, held };
    // What a search text asks of the indexes: words for the word index (the match expression) and, for CJK
    // text or text without words, a needle that the item's preview must contain.
    struct SearchTerms {
        QString match;
        QString needle;
        bool byPreview = false;
        bool isEmpty() const { return match.isEmpty() && !byPreview; }
        bool operator==(const SearchTerms&) const = default;
    };
    static QString matchExpression(const QString& text);
    static SearchTerms searchTerms(const QString& text);
    Conditions filter(const ClipQuery& query, bool includeKind, SearchPlan plan);
    SearchPlan planSearch(const ClipQuery& query);
    const std::vector<qint64>& searchHits(const SearchTerms& terms);
    // The index rows whose preview holds the needle, ascending; those in `known` may be left out.
    std::vector<qint64> previewHits(const QString& needle, const std::vector<qint64>& known);
    bool isSearchHit(qint64 rowid) const;
    bool countHits(const ClipQuery& query, ClipCounts& counts);
    bool countEverything(const ClipQuery& query, ClipCounts& counts);
    void countSnippetsAndBoards(const QString& where, const QList<SqlValue>& values, ClipCounts& counts);
    const std::vector<std::pair<qint64, quint8>>& searchFacets();
    void installSearchFunctions();
    // The full-text table, in one definition for its creation, its rebuild and the upgrade of older files.
    // Prefix indexes of one and two characters let the first letters typed read one list instead of
    // merging the lists of every word they begin.
    static const char* searchTableDefinition(bool ifNotExists);
    // The character index (SearchCharacters) with the triggers that keep it in step with the items.
    void createCharacterIndex();
    void dropCharacterIndex();
    std::pair<QString, QList<SqlValue>> kindClause(std::optional<ClipKind> kind, bool codeOnly);

    void migrate();
    // PRAGMA quick_check of the file, or of one table and its indexes: false when it finds damage.
    bool isSound(const char* table = nullptr);
    // Whether every table that holds what the user keeps is sound (the indexes made from them aside).
    bool tablesAreSound();
    // Whether the tables of the search and character indexes are sound.
    bool searchTablesAreSound();
    // Takes the damaged indexes out of the schema when the tables without them are sound; answers false, leaving
    // the file as it was, when they are not. `searchForgotten` tells whether the search index went.
    bool forgetDamagedIndexes(bool& searchForgotten);
    // Whether every item linked to a search row has it, and a history with items has an index that is not empty.
    bool searchIndexHoldsItems();
    // The time retention measures ages against: the wall clock, but no later than a day after the newest item.
    double retentionReference(double nowSeconds);
    // The newest item's copy time in seconds; none in an empty history.
    std::optional<double> newestCopy();
    // Deletes what is past its retention at `reference` (seconds) and what exceeds the count and size limits.
    void prune(double reference);
    void pruneWithinTransaction(double reference);
    void updateSearch(const QString& body, const QString& id);
    void exec(const char* script);
    bool tryExec(const char* script);
    void run(const QString& sql, const QList<SqlValue>& values = {});
    // Runs a change and answers how many rows it changed.
    int runCounting(const QString& sql, const QList<SqlValue>& values = {});
    qint64 single(const QString& sql, const QList<SqlValue>& values = {});
    void checkpoint(bool truncate);
    void optimizeSearchIndex();
    void probeSecureDelete();

    sqlite3* m_db = nullptr;
    QString m_path;
    // The history file, its -wal and its -shm as this connection found them at the path; none where absent.
    std::array<std::optional<HeldFiles::Identity>, 3> m_files;
    std::unique_ptr<SqliteStatementCache> m_statements; // statements of the hot paths, kept prepared
    StorePolicy m_policy;
    bool m_secureSearchDelete = false;
    bool m_checkedVacuumMode = false;
    int m_maintenanceRuns = 0;
    // An index row was deleted or rewritten since the last maintenance pass: its old text lies in the index's
    // pages until the index is compacted.
    bool m_searchRowsDropped = false;
    // The index rows (ascending rowids) matching the last search, valid while no write happened
    // (sqlite3_total_changes64 of the connection is unchanged).
    struct SearchHits {
        SearchTerms terms;
        qint64 generation = -1;
        std::vector<qint64> rowids;
    };
    SearchHits m_hits;
    // What the tab counts read of each item, by index rowid (ascending): the kind and its flags. Temporary
    // triggers of this connection note the rows whose kind, flags or index row change; those are read again
    // before the next use.
    std::vector<std::pair<qint64, quint8>> m_facets;
    bool m_facetsKnown = false;
    std::vector<qint64> m_staleFacets;
    // The number of items and the sum of their bytes while known; inserts and pruning keep them, every other
    // write forgets them, so a full history does not count itself at each copy.
    struct Totals {
        qint64 items = 0;
        qint64 bytes = 0;
    };
    std::optional<Totals> m_totals;
    const Totals& knownTotals();
    // The number of kept items (saved, pinned, with a reminder or a text shortcut) and the connection's change
    // count when it was last known right. Inserts add only clearable items and pruning removes only clearable
    // ones, so the number holds as long as nothing else wrote since: a history with many kept items does not
    // count them at each copy.
    struct KeptCount {
        qint64 items = 0;
        qint64 atChange = 0;
    };
    std::optional<KeptCount> m_kept;
    void forgetKeptCountIfWritten();
    void noteKeptCountCurrent();
};

} // namespace velmo
