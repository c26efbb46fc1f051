#include "capture/PasteboardSnapshot.h"

#include "capture/HtmlText.h"
#include "capture/RtfText.h"
#include "model/CapturePolicy.h"
#include "model/TextScan.h"
#include "platform/Pasteboard.h"
#include "platform/RegularFile.h"
#include "platform/UniformType.h"
#include "rules/ClipboardFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace velmo::PasteboardSnapshot {

namespace {

    Q_LOGGING_CATEGORY(lcSnapshot, "app.velmo.capture.snapshot")

    using Result = tl::expected<std::optional<ClipboardPayload>, ClipboardReadError>;

    bool overBudget(qint64 budget) { return budget > CapturePolicy::maxPayloadBytes; }

    const Representation* firstOfType(const ClipboardPayload::Item& item, const QString& type)
    {
        for (const Representation& rep : item)
            if (rep.type == type)
                return &rep;
        return nullptr;
    }

    bool isBlankText(const QString& text);

    // The text a reader sees in an HTML fragment (the same text rich-text editors would paste as plain text);
    // none for a fragment with nothing but pictures or space, such as the markup beside a copied image.
    std::optional<QString> snapshotHtmlText(const QByteArray& html)
    {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
        const QString markup = decoder.isValid() ? decoder.decode(html) : QString::fromUtf8(html);
        QString text = HtmlText::plainText(markup);
        if (isBlankText(text))
            return std::nullopt;
        return text;
    }

    // The derived plain text of an item that offers only UTF-16, rich text or HTML.
    std::optional<QString> derivedText(const ClipboardPayload::Item& reps)
    {
        for (const Representation& rep : reps) {
            if (!rep.type.contains(QLatin1String("utf16")))
                continue;
            if (auto text = utf16Text(rep))
                return text;
            break;
        }
        if (const Representation* rtf = firstOfType(reps, TypeIds::rtf()))
            return RtfText::plainText(rtf->data);
        if (const Representation* html = firstOfType(reps, TypeIds::html());
            html && !firstOfType(reps, TypeIds::url()) && !firstOfType(reps, TypeIds::fileUrl()))
            return snapshotHtmlText(html->data);
        return std::nullopt;
    }

    bool isBlankText(const QString& text)
    {
        for (QChar c : text)
            if (!c.isSpace() && c != QChar(QChar::ObjectReplacementCharacter))
                return false;
        return true;
    }

    // Whether a representation may stay beside a private file picture.
    bool standsBesidePicture(const Representation& rep)
    {
        if (rep.type == TypeIds::fileUrl())
            return false;
        if (!rep.type.contains(QLatin1String("plain-text")))
            return true;
        const auto text = rep.type.contains(QLatin1String("utf16")) ? utf16Text(rep) : TextScan::decodeUtf8(rep.data);
        return !text || !isBlankText(*text);
    }

    // Opens the file only when it is a regular file, without blocking: a FIFO or device named like a
    // picture never stalls the reader. A file the program itself holds open is readable by its status alone.
    bool canOpenForReading(const QString& path)
    {
        if (const auto status = RegularFile::status(path, RegularFile::Links::follow); status && status->held)
            return true;
        return RegularFile::open(path, RegularFile::Links::follow) != nullptr;
    }

    // Still raster encodings one picture is offered in (a toolkit converts the picture it holds into each
    // format it can write), in the order they are preferred; any other type is no such encoding (-1).
    // PNG keeps every pixel in the least space. TIFF and BMP keep them too, at more bytes (BMP never
    // compresses). JPEG, WebP, HEIF and AVIF are usually lossy re-encodings of the held picture, so they come
    // after the lossless ones, and take the place of a lossless one that would not fit the budget. Icons hold
    // small sizes only, so they come last. GIF (animation), SVG (vectors), Photoshop and raw pictures hold
    // more than a still raster and stay as they are.
    int pictureRank(const QString& type)
    {
        static const QStringList order { TypeIds::png(), TypeIds::tiff(), QStringLiteral("com.microsoft.bmp"),
            QStringLiteral("org.webmproject.webp"), QStringLiteral("public.jpeg"), QStringLiteral("public.heic"),
            QStringLiteral("public.heif"), QStringLiteral("public.avif"), QStringLiteral("com.truevision.tga-image"),
            QStringLiteral("com.microsoft.ico") };
        return int(order.indexOf(type));
    }

    bool isLosslessRaster(const QString& type)
    {
        return type == TypeIds::png() || type == TypeIds::tiff() || type == QLatin1String("com.microsoft.bmp")
            || type == QLatin1String("com.truevision.tga-image");
    }

