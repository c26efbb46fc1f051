/*
 * Keeps what users attach to history items: pinboards, reminders, text shortcuts and fetched link
 * details, each in tables beside the clips table and tied to it by clip id. Pins, reminders and
 * link details are inserted by selecting from clips, so an id that has left the history adds no
 * row instead of an orphan. Changes made of several statements run in one transaction that counts
 * only once commit is reached. The list readers treat a failing step as the end of the data and
 * return the rows gathered until then. Storing link details also rewrites the item's search text,
 * so both change together.
 */
#include "store/HistoryDatabase.h"

#include "model/Snippets.h"
#include "model/TextScan.h"
#include "store/SqliteTransaction.h"

#include <QUuid>
#include <cmath>

namespace velmo {

namespace {

    // The abbreviation in the form to store; a refused one is reported with the rule's own sentence.
    QString validatedAbbreviation(const QString& abbreviation)
    {
        auto checked = Snippets::validate(abbreviation);
        if (!checked)
            throw StoreError::shortcut(Snippets::errorDescription(checked.error()));
        return *checked;
    }
} // namespace

// --- Pinboards -----------------------------------------------------------------------------------------

QList<Board> HistoryDatabase::boards()
{
    // Boards with equal positions fall back to name order. A step that throws ends the loop, so
    // the result may be a partial list; callers can't tell that from a complete one.
    SqliteStatement rows(
        *m_statements, QStringLiteral("SELECT id,name,color FROM boards ORDER BY position ASC, name ASC"));
    QList<Board> result;
    try {
        while (rows.step())
            result.append(Board { rows.text(0), rows.text(1), int(rows.int64(2)) });
    } catch (const StoreError&) {
    }
    return result;
}

Board HistoryDatabase::createBoard(const QString& name, int color)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString cleaned = Board::clean(name);
    // The new board goes last: one past the highest position, so with positions 1, 2 and 5 it gets
    // 6, and the first board of an empty table gets 1. Gaps left by deleted boards are not filled.
    const qint64 top = single(QStringLiteral("SELECT COALESCE(MAX(position),0) FROM boards"));
    run(QStringLiteral("INSERT INTO boards(id,name,color,position) VALUES(?,?,?,?)"),
        { id, cleaned, qint64(color), double(top + 1) });
    // Carries the cleaned name that was stored, which may differ from the one passed in.
    return Board { id, cleaned, color };
}

void HistoryDatabase::updateBoard(const QString& id, const QString& name, int color)
{
    run(QStringLiteral("UPDATE boards SET name=?, color=? WHERE id=?"), { Board::clean(name), qint64(color), id });
}

void HistoryDatabase::deleteBoard(const QString& id) { run(QStringLiteral("DELETE FROM boards WHERE id=?"), { id }); }

void HistoryDatabase::pin(const QStringList& ids, const QString& boardID, const QDateTime& now)
{
    // An unknown board makes the whole call a silent no-op, before a transaction is opened.
    if (single(QStringLiteral("SELECT COUNT(*) FROM boards WHERE id=?"), { boardID }) != 1)
        return;
    SqliteTransaction transaction(m_db);
    // OR IGNORE leaves a conflicting row as it is, with its earlier added time, and goes on with
    // the next id. The ids pinned in one call share the same added time.
    for (const QString& id : ids)
        run(QStringLiteral(
                "INSERT OR IGNORE INTO board_items(board_id,clip_id,added) SELECT ?, id, ? FROM clips WHERE id=?"),
            { boardID, sqlSeconds(now), id });
    transaction.commit();
}

int HistoryDatabase::unpinAll(const QString& boardID)
{
    // The count is what the one statement removed, so it cannot differ from what went.
    return runCounting(QStringLiteral("DELETE FROM board_items WHERE board_id=?"), { boardID });
}

void HistoryDatabase::unpin(const QStringList& ids, const QString& boardID)
{
    if (ids.isEmpty())
        return;
    // Bound by position: the board id must come first because its placeholder precedes the IN
    // list. Two ids give three values.
    QList<SqlValue> values { boardID };
    for (const QString& id : ids)
        values.append(id);
    run(QStringLiteral("DELETE FROM board_items WHERE board_id=? AND clip_id IN (") + sqlPlaceholders(ids.size())
            + QLatin1Char(')'),
        values);
}

