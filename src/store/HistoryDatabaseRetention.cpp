#include "store/HistoryDatabase.h"

#include "platform/MemoryReturn.h"
#include "store/SqliteTransaction.h"

#include <algorithm>
#include <sqlite3.h>

namespace velmo {

namespace {

    const QString kClearable = QStringLiteral(
        "saved=0 AND id NOT IN (SELECT clip_id FROM board_items) AND id NOT IN (SELECT clip_id FROM reminders) AND id "
        "NOT IN (SELECT clip_id FROM shortcuts)");
    const QString kKept = QStringLiteral("NOT (") + kClearable + QLatin1Char(')');

} // namespace

std::optional<double> HistoryDatabase::newestCopy()
{
    SqliteStatement newest(*m_statements, QStringLiteral("SELECT MAX(copied) FROM clips"));
    if (!newest.step() || newest.isNull(0))
        return std::nullopt;
    return newest.real(0);
}

double HistoryDatabase::retentionReference(double nowSeconds)
{
    // An item is old only when the wall clock and the newest item both say so: a clock set weeks ahead does
    // not age the history by itself, and after a real absence items expire from the next copy on.
    const std::optional<double> newest = newestCopy();
    return newest ? std::min(nowSeconds, *newest + 86400.0) : nowSeconds;
}

void HistoryDatabase::prune(double reference)
{
    try {
        pruneWithinTransaction(reference);
    } catch (...) {
        m_totals.reset(); // the caller rolls back what the totals had counted
        m_kept.reset();
        throw;
    }
}

const HistoryDatabase::Totals& HistoryDatabase::knownTotals()
{
    // Summing the sizes reads every row, so the totals are counted only when not known.
    if (!m_totals) {
        SqliteStatement totals(*m_statements, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(bytes),0) FROM clips"));
        if (!totals.step())
            throw SqliteStatement::connectionError(m_db);
        m_totals = Totals { totals.int64(0), totals.int64(1) };
    }
    return *m_totals;
}

void HistoryDatabase::forgetKeptCountIfWritten()
{
    if (m_kept && m_kept->atChange != sqlite3_total_changes64(m_db))
        m_kept.reset();
}

void HistoryDatabase::noteKeptCountCurrent()
{
    if (m_kept)
        m_kept->atChange = sqlite3_total_changes64(m_db);
}

void HistoryDatabase::pruneWithinTransaction(double nowSeconds)
{
    int deleted = 0;
    for (auto it = m_policy.appRetention.cbegin(); it != m_policy.appRetention.cend(); ++it) {
        run(QStringLiteral("DELETE FROM clips INDEXED BY clips_age WHERE ") + kClearable
                + QStringLiteral(" AND source_id=? AND MAX(copied, released) < ?"),
            { it.key(), nowSeconds - it.value() });
        deleted += sqlite3_changes(m_db);
    }
    // The age index makes these a range scan over the expired items only, not a pass over the history.
    run(QStringLiteral("DELETE FROM clips INDEXED BY clips_age WHERE ") + kClearable
            + QStringLiteral(" AND MAX(copied, released) < ?"),
        { nowSeconds - double(m_policy.retentionDays) * 86400.0 });
    deleted += sqlite3_changes(m_db);
    if (deleted > 0)
        m_totals.reset();
    knownTotals();
    // The whole history within a limit means its clearable part is too. Otherwise the oldest clearable items
    // beyond the limit go, found from the old end of the age index: the kept items are few and counted from
    // their own tables, so a full history costs a short index walk per copy, not a sort of the history.
    if (m_totals->items > m_policy.maxItems) {
        if (!m_kept)
            m_kept = KeptCount { single(QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT id FROM clips WHERE saved>0 UNION SELECT id FROM clips WHERE saved<0 "
                "UNION SELECT clip_id FROM board_items UNION SELECT clip_id FROM reminders UNION SELECT clip_id FROM "
                "shortcuts)")) };
        const qint64 excess = m_totals->items - m_kept->items - m_policy.maxItems;
        if (excess > 0) {
            SqliteStatement doomed(*m_statements,
                QStringLiteral("DELETE FROM clips WHERE id IN (SELECT id FROM clips INDEXED BY clips_age WHERE ")
                    + kClearable
                    + QStringLiteral(" ORDER BY MAX(copied, released) ASC, id ASC LIMIT ?) RETURNING bytes"),
                { excess });
            while (doomed.step()) {
                m_totals->items -= 1;
                m_totals->bytes -= doomed.int64(0);
                ++deleted;
            }
        }
    }
    if (m_totals->bytes <= m_policy.maxBytes) {
        if (deleted > 0)
            m_searchRowsDropped = true;
        return;
    }
    m_totals.reset();
    qint64 total = single(QStringLiteral("SELECT COALESCE(SUM(bytes),0) FROM clips WHERE ") + kClearable);
    if (total > m_policy.maxBytes) {
        QStringList doomed;
        {
            SqliteStatement rows(*m_statements,
                QStringLiteral("SELECT id,bytes FROM clips WHERE ") + kClearable
                    + QStringLiteral(" ORDER BY MAX(copied, released) ASC,id ASC"));
            while (total > m_policy.maxBytes && rows.step()) {
                doomed.append(rows.text(0));
                total -= rows.int64(1);
            }
        }
        for (const QString& id : doomed) {
            run(QStringLiteral("DELETE FROM clips WHERE id=?"), { id });
            deleted += sqlite3_changes(m_db);
        }
    }
    if (deleted > 0)
        m_searchRowsDropped = true;
}