    // Encodings that keep a picture at full size in far fewer bytes than its pixels, at some loss.
    bool isLossyRaster(const QString& type)
    {
        return type == QLatin1String("org.webmproject.webp") || type == QLatin1String("public.jpeg")
            || type == QLatin1String("public.heic") || type == QLatin1String("public.heif")
            || type == QLatin1String("public.avif");
    }

    // The one encoding of the item's picture that is kept: the first in order of preference that has data and
    // fits the budget. Encodings over the budget are not fetched and, while another fits, never fail the copy;
    // none when no encoding has data. Too large when every encoding with data exceeds the budget.
    tl::expected<std::optional<Representation>, ClipboardReadError> onePicture(
        PasteboardContents& board, int item, const QStringList& candidates, qint64 budget)
    {
        QStringList encodings;
        for (const QString& type : candidates)
            if (pictureRank(type) >= 0)
                encodings.append(type);
        std::stable_sort(encodings.begin(), encodings.end(),
            [](const QString& a, const QString& b) { return pictureRank(a) < pictureRank(b); });
        bool anyTooLarge = false;
        for (qsizetype next = 0; next < encodings.size(); ++next) {
            const QString& type = encodings[next];
            const auto got = board.dataWithin(item, type, CapturePolicy::maxPayloadBytes - budget);
            if (board.failed())
                return std::nullopt;
            anyTooLarge = anyTooLarge || got.tooLarge;
            if (got.bytes && !got.bytes->isEmpty())
                return Representation { type, *got.bytes };
            if (got.tooLarge && isLosslessRaster(type)) {
                // The other lossless encodings of a picture whose lossless form is over the budget are as large
                // or larger (toolkits write TIFF and BMP uncompressed), and an owner encodes each one anew before
                // it can tell its size: the lossy ones, which fit, are asked first. The lossless ones stay behind
                // them, for an owner that offers no lossy encoding that fits.
                std::stable_partition(encodings.begin() + next + 1, encodings.end(), isLossyRaster);
            }
        }
        if (anyTooLarge)
            return tl::unexpected(ClipboardReadError::tooLarge());
        return std::nullopt;
    }

} // namespace

