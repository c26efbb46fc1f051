/*
 * Stores clipboard payloads in the history database and reads or changes them by id. An insert
 * looks for a row with the same fingerprint first: a repeated copy refreshes that row, a new one
 * gets an index row, a clips row that points to it and, where there is one, a detail row, and is
 * followed by pruning in the same transaction. The other methods load payloads and thumbnails,
 * replace an item's text or store a thumbnail. They share the cached m_totals, which an insert of
 * a new item adjusts in step with its rows and which the methods that change an item's size drop.
 */
#include "store/HistoryDatabase.h"

#include "model/ClipPresentation.h"
#include "model/TextScan.h"
#include "platform/MemoryReturn.h"
#include "rules/CodeDetector.h"
#include "store/ClipImages.h"
#include "store/SqliteTransaction.h"

#include <QFileInfo>
#include <QUuid>
#include <sqlite3.h>

namespace velmo {

namespace {
    constexpr int kTitleLength = 120;
    constexpr int kPreviewLength = 4000;
    constexpr int kSearchLength = 100'000;
    // After storing a copy this large, freed memory is handed back to the system: the allocator would keep
    // the tens of megabytes its texts and encodings passed through.
    constexpr qint64 kTrimAfterBytes = 1 << 20;
    // How far a copy made under a wall clock behind the newest item is stamped after it, in seconds.
    constexpr double kCopyTimeStep = 0.001;

    // Trims the heap when it leaves scope after a large insert, whether it succeeded or not.
    struct TrimAfterLargeCopy {
        bool large;
        ~TrimAfterLargeCopy()
        {
            if (large)
                MemoryReturn::trim();
        }
    };

    // The first `count` user-perceived characters; a text of at most `count` UTF-16 units is already short enough.
    QString prefix(const QString& text, qsizetype count)
    {
        // A grapheme takes at least one UTF-16 unit, so a text of 120 units cannot exceed 120
        // graphemes and needs no walk.
        if (text.size() <= count)
            return text;
        return TextScan::graphemePrefix(text, count);
    }

    std::optional<QString> firstLine(const QString& text) { return TextScan::firstLinePrefix(text, kTitleLength); }

    bool holdsPdf(const ClipboardPayload& payload)
    {
        for (const auto& item : payload.items())
            for (const Representation& rep : item)
                if (rep.type == QLatin1String("com.adobe.pdf"))
                    return true;
        return false;
    }

    // Picks the title by kind. A link shows its host; one without a host, such as a mailto
    // address, keeps its own text cut to 120 characters.
    QString title(const ClipboardPayload& payload, ClipKind kind, const QString& itemText)
    {
        switch (kind) {
        case ClipKind::link: {
            const auto url = TextScan::parseUrl(itemText);
            if (url && !url->host().isEmpty())
                return url->host();
            return prefix(itemText, kTitleLength);
        }
        case ClipKind::image:
            return QStringLiteral("Image");
        case ClipKind::video:
            return QStringLiteral("Video");
        case ClipKind::file: {
            const QList<QUrl> urls = payload.fileURLs();
            // A payload can be of the file kind without naming a file; PDF data is then recognised
            // by its representation type. With one URL the file name is the title, with three it
            // is "3 files".
            if (urls.isEmpty())
                return holdsPdf(payload) ? QStringLiteral("PDF document") : ClipKinds::label(ClipKind::file);
            if (urls.size() == 1)
                return QFileInfo(urls.first().path()).fileName();
            return QString::number(urls.size()) + QStringLiteral(" files");
        }
        case ClipKind::text:
            return firstLine(itemText).value_or(QStringLiteral("Formatted text"));
        }
        // Reached only when kind holds a value that none of the cases names.
        return {};
    }

    // Gives the text that preview, title and index are built from. Files become fully encoded
    // URLs, one per line; the encoding keeps a line break inside a file name from splitting its
    // line.
    QString itemText(const ClipboardPayload& payload, ClipKind kind)
    {
        if (kind == ClipKind::file) {
            QStringList urls;
            for (const QUrl& url : payload.fileURLs())
                urls.append(url.toString(QUrl::FullyEncoded));
            return urls.join(QLatin1Char('\n'));
        }
        return payload.text().value_or(QString());
    }