void HistoryDatabase::releaseMemory()
{
    sqlite3_db_release_memory(m_db);
    MemoryReturn::trim();
}

void HistoryDatabase::maintenance(const QDateTime& now)
{
    m_totals.reset();
    m_kept.reset();
    {
        SqliteTransaction transaction(m_db);
        prune(retentionReference(sqlSeconds(now)));
        transaction.commit();
    }
    noteKeptCountCurrent();
    // Without FTS5 'secure-delete' the text of deleted and rewritten index rows (pruned items, edited texts,
    // re-copies) stays in the index segments until they are merged, so the index is compacted here whenever
    // one was dropped since the last pass, and the log that held the old pages is emptied.
    const bool compact = m_searchRowsDropped && !m_secureSearchDelete;
    if (compact)
        optimizeSearchIndex();
    m_searchRowsDropped = false;
    checkpoint(compact);
    tryExec("PRAGMA incremental_vacuum(512)");
    ++m_maintenanceRuns;
    if (m_maintenanceRuns < 2 || m_checkedVacuumMode)
        return;
    m_checkedVacuumMode = true;
    try {
        if (single(QStringLiteral("PRAGMA auto_vacuum")) == 0) {
            tryExec("PRAGMA auto_vacuum=INCREMENTAL");
            tryExec("VACUUM");
        }
    } catch (const StoreError&) {
        // The pass has committed; a failed conversion is tried again at the next launch.
    }
}

void HistoryDatabase::updatePolicy(const StorePolicy& policy, const QDateTime& now)
{
    m_policy = policy;
    maintenance(now);
}

void HistoryDatabase::setSaved(const QString& id, bool saved)
{
    run(QStringLiteral("UPDATE clips SET saved=? WHERE id=?"), { qint64(saved ? 1 : 0), id });
}

void HistoryDatabase::setSaved(const QStringList& ids, bool saved)
{
    if (ids.isEmpty())
        return;
    QList<SqlValue> values { qint64(saved ? 1 : 0) };
    for (const QString& id : ids)
        values.append(id);
    run(QStringLiteral("UPDATE clips SET saved=? WHERE id IN (") + sqlPlaceholders(ids.size()) + QLatin1Char(')'),
        values);
}

void HistoryDatabase::remove(const QStringList& ids)
{
    m_totals.reset();
    if (ids.isEmpty())
        return;
    QList<SqlValue> values;
    for (const QString& id : ids)
        values.append(id);
    run(QStringLiteral("DELETE FROM clips WHERE id IN (") + sqlPlaceholders(ids.size()) + QLatin1Char(')'), values);
    if (!m_secureSearchDelete)
        optimizeSearchIndex();
    checkpoint(true);
}

int HistoryDatabase::eraseHistory()
{
    m_totals.reset();
    const int count = runCounting(QStringLiteral("DELETE FROM clips WHERE ") + kClearable);
    optimizeSearchIndex();
    checkpoint(true);
    tryExec("VACUUM");
    checkpoint(true);
    return count;
}

std::pair<int, int> HistoryDatabase::clearableCount(std::optional<ClipKind> kind, bool codeOnly)
{
    const auto [clause, values] = kindClause(kind, codeOnly);
    const int total = int(single(QStringLiteral("SELECT COUNT(*) FROM clips WHERE ") + clause, values));
    const int deletable = int(single(
        QStringLiteral("SELECT COUNT(*) FROM clips WHERE ") + clause + QStringLiteral(" AND ") + kClearable, values));
    return { deletable, total - deletable };
}

KeptItems HistoryDatabase::keptItems(std::optional<ClipKind> kind, bool codeOnly)
{
    // Named copies rather than structured bindings: the lambda below captures them.
    const auto filter = kindClause(kind, codeOnly);
    const QString& clause = filter.first;
    const QList<SqlValue>& values = filter.second;
    auto count = [&](const QString& condition) {
        return int(
            single(QStringLiteral("SELECT COUNT(*) FROM clips WHERE ") + clause + QStringLiteral(" AND ") + condition,
                values));
    };
    return KeptItems { count(kKept), count(QStringLiteral("saved=1")),
        count(QStringLiteral("id IN (SELECT clip_id FROM board_items)")),
        count(QStringLiteral("id IN (SELECT clip_id FROM reminders)")),
        count(QStringLiteral("id IN (SELECT clip_id FROM shortcuts)")) };
}

int HistoryDatabase::clear(std::optional<ClipKind> kind, bool codeOnly, bool includeKept)
{
    m_totals.reset();
    if (!kind && !codeOnly && !includeKept)
        return eraseHistory();
    auto [clause, values] = kindClause(kind, codeOnly);
    if (!includeKept)
        clause += QStringLiteral(" AND ") + kClearable;
    const int count = runCounting(QStringLiteral("DELETE FROM clips WHERE ") + clause, values);
    if (!m_secureSearchDelete)
        optimizeSearchIndex();
    checkpoint(true);
    return count;
}

} // namespace velmo