// --- Reminders -----------------------------------------------------------------------------------------

bool HistoryDatabase::setReminder(const QString& id, const QDateTime& due)
{
    // The id is bound twice, first as the value to store and last to find the clip. Without such a
    // clip the SELECT yields nothing, the change count is 0 and the answer is false.
    return runCounting(QStringLiteral("INSERT OR REPLACE INTO reminders(clip_id,due) SELECT ?,? FROM clips WHERE id=?"),
               { id, sqlSeconds(due), id })
        > 0;
}

void HistoryDatabase::clearReminder(const QString& id)
{
    run(QStringLiteral("DELETE FROM reminders WHERE clip_id=?"), { id });
}

QHash<QString, QDateTime> HistoryDatabase::reminders()
{
    SqliteStatement rows(*m_statements, QStringLiteral("SELECT clip_id,due FROM reminders"));
    QHash<QString, QDateTime> result;
    try {
        while (rows.step())
            result.insert(rows.text(0), sqlDate(rows.real(1)));
    } catch (const StoreError&) {
    }
    return result;
}

QList<UpcomingReminder> HistoryDatabase::upcomingReminders(const QDateTime& after)
{
    // The link's fetched title wins when it is not empty, otherwise the item's own title is used;
    // the LEFT JOIN keeps items without link details. The comparison is strict, so a reminder due
    // exactly at `after` is left out. No order is asked for, so callers must not rely on one.
    SqliteStatement rows(*m_statements,
        QStringLiteral(
            "SELECT r.clip_id, r.due, COALESCE(NULLIF(l.title,''), c.title), c.source FROM reminders r\n"
            "JOIN clips c ON c.id = r.clip_id LEFT JOIN link_meta l ON l.clip_id = r.clip_id WHERE r.due > ?"),
        { sqlSeconds(after) });
    QList<UpcomingReminder> result;
    try {
        while (rows.step())
            result.append(UpcomingReminder { rows.text(0), sqlDate(rows.real(1)), rows.text(2), rows.text(3) });
    } catch (const StoreError&) {
    }
    return result;
}

void HistoryDatabase::clearReminders(const QDateTime& before)
{
    // Strictly earlier ones only: a reminder due exactly at `before` stays.
    run(QStringLiteral("DELETE FROM reminders WHERE due < ?"), { sqlSeconds(before) });
}

// --- Text shortcuts ------------------------------------------------------------------------------------

void HistoryDatabase::setShortcut(const QString& abbreviation, const QStringList& givenIDs)
{
    // Runs first, so a refused abbreviation throws even when no ids are given.
    const QString abbr = validatedAbbreviation(abbreviation);
    QStringList ids;
    // Drops repeated ids but keeps the order given, since that order decides the positions below.
    for (const QString& id : givenIDs)
        if (!ids.contains(id))
            ids.append(id);
    if (ids.isEmpty())
        return;
    // Every id is checked before anything is written, so one missing item refuses the whole
    // request. The wording follows the count after duplicates are dropped.
    for (const QString& id : ids) {
        if (single(QStringLiteral("SELECT COUNT(*) FROM clips WHERE id=?"), { id }) == 0)
            throw StoreError::sqlite(ids.size() == 1
                    ? QStringLiteral("This item is no longer in your history.")
                    : QStringLiteral("One of these items is no longer in your history."));
    }
    SqliteTransaction transaction(m_db);
    // Items already under this abbreviation are left out and so keep their positions; setting the
    // same shortcut again changes nothing.
    QStringList toAdd;
    for (const QString& id : ids)
        if (single(QStringLiteral("SELECT COUNT(*) FROM shortcuts WHERE abbreviation=? AND clip_id=?"), { abbr, id })
            == 0)
            toAdd.append(id);
    // An item moving here from another abbreviation loses that row first, so it ends up with this
    // one alone.
    for (const QString& id : toAdd)
        run(QStringLiteral("DELETE FROM shortcuts WHERE clip_id=?"), { id });
    const qint64 top = single(
        QStringLiteral("SELECT CAST(COALESCE(MAX(position),0) AS INTEGER) FROM shortcuts WHERE abbreviation=?"),
        { abbr });
    // New items are appended in the order given. If A and B hold positions 1 and 2 and the call
    // names B, C and D, B stays at 2 while C gets 3 and D gets 4.
    qint64 next = top;
    for (const QString& id : toAdd)
        run(QStringLiteral("INSERT INTO shortcuts(clip_id,abbreviation,position) VALUES(?,?,?)"),
            { id, abbr, double(++next) });
    transaction.commit();
}