    // Turns a decoding error into a StoreError, so that readers of stored payloads report failure
    // by exception like the rest of the store.
    ClipboardPayload decodeStored(const QByteArray& bytes)
    {
        auto decoded = ClipboardPayload::decode(bytes);
        if (!decoded)
            throw StoreError::sqlite(decoded.error());
        return std::move(*decoded);
    }
} // namespace

// Returns the id of the item that now holds the payload, whether it was already there or is new.
// Throws when the payload is over the capture limit, has no items or an item without
// representations, or when its encoding alone is larger than the storage budget.
QString HistoryDatabase::insert(const ClipboardPayload& payload, const QString& source, const QString& sourceID,
    const QDateTime& now, bool afterNewest)
{
    if (payload.byteCount() > captureLimit)
        throw StoreError::tooLarge();
    // Declared ahead of the text and encoding below: locals are destroyed in reverse order, so the
    // trim runs after those buffers have been freed.
    const TrimAfterLargeCopy trim { payload.byteCount() > kTrimAfterBytes };
    if (payload.items().isEmpty()
        || std::any_of(payload.items().begin(), payload.items().end(), [](const auto& item) { return item.isEmpty(); }))
        throw StoreError::sqlite(QStringLiteral("Empty clipboard payload"));

    const QString fingerprint = payload.fingerprint();
    const ClipKind kind = payload.kind();
    std::optional<std::pair<QString, QString>> existing;
    {
        // The inner scope ends this lookup before a transaction begins; the id and title are
        // copied out because they are needed later.
        SqliteStatement find(
            *m_statements, QStringLiteral("SELECT id,title FROM clips WHERE fingerprint=?"), { fingerprint });
        if (find.step())
            existing = std::make_pair(find.text(0), find.text(1));
    }

    // A copy made while the wall clock stands behind the newest item follows it by a millisecond: read before
    // the new item is there, as its own time says nothing about the age of the others.
    auto copyTime = [&] {
        const double given = sqlSeconds(now);
        const std::optional<double> newest = afterNewest ? newestCopy() : std::nullopt;
        // With the newest item at 1000.000, a clock reading of 990 gives 1000.001 and a reading of
        // 1005 stays 1005.
        return newest ? std::max(given, *newest + kCopyTimeStep) : given;
    };

    // A repeated copy leaves payload, title, creation time and size as they are, so the totals
    // need no change and nothing is pruned.
    if (existing) {
        const auto& [id, storedTitle] = *existing;
        SqliteTransaction transaction(m_db);
        const double copied = copyTime();
        // The text is decoded once: a copy may hold 16 MB of it.
        const QString text = itemText(payload, kind);
        const bool code = kind == ClipKind::text && CodeDetector::isCode(text, sourceID);
        // MAX keeps the code mark once it is set: a later copy from another source that is not
        // taken for code does not clear it.
        run(QStringLiteral("UPDATE clips SET copied=?, source=?, source_id=?, code=MAX(code, ?) WHERE id=?"),
            { copied, source, sourceID, qint64(code ? 1 : 0), id });
        QString linkText;
        {
            // The index text is put together from scratch here, so the title and summary fetched
            // for a link have to be added again to stay searchable.
            SqliteStatement meta(
                *m_statements, QStringLiteral("SELECT title, summary FROM link_meta WHERE clip_id=? AND ok=1"), { id });
            if (meta.step())
                linkText = QLatin1Char(' ') + meta.text(0) + QLatin1Char(' ') + meta.text(1);
        }
        // The stored title is indexed rather than a newly computed one, because the row keeps it.
        updateSearch(storedTitle + QLatin1Char(' ') + source + QLatin1Char(' ')
                + prefix(kind == ClipKind::file ? searchText(payload) : text, kSearchLength) + linkText,
            id);
        transaction.commit();
        return id;
    }

    const QByteArray encoded = payload.encode();
    const qint64 size = encoded.size();
    // An item that could not fit even in an empty history is refused before anything is written;
    // one of exactly maxBytes still passes.
    if (m_policy.maxBytes < size)
        throw StoreError::storageFull();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QString text = itemText(payload, kind);
    const QString itemTitle = title(payload, kind, text);
    const QString preview = prefix(text, kPreviewLength);
    const QString detail = ClipImages::detail(payload, kind);
    // For every kind but files the index body is the item text itself.
    const QString body = prefix(kind == ClipKind::file ? searchText(payload) : text, kSearchLength);

    // Runs before this insert writes anything; its counterpart noteKeptCountCurrent follows only
    // after the commit.
    forgetKeptCountIfWritten();
    SqliteTransaction transaction(m_db);
    const double copied = copyTime();
    // Worked out while the new row does not exist yet, and handed to prune once it does.
    const double reference = retentionReference(copied);
    const bool code = kind == ClipKind::text && CodeDetector::isCode(text, sourceID);
    // The item text of a file is its URL list, so the preview is enough to tell whether the item
    // is to be shown as an image.
    const bool imageFile = kind == ClipKind::file
        && ClipPresentations::classify(ClipKind::file, preview, false) == ClipPresentation::image;
    text.clear(); // up to 32 MB that the statements below do not need
    // The index row comes first so that the new row is written once with its index row number: updating a
    // row afterwards would write its payload of up to 16 MB a second time.
    run(QStringLiteral("INSERT INTO clip_search(id,body) VALUES(?,?)"),
        { id, itemTitle + QLatin1Char(' ') + source + QLatin1Char(' ') + body });
    // Read at once, since the insert into clips below replaces the connection's last rowid.
    const qint64 searchRow = sqlite3_last_insert_rowid(m_db);
    // Creation and copy time start out equal. The thumbnail is left empty for setThumbnail or
    // refreshThumbnail, and the detail column too, as details are kept in clip_details.
    run(QStringLiteral(
            "INSERT INTO clips(id,fingerprint,kind,title,preview,source,source_id,created,copied,bytes,payload,"
            "thumbnail,detail,code,image_file,search_rowid) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        { id, fingerprint, ClipKinds::rawValue(kind), itemTitle, preview, source, sourceID, copied, copied, size,
            encoded, QByteArray(), QString(), qint64(code ? 1 : 0), qint64(imageFile ? 1 : 0), searchRow });
    if (!detail.isEmpty())
        run(QStringLiteral("INSERT OR REPLACE INTO clip_details(clip_id, detail) VALUES(?,?)"), { id, detail });
    try {
        // The totals count the new row before prune runs. If prune or the commit throws, they no
        // longer match the database, so both caches are dropped instead of being corrected.
        if (m_totals) {
            m_totals->items += 1;
            m_totals->bytes += size;
        }
        prune(reference);
        transaction.commit();
    } catch (...) {
        m_totals.reset();
        m_kept.reset();
        throw;
    }
    noteKeptCountCurrent();
    return id;
}

// Gives nullopt for an unknown id as well as for a row without payload bytes; bytes that cannot be
// decoded throw.
std::optional<ClipboardPayload> HistoryDatabase::payload(const QString& id)
{
    SqliteStatement statement(*m_statements, QStringLiteral("SELECT payload FROM clips WHERE id=?"), { id });
    if (!statement.step())
        return std::nullopt;
    const auto bytes = statement.bytes(0);
    if (!bytes)
        return std::nullopt;
    return decodeStored(*bytes);
}

// Keeps the order of the ids but skips those without a payload, so the result can be shorter than
// the list and positions in the two need not correspond.
QList<ClipboardPayload> HistoryDatabase::payloads(const QStringList& ids)
{
    QList<ClipboardPayload> result;
    for (const QString& id : ids)
        if (auto one = payload(id))
            result.append(std::move(*one));
    return result;
}

// An unknown id gives nullopt. A new item has an empty thumbnail until one is stored.
std::optional<QByteArray> HistoryDatabase::thumbnail(const QString& id)
{
    SqliteStatement statement(*m_statements, QStringLiteral("SELECT thumbnail FROM clips WHERE id=?"), { id });
    if (!statement.step())
        return std::nullopt;
    return statement.bytes(0);
}

// Makes the item a single plain-text representation; any other formats it held are gone. Its id,
// source and times stay, while the kind is determined again from the new payload.
void HistoryDatabase::replaceText(const QString& id, const QString& text)
{
    m_totals.reset();
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
    if (payload.byteCount() > captureLimit)
        throw StoreError::tooLarge();
    const QString fingerprint = payload.fingerprint();
    // Insert finds items by fingerprint, so no second item may take the same one. The item itself
    // is left out of the check, which lets unchanged text be saved again.
    if (single(QStringLiteral("SELECT COUNT(*) FROM clips WHERE fingerprint=? AND id<>?"), { fingerprint, id }) > 0)
        throw StoreError::duplicate();
    const QByteArray encoded = payload.encode();
    const QString itemTitle = TextScan::replacedTextTitle(text);

    SqliteTransaction transaction(m_db);
    QString source;
    QString sourceID;
    QString oldFingerprint;
    {
        SqliteStatement row(
            *m_statements, QStringLiteral("SELECT source, source_id, fingerprint FROM clips WHERE id=?"), { id });
        // The item may have been deleted or pruned while its text was being edited; throwing here
        // leaves the transaction uncommitted.
        if (!row.step())
            throw StoreError::sqlite(QStringLiteral("This item is no longer in your history."));
        source = row.text(0);
        sourceID = row.text(1);
        oldFingerprint = row.text(2);
    }
    run(QStringLiteral("DELETE FROM clip_details WHERE clip_id=?"), { id });
    // Link details belong to the old content, so they are kept only if the content is in fact the
    // same.
    if (oldFingerprint != fingerprint)
        run(QStringLiteral("DELETE FROM link_meta WHERE clip_id=?"), { id });
    // The thumbnail is emptied in the same statement, so the size of the encoding alone is the
    // item's new byte count.
    run(QStringLiteral("UPDATE clips SET fingerprint=?, kind=?, title=?, preview=?, bytes=?, payload=?, thumbnail=?, "
                       "detail='', code=?, image_file=0 WHERE id=?"),
        { fingerprint, ClipKinds::rawValue(payload.kind()), itemTitle, prefix(text, kPreviewLength),
            qint64(encoded.size()), encoded, QByteArray(), qint64(CodeDetector::isCode(text, sourceID) ? 1 : 0), id });
    updateSearch(itemTitle + QLatin1Char(' ') + source + QLatin1Char(' ') + prefix(text, kSearchLength), id);
    transaction.commit();
}

void HistoryDatabase::setThumbnail(const QString& id, const QByteArray& data)
{
    m_totals.reset();
    // The byte count covers payload and thumbnail, so the old thumbnail's length is taken off
    // before the new one is added: 5000 bytes with a thumbnail of 800 become 5400 with one of
    // 1200. SQLite evaluates both expressions on the old row, so the order of the assignments does
    // not matter.
    run(QStringLiteral("UPDATE clips SET thumbnail=?, bytes=bytes-LENGTH(COALESCE(thumbnail,''))+? WHERE id=?"),
        { data, qint64(data.size()), id });
}

// Builds the thumbnail again from the stored payload and returns it. If the item is gone or yields
// no image, the result is nullopt and the stored thumbnail stays as it was.
std::optional<QByteArray> HistoryDatabase::refreshThumbnail(const QString& id)
{
    m_totals.reset();
    const auto stored = payload(id);
    if (!stored)
        return std::nullopt;
    const QByteArray data = ClipImages::thumbnailData(*stored);
    if (data.isEmpty())
        return std::nullopt;
    run(QStringLiteral("UPDATE clips SET bytes = bytes - COALESCE(length(thumbnail),0) + ?, thumbnail=? WHERE id=?"),
        { qint64(data.size()), data, id });
    return data;
}

} // namespace velmo
