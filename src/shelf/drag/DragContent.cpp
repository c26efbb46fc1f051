/*
 * Turns dragged history cards into a drag offer and checks what a drop hands back. cardsFor()
 * picks the cards, build() makes items of their payloads and sets aside the text to offer after
 * the drop, and mimeData() folds those items into one QMimeData, which holds a format only once.
 * Later offersDroppedText() decides by application about the text set aside, and acceptedIds()
 * reads back an id list of the form mimeData() writes. No state is kept between calls.
 */
#include "shelf/drag/DragContent.h"

#include "capture/PasteboardMerge.h"
#include "platform/UniformType.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace velmo::DragContent {

namespace {
    const QString kPlain = QStringLiteral("public.utf8-plain-text");
    const QString kFileUrl = QStringLiteral("public.file-url");
    const QString kRtf = QStringLiteral("public.rtf");
    const QString kHtml = QStringLiteral("public.html");

    QString mimeFor(const QString& type)
    {
        if (type == kPlain || type == QStringLiteral("public.plain-text"))
            return QStringLiteral("text/plain");
        // A known type without a usable MIME name ends here with an empty string, which makes
        // mimeData() skip it; only unknown identifiers reach the slash test below.
        if (const auto uti = UniformType::fromIdentifier(type)) {
            for (const QString& mime : uti->mimeTypes())
                if (mime.contains(u'/'))
                    return mime;
            return {};
        }
        // Types read from foreign programs travel under their own MIME name.
        return type.contains(u'/') ? type : QString();
    }
} // namespace

QList<Clip> cardsFor(const Clip& card, const QList<Clip>& listed, const QSet<QString>& selected)
{
    QList<Clip> cards;
    if (selected.contains(card.id) && selected.size() > 1) {
        // Walks the list rather than the set, because a QSet has no order of its own. With 40
        // listed cards selected, the cut below keeps the first 30 in list order.
        for (const Clip& clip : listed)
            if (selected.contains(clip.id))
                cards.append(clip);
    } else {
        cards.append(card);
    }
    return cards.mid(0, maxCards);
}

Built build(const QList<ClipboardPayload>& payloads, int cardCount,
    const std::optional<QList<ClipboardPayload::Item>>& preparedFiles,
    const std::function<std::optional<QString>()>& newFolder)
{
    Built built;
    built.incomplete = payloads.size() < cardCount;
    if (DragPreparation::dragsAsFiles(payloads)) {
        // Prepared files win, and newFolder is then not called, so no second folder is made for
        // them.
        if (preparedFiles) {
            built.items = *preparedFiles;
        } else if (const auto folder = newFolder ? newFolder() : std::nullopt) {
            built.items = DragPreparation::dragItems(payloads, *folder);
        } else {
            // No folder for the pictures: the drag still carries the texts and the files.
            built.items = DragPreparation::dragItems(payloads, QString());
        }
        built.leftoverText = PasteboardMerge::dropText(payloads);
        // The emptiness test must stay first: first() on an empty list is undefined.
        built.rich = !built.items.isEmpty()
            && std::any_of(built.items.first().begin(), built.items.first().end(),
                [](const Representation& rep) { return rep.type == kRtf; });
    } else {
        for (const ClipboardPayload& payload : payloads)
            built.items.append(payload.items());
    }
    return built;
}

std::unique_ptr<QMimeData> mimeData(const QList<ClipboardPayload::Item>& items, const QStringList& ids)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    bool textTaken = false, pictureTaken = false;
    for (const ClipboardPayload::Item& item : items) {
        // Decided for the item as a whole, so that an RTF representation next to plain text or
        // HTML counts as part of that text and is skipped with it once an earlier item supplied
        // the text.
        const bool textItem = std::any_of(item.begin(), item.end(),
            [](const Representation& rep) { return rep.type == kPlain || rep.type == kHtml; });
        for (const Representation& rep : item) {
            if (rep.type == kFileUrl) {
                const QUrl url(QString::fromUtf8(rep.data), QUrl::StrictMode);
                if (url.isValid() && !urls.contains(url))
                    urls.append(url);
                continue;
            }
            const bool picture = UniformType::conforms(rep.type, QStringLiteral("public.image"))
                || UniformType::conforms(rep.type, QStringLiteral("public.movie"));
            // Both flags change only after an item is finished, so one item can give several
            // forms. If the first item has plain text and HTML, both go in; a second text item
            // adds neither, but its picture still goes in when no earlier item had one.
            if (picture ? pictureTaken : (textItem && textTaken))
                continue;
            const QString mime = mimeFor(rep.type);
            // The first data for a MIME name stays; setData() would otherwise overwrite it when
            // two types map to the same name.
            if (mime.isEmpty() || data->hasFormat(mime))
                continue;
            data->setData(mime, rep.data);
        }
        textTaken = textTaken || textItem;
        pictureTaken = pictureTaken || std::any_of(item.begin(), item.end(), [](const Representation& rep) {
            return UniformType::conforms(rep.type, QStringLiteral("public.image"))
                || UniformType::conforms(rep.type, QStringLiteral("public.movie"));
        });
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!ids.isEmpty())
        data->setData(QString::fromLatin1(clipIdsMimeType), ids.join(u'\n').toUtf8());
    return data;
}

bool offersDroppedText(const std::optional<QString>& identifier, bool carriesRichText)
{
    if (!identifier || identifier->isEmpty())
        return false;
    // The identifier is lowered once, so entries in the lists below must be lower case to match.
    const QString id = identifier->toLower();
    // Rich-text editors that take the dropped document whole: the text would come twice.
    static const QStringList richEditors = { QStringLiteral("com.apple.notes"), QStringLiteral("com.apple.textedit"),
        QStringLiteral("libreoffice-writer"), QStringLiteral("abiword") };
    if (carriesRichText && richEditors.contains(id))
        return false;
    static const QStringList fileManagers = { QStringLiteral("com.apple.finder"), QStringLiteral("org.gnome.nautilus"),
        QStringLiteral("nautilus"), QStringLiteral("org.kde.dolphin"), QStringLiteral("dolphin"),
        QStringLiteral("thunar"), QStringLiteral("org.xfce.thunar"), QStringLiteral("nemo"), QStringLiteral("caja"),
        QStringLiteral("pcmanfm"), QStringLiteral("pcmanfm-qt") };
    if (fileManagers.contains(id))
        return false;
    if (id == QStringLiteral("app.velmo.velmo"))
        return false;
    return true;
}

bool isItemId(const QString& id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return uuid.match(id).hasMatch();
}

QStringList acceptedIds(const QByteArray& data, bool fromThisProcess, const std::function<bool(const QString&)>& exists)
{
    if (!fromThisProcess)
        return {};
    QStringList ids;
    for (const QString& line : QString::fromUtf8(data).split(u'\n', Qt::SkipEmptyParts)) {
        const QString id = line.trimmed();
        // Without an `exists` function every well-formed id passes. The form is 36 characters, 32
        // hex digits in either case and four hyphens, without braces.
        if (isItemId(id) && !ids.contains(id) && (!exists || exists(id)))
            ids.append(id);
    }
    return ids;
}

} // namespace velmo::DragContent