void HistoryDatabase::removeShortcut(const QString& id)
{
    run(QStringLiteral("DELETE FROM shortcuts WHERE clip_id=?"), { id });
}

int HistoryDatabase::removeAllShortcuts() { return runCounting(QStringLiteral("DELETE FROM shortcuts")); }

QList<Snippet> HistoryDatabase::snippets()
{
    // The rowid settles ties in position, so the order within an abbreviation is stable.
    SqliteStatement rows(*m_statements,
        QStringLiteral(
            "SELECT shortcuts.abbreviation, clips.id, clips.title, clips.payload FROM shortcuts JOIN clips ON "
            "clips.id = shortcuts.clip_id ORDER BY shortcuts.abbreviation, shortcuts.position, "
            "shortcuts.rowid"));
    QList<Snippet> result;
    try {
        while (rows.step()) {
            const auto bytes = rows.bytes(3);
            if (!bytes)
                continue;
            // An item whose payload is absent or cannot be decoded is skipped, and the remaining
            // shortcuts are still returned.
            auto payload = ClipboardPayload::decode(*bytes);
            if (!payload)
                continue;
            result.append(Snippet { rows.text(0), rows.text(1), rows.text(2), std::move(*payload) });
        }
    } catch (const StoreError&) {
    }
    return result;
}

// --- Link metadata -------------------------------------------------------------------------------------

std::optional<LinkMeta> HistoryDatabase::linkMeta(const QString& id)
{
    try {
        SqliteStatement row(*m_statements,
            QStringLiteral("SELECT title,summary,site,image,icon,ok FROM link_meta WHERE clip_id=?"), { id });
        if (!row.step())
            return std::nullopt;
        // A row with ok = 0 is returned too, so a recorded failure differs from no row at all; a
        // database error, however, looks the same as no row.
        return LinkMeta { row.text(0), row.text(1), row.text(2), row.bytes(3), row.bytes(4), row.int64(5) != 0 };
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

void HistoryDatabase::setLinkMeta(const LinkMeta& meta, const QString& id, const QDateTime& now)
{
    // A failed result never overwrites a successful one. It is stored only when there is no row
    // yet or the present one also failed.
    if (!meta.ok && single(QStringLiteral("SELECT COUNT(*) FROM link_meta WHERE clip_id=? AND ok=1"), { id }) > 0)
        return;
    SqliteTransaction transaction(m_db);
    run(QStringLiteral("INSERT OR REPLACE INTO link_meta(clip_id,title,summary,site,image,icon,fetched,ok) SELECT "
                       "?,?,?,?,?,?,?,? FROM clips WHERE id=?"),
        { id, meta.title, meta.summary, meta.site, meta.image.value_or(QByteArray()), meta.icon.value_or(QByteArray()),
            sqlSeconds(now), qint64(meta.ok ? 1 : 0), id });
    // With neither title nor summary there is nothing to add to the search text, so the index is
    // left alone.
    if (meta.ok && (!meta.title.isEmpty() || !meta.summary.isEmpty())) {
        std::optional<QString> body;
        {
            // The text is built afresh from the item's own fields plus the new title and summary,
            // so words from earlier link details don't pile up. The inner block ends the reading
            // statement before the index is written, and body stays unset if the item is gone.
            SqliteStatement row(
                *m_statements, QStringLiteral("SELECT title,source,preview FROM clips WHERE id=?"), { id });
            if (row.step())
                body = QStringList { row.text(0), row.text(1), row.text(2), meta.title, meta.summary }.join(
                    QLatin1Char(' '));
        }
        if (body)
            updateSearch(*body, id);
    }
    transaction.commit();
}

} // namespace velmo
