/*
 * Turns a ClipQuery into SQL conditions, lists the matching items and counts them for the tabs.
 * Search text becomes a word expression for the index, a needle looked for in the previews, or
 * both; planSearch collects the matching rowids in m_hits and decides whether SQL looks items up
 * from them or tests each item against them. Counts come from a sorted in-memory list of facets
 * where possible, otherwise from grouped SQL. Temporary triggers note which facets have changed,
 * so installSearchFunctions has to run on the connection before held searches or cached facets are
 * used.
 */
#include "store/HistoryDatabase.h"

#include "model/TextScan.h"
#include "store/SearchCharacters.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace velmo {

namespace {

    // Marks count as part of a word so that a letter followed by a combining accent is not torn
    // apart.
    bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

    // Runs of letters, marks and digits; everything else only separates them.
    QStringList tokens(const QString& text)
    {
        // For example, "foo-bar 2.0" gives foo, bar, 2 and 0.
        QStringList result;
        QString current;
        // Whole code points are walked, as one half of a surrogate pair could not be classified.
        for (char32_t c : text.toUcs4()) {
            if (isWordCharacter(c)) {
                current.append(QString::fromUcs4(&c, 1));
            } else if (!current.isEmpty()) {
                result.append(current);
                current.clear();
            }
        }
        // The last run has no separator after it that would have stored it.
        if (!current.isEmpty())
            result.append(current);
        return result;
    }

    bool containsCJK(const QString& text)
    {
        // One character is enough: "foo 日" counts as CJK because U+65E5 lies between 4E00 and
        // 9FFF.
        for (char32_t c : text.toUcs4()) {
            if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
                || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F))
                return true;
        }
        return false;
    }

} // namespace

// Builds a prefix query in which every word must occur: "foo-bar" becomes "foo"* AND "bar"*. Words
// after the twentieth are ignored, and text without words gives an empty expression.
QString HistoryDatabase::matchExpression(const QString& text)
{
    // A token holds only letters, marks and digits, so it cannot close its quoted phrase.
    QStringList phrases;
    for (const QString& word : tokens(text).mid(0, 20))
        phrases.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
    return phrases.join(QStringLiteral(" AND "));
}

// Plain words use the index alone. CJK text uses both the index and the previews, because a run
// without spaces is a single token here and a prefix match can miss a word in its middle. Text
// without words, such as "++", can only be found in the previews, and empty text sets nothing.
HistoryDatabase::SearchTerms HistoryDatabase::searchTerms(const QString& text)
{
    SearchTerms terms;
    terms.match = matchExpression(text);
    if (!terms.match.isEmpty() && containsCJK(text)) {
        terms.needle = TextScan::trimmedSpacesAndTabs(text);
        terms.byPreview = true;
    } else if (terms.match.isEmpty() && !text.isEmpty()) {
        // Not trimmed, since spaces may be all that was typed.
        terms.needle = text;
        terms.byPreview = true;
    }
    return terms;
}

