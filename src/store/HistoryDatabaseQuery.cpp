#include "store/HistoryDatabase.h"

#include "model/TextScan.h"

#include <QStringView>
#include <cmath>

namespace velmo {

namespace {

    bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

    // Runs of letters, marks and digits; everything else only separates them.
    QStringList tokens(const QString& text)
    {
        QStringList result;
        QString current;
        for (char32_t c : text.toUcs4()) {
            if (isWordCharacter(c)) {
                current.append(QString::fromUcs4(&c, 1));
            } else if (!current.isEmpty()) {
                result.append(current);
                current.clear();
            }
        }
        if (!current.isEmpty())
            result.append(current);
        return result;
    }

    bool containsCJK(const QString& text)
    {
        for (char32_t c : text.toUcs4()) {
            if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
                || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F))
                return true;
        }
        return false;
    }

} // namespace

QString HistoryDatabase::matchExpression(const QString& text)
{
    // A token holds only letters, marks and digits, so it cannot close its quoted phrase.
    QStringList phrases;
    for (const QString& word : tokens(text).mid(0, 20))
        phrases.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
    return phrases.join(QStringLiteral(" AND "));
}

bool HistoryDatabase::fewMatches(const QString& match)
{
    SqliteStatement rows(*m_statements,
        QStringLiteral("SELECT rowid FROM clip_search WHERE clip_search MATCH ? LIMIT ?"), { match, sparseMatches });
    qint64 count = 0;
    while (rows.step())
        ++count;
    return count < sparseMatches;
}

HistoryDatabase::Conditions HistoryDatabase::filter(const ClipQuery& query, bool includeKind, bool sparse)
{
    Conditions out;
    const QString match = matchExpression(query.text);
    if (!match.isEmpty()) {
        // Index rows are matched by rowid: every item is linked to its row (at insert, at the upgrade of an older
        // file and by a rebuild), and the rowid list needs no look-ups in the index's content table. A search
        // with few matches looks its items up by that rowid; one that matches much of the history walks the
        // history in its order instead ("+" keeps SQLite off the rowid index) and stops at the page's end.
        if (containsCJK(query.text)) {
            out.conditions.append(QStringLiteral("(search_rowid IN (SELECT rowid FROM clip_search WHERE clip_search "
                                                 "MATCH ?) OR instr(preview, ?) > 0)"));
            out.values.append(match);
            out.values.append(TextScan::trimmedSpacesAndTabs(query.text));
        } else {
            out.conditions.append((sparse ? QStringLiteral("search_rowid") : QStringLiteral("+search_rowid"))
                + QStringLiteral(" IN (SELECT rowid FROM clip_search WHERE clip_search MATCH ?)"));
            out.values.append(match);
        }
    } else if (!query.text.isEmpty()) {
        out.conditions.append(QStringLiteral("instr(preview, ?) > 0"));
        out.values.append(query.text);
    }
    if (query.savedOnly)
        out.conditions.append(QStringLiteral("saved=1"));
    if (query.sourceID) {
        out.conditions.append(QStringLiteral("source_id=?"));
        out.values.append(*query.sourceID);
    }
    if (query.since) {
        out.conditions.append(QStringLiteral("copied >= ?"));
        out.values.append(sqlSeconds(*query.since));
    }
    if (!includeKind)
        return out;
    if (query.boardID) {
        out.conditions.append(QStringLiteral("id IN (SELECT clip_id FROM board_items WHERE board_id=?)"));
        out.values.append(*query.boardID);
    }
    if (query.kind) {
        switch (*query.kind) {
        case ClipKind::image:
            out.conditions.append(QStringLiteral("(kind='image' OR image_file=1)"));
            break;
        case ClipKind::file:
            out.conditions.append(QStringLiteral("kind IN ('file','video') AND image_file=0"));
            break;
        default:
            out.conditions.append(QStringLiteral("kind=?"));
            out.values.append(ClipKinds::rawValue(*query.kind));
        }
    }
    if (query.codeOnly)
        out.conditions.append(QStringLiteral("kind='text' AND code=1"));
    if (query.snippetsOnly)
        out.conditions.append(QStringLiteral("id IN (SELECT clip_id FROM shortcuts)"));
    return out;
}

std::pair<QString, QList<SqlValue>> HistoryDatabase::kindClause(std::optional<ClipKind> kind, bool codeOnly)
{
    ClipQuery query;
    query.kind = kind;
    query.codeOnly = codeOnly;
    Conditions built = filter(query, true, false);
    if (built.conditions.isEmpty())
        return { QStringLiteral("1"), {} };
    return { built.conditions.join(QStringLiteral(" AND ")), built.values };
}

bool HistoryDatabase::sparseSearch(const ClipQuery& query)
{
    const QString match = matchExpression(query.text);
    return !match.isEmpty() && fewMatches(match);
}