std::optional<QString> utf16Text(const Representation& representation)
{
    QByteArray data = representation.data;
    bool bigEndian = false;
    if (data.startsWith("\xFF\xFE")) {
        data.remove(0, 2);
    } else if (data.startsWith("\xFE\xFF")) {
        data.remove(0, 2);
        bigEndian = true;
    } else if (representation.type.contains(QLatin1String("external"))) {
        bigEndian = true; // the generic UTF-16 reading assumes big-endian when there is no mark
    }
    if (data.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(
        bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt; // an unpaired surrogate is not valid UTF-16
    }
    return text;
}

std::optional<Representation> privateFilePicture(
    const ClipboardPayload::Item& representations, PasteboardContents& board, int item)
{
    if (representations.isEmpty())
        return std::nullopt;
    for (const Representation& rep : representations)
        if (ClipboardFormats::isImage(rep.type))
            return std::nullopt;
    const Representation* fileUrl = firstOfType(representations, TypeIds::fileUrl());
    if (!fileUrl)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(fileUrl->data), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const auto type = UniformType::fromFilenameExtension(QFileInfo(path).suffix());
    if (!type || !type->conformsTo(QStringLiteral("public.image")))
        return std::nullopt;
    if (canOpenForReading(path))
        return std::nullopt;
    QByteArray rtfd;
    if (const Representation* rep = firstOfType(representations, TypeIds::flatRtfd()); rep && !rep->data.isEmpty())
        rtfd = rep->data;
    else if (auto data = board.data(item, TypeIds::flatRtfd()); data && !data->isEmpty())
        rtfd = *data;
    if (rtfd.isEmpty())
        return std::nullopt;
    // No desktop on this platform writes flattened rich text with attachments, and its serialized form has
    // no reader here: an offered one is left alone.
    qCDebug(lcSnapshot) << "flattened rich text with attachments is not unpacked";
    return std::nullopt;
}

Result take(PasteboardContents& board, const QString& sourceID, const QSet<QString>& excluded)
{
    const auto items = board.items();
    if (!items && !board.failed() && !board.lost().isEmpty())
        return tl::unexpected(ClipboardReadError::notHandedOver());
    if (!items || items->isEmpty())
        return std::nullopt;
    QSet<QString> allTypes;
    for (const QStringList& types : *items)
        for (const QString& type : types)
            allTypes.insert(type);
    if (!CapturePolicy::permits(allTypes, sourceID, excluded))
        return std::nullopt;
    if (items->size() > maxItems)
        return tl::unexpected(ClipboardReadError::tooManyItems(items->size()));

    qint64 budget = 0;
    QList<ClipboardPayload::Item> result;
    result.reserve(items->size());
    for (int i = 0; i < int(items->size()); ++i) {
        const QStringList& types = (*items)[i];
        const bool hasFileUrl = types.contains(TypeIds::fileUrl());
        // A toolkit that writes its picture in every format it knows offers an icon file beside it too (Qt's
        // ICNS): beside a file or a picture that icon is nothing of its own, and is neither kept nor offered back.
        const bool hasPicture
            = std::any_of(types.begin(), types.end(), [](const QString& type) { return pictureRank(type) >= 0; });
        QStringList candidates;
        for (const QString& type : types)
            if (ClipboardFormats::supports(type) && !((hasFileUrl || hasPicture) && type == TypeIds::icns())
                && !candidates.contains(type))
                candidates.append(type);
        std::stable_sort(candidates.begin(), candidates.end(), [](const QString& a, const QString& b) {
            if ((a == TypeIds::png()) != (b == TypeIds::png()))
                return a == TypeIds::png();
            return a < b;
        });

        ClipboardPayload::Item reps;
        bool pictureDone = false;
        for (const QString& type : candidates) {
            if (pictureRank(type) >= 0) {
                // One picture offered in several encodings is read once, in the encoding that keeps it best.
                if (pictureDone)
                    continue;
                pictureDone = true;
                auto picture = onePicture(board, i, candidates, budget);
                if (!picture)
                    return tl::unexpected(picture.error());
                if (*picture) {
                    budget += (*picture)->data.size();
                    reps.append(std::move(**picture));
                }
                continue;
            }
            const auto got = board.dataWithin(i, type, CapturePolicy::maxPayloadBytes - budget);
            if (got.tooLarge)
                return tl::unexpected(ClipboardReadError::tooLarge());
            if (!got.bytes || got.bytes->isEmpty())
                continue;
            budget += got.bytes->size();
            reps.append({ type, *got.bytes });
        }
        // The picture stands where its own type sorts among the others.
        std::stable_sort(reps.begin(), reps.end(), [&](const Representation& a, const Representation& b) {
            return candidates.indexOf(a.type) < candidates.indexOf(b.type);
        });
        if (board.failed())
            return std::nullopt; // the program is quitting: this copy ends here, silently
        if (reps.isEmpty() && board.expired())
            break; // out of time: the copy is the items read so far
        if (reps.isEmpty() && !board.lost().isEmpty())
            return tl::unexpected(ClipboardReadError::notHandedOver());
        if (reps.isEmpty())
            return tl::unexpected(ClipboardReadError::unsupported());

        if (!firstOfType(reps, TypeIds::plainText())) {
            if (const auto text = derivedText(reps); text && !text->isEmpty()) {
                const QByteArray utf8 = text->toUtf8();
                budget += utf8.size();
                if (overBudget(budget))
                    return tl::unexpected(ClipboardReadError::tooLarge());
                reps.append({ TypeIds::plainText(), utf8 });
            }
        }

        if (auto picture = privateFilePicture(reps, board, i)) {
            budget += picture->data.size();
            if (overBudget(budget))
                return tl::unexpected(ClipboardReadError::tooLarge());
            ClipboardPayload::Item kept;
            for (const Representation& rep : reps)
                if (standsBesidePicture(rep))
                    kept.append(rep);
            kept.append(*picture);
            reps = std::move(kept);
        }
        result.append(std::move(reps));
    }

    // Out of time, or with every answer lost, before anything came: the user is told the copy was not kept.
    if (result.isEmpty() && (board.expired() || !board.lost().isEmpty()))
        return tl::unexpected(ClipboardReadError::notHandedOver());
    if (result.isEmpty())
        return std::nullopt;
    for (int i = 0; i < int(result.size()) && !board.expired(); ++i) {
        QSet<QString> seen;
        for (const QString& type : (*items)[i]) {
            if (!ClipboardFormats::isAppFormat(type) || seen.contains(type))
                continue;
            seen.insert(type);
            const qint64 left = CapturePolicy::maxPayloadBytes - budget;
            if (left <= 0)
                return ClipboardPayload(std::move(result)); // nothing more can fit
            const auto got = board.dataWithin(i, type, left);
            if (board.failed())
                return std::nullopt;
            if (got.tooLarge || !got.bytes || got.bytes->isEmpty())
                continue;
            budget += got.bytes->size();
            result[i].append({ type, *got.bytes });
        }
    }
    return ClipboardPayload(std::move(result));
}

} // namespace velmo::PasteboardSnapshot