// Builds the WHERE parts and the values for their placeholders. Each value must be appended in the
// order of its question mark, and callers add their own after these. Without includeKind the
// board, kind, code and snippet conditions are left out, so that one set of conditions can serve
// the counts of all tabs.
HistoryDatabase::Conditions HistoryDatabase::filter(const ClipQuery& query, bool includeKind, SearchPlan plan)
{
    Conditions out;
    const SearchTerms terms = searchTerms(query.text);
    if (!terms.isEmpty()) {
        // Index rows are matched by rowid: every item is linked to its row (at insert, at the upgrade of an older
        // file and by a rebuild), and the rowid list needs no look-ups in the index's content table. A search
        // with few matches looks its items up by that rowid; one that matches much of the history walks the
        // history in its order instead, testing each item against the matches held in memory, and stops at
        // the page's end. A search by preview (CJK text, text without words) always has its matches in memory
        // (searchHits, filled from the character index): the few are looked up from that list.
        QString condition;
        // No value is bound here: the function reads m_hits, so the caller must have run
        // planSearch for the same text, and no other search may replace the hits before the
        // statement is finished.
        if (plan == SearchPlan::held) {
            condition = QStringLiteral("velmo_search_hit(search_rowid)");
        } else if (!terms.byPreview) {
            condition = QStringLiteral("search_rowid IN (SELECT rowid FROM clip_search WHERE clip_search MATCH ?)");
            out.values.append(terms.match);
        } else {
            // The rowids travel as one JSON value such as [3,17,42], so the statement has the same
            // text however many there are. Without hits the list is [] and no item matches.
            const std::vector<qint64>& hits = searchHits(terms);
            QString list;
            list.reserve(int(hits.size()) * 8 + 2);
            list += QLatin1Char('[');
            for (const qint64 rowid : hits) {
                // Anything longer than the opening bracket means a number is already there and
                // needs a comma after it.
                if (list.size() > 1)
                    list += QLatin1Char(',');
                list += QString::number(rowid);
            }
            list += QLatin1Char(']');
            condition = QStringLiteral("search_rowid IN (SELECT value FROM json_each(?))");
            out.values.append(list);
        }
        out.conditions.append(condition);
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
        // Files that are images belong to the image tab and are left out of the file tab, which
        // also takes videos. The counting code below follows the same division and has to change
        // together with it.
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

// Gives the condition of a single tab without any search, so the plan passed on has no effect. An
// unrestricted tab yields "1", which can stand after WHERE like any other condition.
std::pair<QString, QList<SqlValue>> HistoryDatabase::kindClause(std::optional<ClipKind> kind, bool codeOnly)
{
    ClipQuery query;
    query.kind = kind;
    query.codeOnly = codeOnly;
    Conditions built = filter(query, true, SearchPlan::sparse);
    if (built.conditions.isEmpty())
        return { QStringLiteral("1"), {} };
    return { built.conditions.join(QStringLiteral(" AND ")), built.values };
}

// Besides choosing the plan, this fills m_hits for the query, on which the held plan depends.
// Exactly sparseMatches hits already count as many.
HistoryDatabase::SearchPlan HistoryDatabase::planSearch(const ClipQuery& query)
{
    const SearchTerms terms = searchTerms(query.text);
    if (terms.isEmpty())
        return SearchPlan::sparse;
    return qint64(searchHits(terms).size()) < sparseMatches ? SearchPlan::sparse : SearchPlan::held;
}

// Returns the rowids of all matches in ascending order without duplicates. The reference points
// into the cache, so a later call with other terms or after a write changes what it shows.
const std::vector<qint64>& HistoryDatabase::searchHits(const SearchTerms& terms)
{
    // SQLite's running total of rows changed through this connection: any insert, update or delete
    // since the last search makes the cached hits stale.
    const qint64 generation = sqlite3_total_changes64(m_db);
    if (m_hits.generation == generation && m_hits.terms == terms)
        return m_hits.rowids;
    // The total is never negative, so if a statement below throws, the half-filled list cannot
    // pass for a current one.
    m_hits.generation = -1;
    m_hits.rowids.clear();
    if (!terms.match.isEmpty()) {
        // Both set_union and the binary searches on this list need it in ascending order.
        SqliteStatement rows(*m_statements,
            QStringLiteral("SELECT rowid FROM clip_search WHERE clip_search MATCH ? ORDER BY rowid"), { terms.match });
        while (rows.step())
            m_hits.rowids.push_back(rows.int64(0));
    }
    if (terms.byPreview) {
        const std::vector<qint64> more = previewHits(terms.needle, m_hits.rowids);
        std::vector<qint64> both;
        both.reserve(m_hits.rowids.size() + more.size());
        // A rowid found both ways is kept once: 2, 5 and 5, 9 give 2, 5, 9.
        std::set_union(m_hits.rowids.begin(), m_hits.rowids.end(), more.begin(), more.end(), std::back_inserter(both));
        m_hits.rowids = std::move(both);
    }
    m_hits.terms = terms;
    m_hits.generation = generation;
    return m_hits.rowids;
}

// Returns ascending rowids, as the union in searchHits requires. Rowids in known are left out only
// where skipping them saves a check, so the other paths may repeat them.
std::vector<qint64> HistoryDatabase::previewHits(const QString& needle, const std::vector<qint64>& known)
{
    // The candidates hold every indexed character of the needle; the preview of each is then tested for the
    // whole needle, unless the needle is that one character or the candidate already matched by its words.
    std::vector<qint64> rowids;
    const QString characters = SearchCharacters::matchExpression(needle);
    // None of the needle's characters is in the character index, so every preview has to be read.
    if (characters.isEmpty()) {
        SqliteStatement rows(*m_statements,
            QStringLiteral("SELECT search_rowid FROM clips WHERE search_rowid IS NOT NULL AND instr(preview, ?) > 0"),
            { needle });
        while (rows.step())
            rowids.push_back(rows.int64(0));
        // This scan has no set order, unlike the index queries, so the result is sorted here.
        std::sort(rowids.begin(), rowids.end());
        rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
        return rowids;
    }
    {
        SqliteStatement rows(*m_statements,
            QStringLiteral("SELECT rowid FROM clip_chars WHERE clip_chars MATCH ? ORDER BY rowid"), { characters });
        while (rows.step())
            rowids.push_back(rows.int64(0));
    }
    // For a single character, being a candidate already means being a match.
    if (SearchCharacters::isSingleIndexedCharacter(needle))
        return rowids;
    std::vector<qint64> verified;
    for (const qint64 rowid : rowids) {
        // The caller merges the known rowids in anyway, so their previews need not be read.
        if (std::binary_search(known.begin(), known.end(), rowid))
            continue;
        // The characters may stand apart or in another order: a preview with 本日 can be a candidate
        // for 日本, but instr rejects it.
        SqliteStatement check(*m_statements,
            QStringLiteral("SELECT 1 FROM clips WHERE search_rowid=? AND instr(preview, ?) > 0"), { rowid, needle });
        if (check.step())
            verified.push_back(rowid);
    }
    return verified;
}

// Answers for whichever search last filled m_hits and does not check which one that was.
bool HistoryDatabase::isSearchHit(qint64 rowid) const
{
    return std::binary_search(m_hits.rowids.begin(), m_hits.rowids.end(), rowid);
}

// Returns one page of items, newest first by copy or creation time.
QList<Clip> HistoryDatabase::query(const ClipQuery& query)
{
    // planSearch is evaluated before filter is entered, so the hits are in memory by the time a
    // held condition is used.
    Conditions built = filter(query, true, planSearch(query));
    // The columns are read by number below, so a new one belongs at the end or shifts the indexes
    // after it.
    QString sql = QStringLiteral("SELECT id,kind,title,preview,source,source_id,created,copied,bytes,saved,"
                                 "(SELECT detail FROM clip_details WHERE clip_id=clips.id),"
                                 "(SELECT group_concat(board_id) FROM board_items WHERE clip_id=clips.id),"
                                 "(SELECT due FROM reminders WHERE clip_id=clips.id),"
                                 "(SELECT title FROM link_meta WHERE clip_id=clips.id AND ok=1),"
                                 "(SELECT abbreviation FROM shortcuts WHERE clip_id=clips.id),code FROM clips");
    if (!built.conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + built.conditions.join(QStringLiteral(" AND "));
    // Items with equal times are ordered by id; otherwise they could change places between two
    // pages and be shown twice or not at all.
    sql += QStringLiteral(" ORDER BY ") + (query.orderByCreated ? QStringLiteral("created") : QStringLiteral("copied"))
        + QStringLiteral(" DESC,id DESC LIMIT ? OFFSET ?");
    // These two placeholders come last in the statement, so their values do too. A limit of 0
    // becomes 1, one of 5000 becomes 1000, and a negative offset becomes 0.
    built.values.append(qint64(std::clamp(query.limit, 1, 1000)));
    built.values.append(qint64(std::max(query.offset, 0)));

    SqliteStatement rows(*m_statements, sql, built.values);
    QList<Clip> result;
    while (rows.step()) {
        Clip clip;
        clip.id = rows.text(0);
        // An item whose stored kind is not known is listed as text rather than dropped.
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
        // Splitting an empty text would otherwise give one empty board id for an item that is on
        // no board.
        clip.boardIDs = rows.text(11).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Tested first because SQLite reads NULL as 0 when asked for a number, which would turn
        // into a reminder date.
        if (!rows.isNull(12))
            clip.reminder = sqlDate(rows.real(12));
        clip.linkTitle = rows.optionalText(13);
        clip.abbreviation = rows.optionalText(14);
        clip.isCode = rows.int64(15) != 0;
        result.append(std::move(clip));
    }
    return result;
}

// Tries the counts held in memory first and falls back to SQL. The query's own kind, board, code
// and snippet choices are ignored, so every tab shows what it would hold for the same search.
ClipCounts HistoryDatabase::counts(const ClipQuery& query)
{
    const SearchPlan plan = planSearch(query);
    ClipCounts counts;
    if (plan == SearchPlan::held && countHits(query, counts))
        return counts;
    if (countEverything(query, counts))
        return counts;
    // The plan must be the one chosen above, since a held condition relies on the hits that
    // planSearch collected.
    const Conditions built = filter(query, false, plan);
    const QString where = built.conditions.isEmpty()
        ? QString()
        : QStringLiteral(" WHERE ") + built.conditions.join(QStringLiteral(" AND "));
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
            // A group counts towards several tabs at once: seven texts marked as code add 7 to
            // all, text and code.
            counts.all += n;
            if (kind == QLatin1String("text")) {
                counts.text += n;
                if (code)
                    counts.code += n;
            } else if (kind == QLatin1String("link")) {
                counts.links += n;
            }
            // A file with image_file=1 counts as an image and not as a file, the same as in filter
            // and tally.
            if (kind == QLatin1String("image") || imageFile == 1)
                counts.images += n;
            else if ((kind == QLatin1String("file") || kind == QLatin1String("video")) && imageFile == 0)
                counts.files += n;
        }
    }
    countSnippetsAndBoards(where, built.values, counts);
    return counts;
}

// Adds the counts that depend on other tables. The where text is either empty or a complete WHERE
// clause, and both statements take the same values because neither adds a placeholder.
void HistoryDatabase::countSnippetsAndBoards(const QString& where, const QList<SqlValue>& values, ClipCounts& counts)
{
    counts.snippets = int(single(QStringLiteral("SELECT COUNT(*) FROM clips")
            + (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QStringLiteral(" AND "))
            + QStringLiteral("id IN (SELECT clip_id FROM shortcuts)"),
        values));
    // The conditions name columns of clips without a table prefix, so a column of the same name in
    // board_items would make this join ambiguous. Boards without a matching item get no entry.
    SqliteStatement boards(*m_statements,
        QStringLiteral("SELECT board_id, COUNT(*) FROM board_items JOIN clips ON clips.id = board_items.clip_id")
            + where + QStringLiteral(" GROUP BY board_id"),
        values);
    try {
        while (boards.step())
            counts.boards.insert(boards.text(0), int(boards.int64(1)));
    } catch (const StoreError&) {
        // What was counted before a failed step is still shown.
    }
}

namespace {
    // The byte kept per item for the tab counts.
    enum Facet : quint8 {
        // The low three bits hold the kind as a number from 0 to 5; the bits above them are
        // separate flags. A text marked as code with image_file=0 is 0x30, a file that is an image
        // is 0x0B.
        kindMask = 0x7,
        textKind = 0,
        linkKind = 1,
        imageKind = 2,
        fileKind = 3,
        videoKind = 4,
        otherKind = 5,
        // Two flags are needed because the column may hold neither value: a file with NULL there
        // sets neither and counts as neither image nor file, just as the SQL conditions treat it.
        imageFileSet = 0x8, // image_file = 1
        imageFileClear = 0x10, // image_file = 0
        codeSet = 0x20, // code = 1
    };

    quint8 facet(const QString& kind, qint64 imageFile, qint64 code)
    {
        // A kind not listed below still counts towards the total, but towards no tab by kind.
        quint8 bits = otherKind;
        if (kind == QLatin1String("text"))
            bits = textKind;
        else if (kind == QLatin1String("link"))
            bits = linkKind;
        else if (kind == QLatin1String("image"))
            bits = imageKind;
        else if (kind == QLatin1String("file"))
            bits = fileKind;
        else if (kind == QLatin1String("video"))
            bits = videoKind;
        if (imageFile == 1)
            bits |= imageFileSet;
        if (imageFile == 0)
            bits |= imageFileClear;
        if (code == 1)
            bits |= codeSet;
        return bits;
    }

    // Adds one item to the counts by the rules that counts applies to SQL groups; the two must
    // agree, or the numbers would depend on which path was taken. For example, 0x0B raises all and
    // images, but not files.
    void tally(quint8 bits, ClipCounts& counts)
    {
        const quint8 kind = bits & kindMask;
        ++counts.all;
        if (kind == textKind) {
            ++counts.text;
            if (bits & codeSet)
                ++counts.code;
        } else if (kind == linkKind) {
            ++counts.links;
        }
        if (kind == imageKind || (bits & imageFileSet))
            ++counts.images;
        else if ((kind == fileKind || kind == videoKind) && (bits & imageFileClear))
            ++counts.files;
    }

    // Called by SQLite for velmo_search_hit; the user data is the store passed at registration. An
    // item without an index row has NULL as its rowid and is no match.
    void searchHitFunction(sqlite3_context* context, int, sqlite3_value** arguments)
    {
        const auto* store = static_cast<const HistoryDatabase*>(sqlite3_user_data(context));
        sqlite3_result_int(context,
            sqlite3_value_type(arguments[0]) == SQLITE_INTEGER
                && store->isSearchHitForSql(sqlite3_value_int64(arguments[0])));
    }

    // Called from the temporary triggers, which pass NULL where there is no second rowid; such
    // arguments are skipped.
    void facetChangedFunction(sqlite3_context* context, int count, sqlite3_value** arguments)
    {
        auto* store = static_cast<HistoryDatabase*>(sqlite3_user_data(context));
        for (int i = 0; i < count; ++i)
            if (sqlite3_value_type(arguments[i]) == SQLITE_INTEGER)
                store->noteFacetChangeForSql(sqlite3_value_int64(arguments[i]));
        sqlite3_result_null(context);
    }
} // namespace

bool HistoryDatabase::isSearchHitForSql(qint64 rowid) const { return isSearchHit(rowid); }

// Runs while a write is still in progress, so it only notes the rowid and leaves reading the row
// to searchFacets. Noting a row twice costs nothing more, as duplicates are removed there.
void HistoryDatabase::noteFacetChangeForSql(qint64 rowid)
{
    // Without a facet list there is nothing to correct; the next use reads every item anyway.
    if (!m_facetsKnown)
        return;
    // A rebuild touches every row: reading the facets again at once is cheaper than row by row.
    if (m_staleFacets.size() >= 4096) {
        m_facetsKnown = false;
        m_facets.clear();
        m_staleFacets.clear();
        return;
    }
    m_staleFacets.push_back(rowid);
}

// Registers the SQL functions and the triggers that call them. The connection keeps this object's
// address, so the object must stay in place for as long as statements can run. The update trigger
// reports both old and new rowid, because an item may have been linked to another index row.
void HistoryDatabase::installSearchFunctions()
{
    // Direct-only: the functions serve this connection's own statements and its temporary triggers, never
    // a view or trigger stored in a file.
    const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    if (sqlite3_create_function_v2(
            m_db, "velmo_search_hit", 1, flags, this, searchHitFunction, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(
               m_db, "velmo_facet_changed", 2, flags, this, facetChangedFunction, nullptr, nullptr, nullptr)
            != SQLITE_OK)
        throw SqliteStatement::connectionError(m_db);
    // Temporary triggers live in this connection only; the file keeps none of them.
    exec(R"(CREATE TEMP TRIGGER IF NOT EXISTS velmo_facets_insert AFTER INSERT ON main.clips BEGIN
    SELECT velmo_facet_changed(new.search_rowid, NULL);
END;
CREATE TEMP TRIGGER IF NOT EXISTS velmo_facets_update AFTER UPDATE OF kind, image_file, code, search_rowid ON main.clips
BEGIN
    SELECT velmo_facet_changed(new.search_rowid, old.search_rowid);
END;
CREATE TEMP TRIGGER IF NOT EXISTS velmo_facets_delete AFTER DELETE ON main.clips BEGIN
    SELECT velmo_facet_changed(old.search_rowid, NULL);
END;)");
}

// Returns a pair of index rowid and facet byte for each linked item, sorted by rowid. The first
// call reads them all; later ones read again only the rows noted as changed.
const std::vector<std::pair<qint64, quint8>>& HistoryDatabase::searchFacets()
{
    if (!m_facetsKnown) {
        m_facets.clear();
        m_staleFacets.clear();
        // INDEXED BY makes the statement fail if clips_facets is missing or cannot serve it,
        // instead of quietly reading the whole table.
        SqliteStatement rows(*m_statements,
            QStringLiteral("SELECT search_rowid, kind, image_file, code FROM clips INDEXED BY clips_facets "
                           "WHERE search_rowid IS NOT NULL"));
        while (rows.step())
            m_facets.emplace_back(rows.int64(0), facet(rows.text(1), rows.int64(2), rows.int64(3)));
        std::sort(m_facets.begin(), m_facets.end());
        // Set only once the list is complete and sorted, so a failure while reading leads to a
        // fresh read next time.
        m_facetsKnown = true;
        return m_facets;
    }
    if (m_staleFacets.empty())
        return m_facets;
    std::sort(m_staleFacets.begin(), m_staleFacets.end());
    m_staleFacets.erase(std::unique(m_staleFacets.begin(), m_staleFacets.end()), m_staleFacets.end());
    const auto byRowid = [](const std::pair<qint64, quint8>& entry, qint64 rowid) { return entry.first < rowid; };
    // Each noted rowid loses its entries and gets back what the table holds now. A deleted item
    // therefore disappears, a new one appears, and a changed one gets its new byte.
    for (const qint64 rowid : m_staleFacets) {
        auto at = std::lower_bound(m_facets.begin(), m_facets.end(), rowid, byRowid);
        while (at != m_facets.end() && at->first == rowid)
            at = m_facets.erase(at);
        SqliteStatement rows(
            *m_statements, QStringLiteral("SELECT kind, image_file, code FROM clips WHERE search_rowid=?"), { rowid });
        while (rows.step()) {
            // Inserting at the position found keeps the list sorted; moving past the new entry
            // does the same for another item with the same rowid.
            at = m_facets.insert(at, { rowid, facet(rows.text(0), rows.int64(1), rows.int64(2)) });
            ++at;
        }
    }
    // Cleared only after all rows are done: if a statement throws midway, the next call goes
    // through the whole list again, which gives the same result.
    m_staleFacets.clear();
    return m_facets;
}

// Counts a search without reading the matching rows, by walking the sorted hits and the sorted
// facets side by side. When it returns false, counts has not been touched.
bool HistoryDatabase::countHits(const ClipQuery& query, ClipCounts& counts)
{
    // Only a plain search is counted from memory; one narrowed by the saved flag, source or date goes through
    // SQL.
    if (query.savedOnly || query.sourceID || query.since)
        return false;
    const std::vector<qint64>& hits = searchHits(searchTerms(query.text));
    const std::vector<std::pair<qint64, quint8>>& facets = searchFacets();
    counts = ClipCounts {};
    auto entry = facets.begin();
    for (const qint64 rowid : hits) {
        // With hits 3 and 8 and facets for 1, 3, 5 and 8, this skips 1 before counting 3, then 3
        // and 5 before counting 8. Neither list is ever walked back.
        while (entry != facets.end() && entry->first < rowid)
            ++entry;
        for (auto item = entry; item != facets.end() && item->first == rowid; ++item)
            tally(item->second, counts);
    }
    {
        // m_hits still holds this query's matches, so the rowids of snippets and board items can
        // be tested against it directly.
        SqliteStatement rows(*m_statements,
            QStringLiteral("SELECT search_rowid FROM clips WHERE id IN (SELECT clip_id FROM shortcuts)"));
        while (rows.step())
            if (!rows.isNull(0) && isSearchHit(rows.int64(0)))
                ++counts.snippets;
    }
    SqliteStatement boards(*m_statements,
        QStringLiteral("SELECT board_id, clips.search_rowid FROM board_items JOIN clips ON clips.id = "
                       "board_items.clip_id"));
    try {
        while (boards.step())
            if (!boards.isNull(1) && isSearchHit(boards.int64(1)))
                counts.boards[boards.text(0)] += 1;
    } catch (const StoreError&) {
        // What was counted before a failed step is still shown.
    }
    return true;
}

bool HistoryDatabase::countEverything(const ClipQuery& query, ClipCounts& counts)
{
    // The counts of the whole history, as the shelf asks after every copy, come from the facets held in memory
    // when they cover every item (an item not yet linked to its index row has none: then SQL counts).
    if (!query.text.isEmpty() || query.savedOnly || query.sourceID || query.since)
        return false;
    const std::vector<std::pair<qint64, quint8>>& facets = searchFacets();
    // With 500 items but only 498 facets, two items are not linked yet and would be missing from
    // the counts.
    if (qint64(facets.size()) != knownTotals().items)
        return false;
    counts = ClipCounts {};
    for (const auto& [rowid, bits] : facets)
        tally(bits, counts);
    // Snippets and boards are not part of the facets, so they are still counted by SQL, here
    // without any condition.
    countSnippetsAndBoards(QString(), {}, counts);
    return true;
}

std::pair<qint64, qint64> HistoryDatabase::stats()
{
    const Totals& totals = knownTotals();
    return { totals.items, totals.bytes };
}

// Lists the 40 sources with the most items, ties ordered by name. Items are grouped by source id
// alone, so if one id was stored under several names, the name shown comes from one of its rows.
QList<ClipSource> HistoryDatabase::sources()
{
    SqliteStatement rows(*m_statements,
        QStringLiteral("SELECT source_id, source, COUNT(*) FROM clips GROUP BY source_id ORDER BY COUNT(*) DESC, "
                       "source ASC LIMIT 40"));
    QList<ClipSource> result;
    // A failed step ends the list early, and the sources read until then are returned.
    try {
        while (rows.step())
            result.append(ClipSource { rows.text(0), rows.text(1), int(rows.int64(2)) });
    } catch (const StoreError&) {
    }
    return result;
}

} // namespace velmo