QList<Clip> HistoryDatabase::query(const ClipQuery& query)
{
    Conditions built = filter(query, true, sparseSearch(query));
    QString sql = QStringLiteral("SELECT id,kind,title,preview,source,source_id,created,copied,bytes,saved,"
                                 "(SELECT detail FROM clip_details WHERE clip_id=clips.id),"
                                 "(SELECT group_concat(board_id) FROM board_items WHERE clip_id=clips.id),"
                                 "(SELECT due FROM reminders WHERE clip_id=clips.id),"
                                 "(SELECT title FROM link_meta WHERE clip_id=clips.id AND ok=1),"
                                 "(SELECT abbreviation FROM shortcuts WHERE clip_id=clips.id),code FROM clips");
    if (!built.conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + built.conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + (query.orderByCreated ? QStringLiteral("created") : QStringLiteral("copied"))
        + QStringLiteral(" DESC,id DESC LIMIT ? OFFSET ?");
    built.values.append(qint64(std::clamp(query.limit, 1, 1000)));
    built.values.append(qint64(std::max(query.offset, 0)));

    SqliteStatement rows(*m_statements, sql, built.values);
    QList<Clip> result;
    while (rows.step()) {
        Clip clip;
        clip.id = rows.text(0);
        clip.kind = ClipKinds::fromRawValue(rows.text(1)).value_or(ClipKind::text);
        clip.title = rows.text(2);
        clip.preview = rows.text(3);
        clip.source = rows.text(4);
        clip.sourceID = rows.text(5);
        clip.created = sqlDate(rows.real(6));
        clip.lastCopied = sqlDate(rows.real(7));
        clip.bytes = rows.int64(8);
        clip.saved = rows.int64(9) != 0;
        clip.detail = rows.text(10);
        clip.boardIDs = rows.text(11).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!rows.isNull(12))
            clip.reminder = sqlDate(rows.real(12));
        clip.linkTitle = rows.optionalText(13);
        clip.abbreviation = rows.optionalText(14);
        clip.isCode = rows.int64(15) != 0;
        result.append(std::move(clip));
    }
    return result;
}

ClipCounts HistoryDatabase::counts(const ClipQuery& query)
{
    const Conditions built = filter(query, false, sparseSearch(query));
    const QString where = built.conditions.isEmpty()
        ? QString()
        : QStringLiteral(" WHERE ") + built.conditions.join(QStringLiteral(" AND "));
    ClipCounts counts;
    {
        // Grouped by the three columns the tabs read, which the kinds index covers: an unfiltered count reads
        // that index rather than every row of the history.
        SqliteStatement groups(*m_statements,
            QStringLiteral("SELECT kind, image_file, code, COUNT(*) FROM clips") + where
                + QStringLiteral(" GROUP BY kind, image_file, code"),
            built.values);
        while (groups.step()) {
            const QString kind = groups.text(0);
            const qint64 imageFile = groups.int64(1);
            const bool code = groups.int64(2) == 1;
            const int n = int(groups.int64(3));
            counts.all += n;
            if (kind == QLatin1String("text")) {
                counts.text += n;
                if (code)
                    counts.code += n;
            } else if (kind == QLatin1String("link")) {
                counts.links += n;
            }
            if (kind == QLatin1String("image") || imageFile == 1)
                counts.images += n;
            else if ((kind == QLatin1String("file") || kind == QLatin1String("video")) && imageFile == 0)
                counts.files += n;
        }
        counts.snippets = int(single(QStringLiteral("SELECT COUNT(*) FROM clips")
                + (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QStringLiteral(" AND "))
                + QStringLiteral("id IN (SELECT clip_id FROM shortcuts)"),
            built.values));
    }
    SqliteStatement boards(*m_statements,
        QStringLiteral("SELECT board_id, COUNT(*) FROM board_items JOIN clips ON clips.id = board_items.clip_id")
            + where + QStringLiteral(" GROUP BY board_id"),
        built.values);
    try {
        while (boards.step())
            counts.boards.insert(boards.text(0), int(boards.int64(1)));
    } catch (const StoreError&) {
        // What was counted before a failed step is still shown.
    }
    return counts;
}

std::pair<qint64, qint64> HistoryDatabase::stats()
{
    return { single(QStringLiteral("SELECT COUNT(*) FROM clips")),
        single(QStringLiteral("SELECT COALESCE(SUM(bytes),0) FROM clips")) };
}

QList<ClipSource> HistoryDatabase::sources()
{
    SqliteStatement rows(*m_statements,
        QStringLiteral("SELECT source_id, source, COUNT(*) FROM clips GROUP BY source_id ORDER BY COUNT(*) DESC, "
                       "source ASC LIMIT 40"));
    QList<ClipSource> result;
    try {
        while (rows.step())
            result.append(ClipSource { rows.text(0), rows.text(1), int(rows.int64(2)) });
    } catch (const StoreError&) {
    }
    return result;
}

} // namespace velmo
