/*
 * Turns stored payloads into what gets written out: one joined payload, a list of paste steps, or
 * the text that goes with a drag. For the joined payload, merge() hands a single one back, tries
 * richMerge() when something other than text is among several, and falls back on the original
 * items side by side; texts are joined, and richText() adds their formatted forms. Both rich
 * builders fill a list of runs for the RTF and a string for the HTML in the same loop, so the two
 * forms follow the same order. A picture enters richMerge()'s document only after measurePicture()
 * has accepted it.
 */
#include "capture/PasteboardMerge.h"

#include "capture/RichTextWriter.h"
#include "capture/RtfText.h"
#include "images/PictureEncoding.h"
#include "platform/PictureCheck.h"
#include "platform/UniformType.h"
#include "rules/CodeDetector.h"
#include "store/HistoryStore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace velmo::PasteboardMerge {

namespace {
    using TextRun = RichTextWriter::TextRun;
    using PictureRun = RichTextWriter::PictureRun;
    using Run = RichTextWriter::Run;

    bool has(const ClipboardPayload& payload, const QString& type) { return payload.first({ type }).has_value(); }

    bool isTextual(const ClipboardPayload& payload)
    {
        const ClipKind kind = payload.kind();
        return kind == ClipKind::text || kind == ClipKind::link;
    }

    bool isImagePayload(const ClipboardPayload& payload)
    {
        // The film test keeps a payload that holds both a film and picture data from being merged
        // as a still picture.
        return payload.imageData().has_value() && !payload.movie().has_value();
    }

    std::optional<QString> validUtf8(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        // Undecodable bytes count as no HTML at all, so richText() builds that item's block from
        // its text instead of writing replacement characters.
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }

    std::optional<QString> linkOf(const ClipboardPayload& payload, const QString& text)
    {
        if (payload.kind() != ClipKind::link)
            return std::nullopt;
        return RichTextWriter::linkAddress(text);
    }
} // namespace

std::optional<PictureInfo> measurePicture(const QByteArray& data)
{
    // This check comes first, so data it refuses never reaches the image reader.
    if (!PictureCheck::admits(data))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    // The width is widened to 64 bits before multiplying, so the pixel count cannot overflow an
    // int.
    if (!size.isValid() || size.isEmpty() || size.width() > HistoryStore::maxImageSide
        || size.height() > HistoryStore::maxImageSide
        || qint64(size.width()) * size.height() > HistoryStore::maxImagePixels)
        return std::nullopt;
    const QString format = QString::fromLatin1(reader.format());
    const auto type = UniformType::fromFilenameExtension(format, QStringLiteral("public.image"));
    return PictureInfo { size, type ? type->identifier() : QStringLiteral("public.png") };
}

QSize shownSize(QSize size)
{
    if (size.width() < 1 || size.width() <= maxPictureWidth)
        return size;
    // Height follows the width's scale and is rounded: 1280x721 gives scale 0.5 and 640x361. A
    // very flat picture keeps at least one row: 6400x3 would round to 0 and becomes 640x1.
    const double scale = double(maxPictureWidth) / size.width();
    return QSize(maxPictureWidth, std::max(1, int(size.height() * scale + 0.5)));
}

QString htmlBody(const QString& html) { return RichTextWriter::htmlBody(html); }

std::optional<ClipboardPayload::Item> richText(const QList<ClipboardPayload>& payloads)
{
    const bool anyRich = std::any_of(payloads.begin(), payloads.end(), [](const ClipboardPayload& p) {
        return has(p, TypeIds::rtf()) || has(p, TypeIds::html()) || has(p, TypeIds::flatRtfd());
    });
    if (!anyRich)
        return std::nullopt;
    // One item with HTML but neither RTF nor flat RTFD turns RTF off for the whole merge; an item
    // with no rich form does not. An RTF item and a plain text thus give both forms, while an RTF
    // item and an HTML-only item give HTML alone.
    const bool makeRtf = std::all_of(payloads.begin(), payloads.end(), [](const ClipboardPayload& p) {
        return !has(p, TypeIds::html()) || has(p, TypeIds::rtf()) || has(p, TypeIds::flatRtfd());
    });

    QList<Run> runs;
    QString html = RichTextWriter::metaCharset();
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const ClipboardPayload& payload = payloads.at(i);
        if (i > 0)
            runs.append(TextRun { QStringLiteral("\n"), false, {} });
        // Flat RTFD has no reader here: such an item goes on with its RTF or its text.
        std::optional<TextRun> run;
        bool fromPlain = false;
        // The run takes its text from the RTF when that can be read, otherwise from the payload's
        // own text. Only the second way sets a link address and fromPlain, which picks the HTML
        // form below.
        if (const auto rtf = payload.first({ TypeIds::rtf() }))
            if (const auto text = RtfText::plainText(*rtf))
                run = TextRun { *text, false, {} };
        if (!run) {
            const auto text = payload.text();
            if (!text)
                continue;
            run = TextRun { *text, false, linkOf(payload, *text).value_or(QString()) };
            fromPlain = true;
        }
        runs.append(*run);

        std::optional<QString> ownHtml;
        if (const auto bytes = payload.first({ TypeIds::html() }))
            ownHtml = validUtf8(*bytes);
        // The item's own HTML wins, cut down to its body so that documents do not nest. Plain text
        // is escaped; links and text taken from RTF go through the run's HTML export.
        if (ownHtml)
            html += QStringLiteral("<div>") + htmlBody(*ownHtml) + QStringLiteral("</div>");
        else if (fromPlain && payload.kind() != ClipKind::link)
            html += RichTextWriter::escapedBlock(run->text);
        else
            html += QStringLiteral("<div>") + htmlBody(RichTextWriter::htmlExport(*run)) + QStringLiteral("</div>");
    }

    ClipboardPayload::Item item;
    if (makeRtf)
        item.append({ TypeIds::rtf(), RichTextWriter::rtfDocument(runs) });
    item.append({ TypeIds::html(), html.toUtf8() });
    return item;
}

std::optional<ClipboardPayload> richMerge(const QList<ClipboardPayload>& payloads, bool html)
{
    if (payloads.isEmpty() || std::none_of(payloads.begin(), payloads.end(), isImagePayload))
        return std::nullopt;
    // A single item that is neither picture nor text ends the attempt, and merge() then passes the
    // items on side by side.
    if (std::any_of(payloads.begin(), payloads.end(),
            [](const ClipboardPayload& p) { return !isImagePayload(p) && !isTextual(p); }))
        return std::nullopt;

    qint64 pictureBytes = 0;
    // Counts raw bytes, while base64 writes four characters for every three bytes: pictures right
    // at the cap of 4,194,304 bytes take about 5.6 million characters of HTML. Over the cap the
    // whole HTML form is left out, and the RTF still carries the pictures.
    for (const ClipboardPayload& payload : payloads)
        if (isImagePayload(payload))
            pictureBytes += payload.imageData()->size();
    const bool inline_ = html && pictureBytes <= maxInlinePictureBytes;

    QList<Run> runs;
    QString htmlText = RichTextWriter::metaCharset();
    QStringList texts;
    std::optional<Representation> firstPicture;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        const ClipboardPayload& payload = payloads.at(i);
        if (i > 0)
            runs.append(TextRun { QStringLiteral("\n"), false, {} });
        if (isImagePayload(payload)) {
            const QByteArray data = *payload.imageData();
            // A refused picture does not end the merge: control falls through to the payload's
            // text, if it has one.
            if (const auto info = measurePicture(data)) {
                const auto type = UniformType::fromIdentifier(info->type);
                QString mime = type ? type->preferredMimeType() : QString();
                if (mime.isEmpty())
                    mime = QStringLiteral("image/png");
                // Holds the original bytes, not the PNG made for RTF, and also records that at
                // least one picture was accepted.
                if (!firstPicture)
                    firstPicture = Representation { info->type, data };
                // RTF embeds PNG and JPEG as they are; other formats are converted to PNG, decoded under
                // the pixel caps already checked.
                PictureRun picture { data, info->type == QLatin1String("public.jpeg"), info->size,
                    shownSize(info->size) };
                bool embeddable = info->type == QLatin1String("public.png") || picture.jpeg;
                if (!embeddable) {
                    QImage image = QImage::fromData(data);
                    if (!image.isNull()) {
                        picture.data = PictureEncoding::png(image);
                        embeddable = !picture.data.isEmpty();
                    }
                }
                // A picture that could not be converted is missing from the RTF only; the HTML
                // below uses the original data.
                if (embeddable)
                    runs.append(picture);
                if (inline_)
                    htmlText += QStringLiteral("<p><img src=\"data:") + mime + QStringLiteral(";base64,")
                        + QString::fromLatin1(data.toBase64()) + QStringLiteral("\" style=\"max-width:640px\"></p>");
                continue;
            }
        }
        const auto text = payload.text();
        if (!text)
            continue;
        const bool code = CodeDetector::isCode(*text, QString());
        runs.append(TextRun { *text, code, {} });
        const QString body = RichTextWriter::escaped(*text);
        // Code relies on <pre> to keep its line breaks, whereas other text needs each one turned
        // into <br>, or HTML would show it as a space.
        if (code)
            htmlText += QStringLiteral("<pre>") + body + QStringLiteral("</pre>");
        else
            htmlText += QStringLiteral("<p>") + QString(body).replace(u'\n', QStringLiteral("<br>"))
                + QStringLiteral("</p>");
        texts.append(*text);
    }
    if (!firstPicture) // every picture was refused: nothing of a picture merge is left to write
        return std::nullopt;

    ClipboardPayload::Item item;
    item.append({ TypeIds::rtf(), RichTextWriter::rtfDocument(runs) });
    if (inline_)
        item.append({ TypeIds::html(), htmlText.toUtf8() });
    // The picture itself is offered only when no text was collected, so a merge with text has just
    // the documents and the plain text.
    if (!texts.isEmpty())
        item.append({ TypeIds::plainText(), texts.join(u'\n').toUtf8() });
    else
        item.append(*firstPicture);
    return ClipboardPayload({ item });
}

std::optional<ClipboardPayload> merge(const QList<ClipboardPayload>& payloads, bool plain)
{
    if (payloads.isEmpty())
        return std::nullopt;
    // Returned before `plain` is looked at, so a lone payload keeps all its forms.
    if (payloads.size() == 1)
        return payloads.first();
    const bool mixed = !std::all_of(payloads.begin(), payloads.end(), isTextual);
    if (mixed && !plain) {
        if (auto rich = richMerge(payloads, true))
            return rich;
        QList<ClipboardPayload::Item> items;
        for (const ClipboardPayload& payload : payloads)
            items.append(payload.items());
        return ClipboardPayload(items);
    }
    QStringList texts;
    // A mixed selection gets here too when `plain` is set; items that yield no text are skipped
    // and leave no empty line.
    for (const ClipboardPayload& payload : payloads)
        if (const auto text = plain ? payload.plainText() : payload.text())
            texts.append(*text);
    const QString joined = texts.join(u'\n');
    if (joined.isEmpty())
        return std::nullopt;
    ClipboardPayload::Item item;
    if (!plain)
        if (const auto rich = richText(payloads))
            item = *rich;
    // Added after the rich forms, so the order is RTF, HTML, plain text. Without a rich form it
    // stands alone.
    item.append({ TypeIds::plainText(), joined.toUtf8() });
    return ClipboardPayload({ item });
}

ClipboardPayload withoutMissingFiles(const ClipboardPayload& payload)
{
    // A payload of files alone is returned as it is, even when its files are gone.
    if (!payload.imageData() && !payload.movie())
        return payload;
    QList<ClipboardPayload::Item> items;
    for (const ClipboardPayload::Item& item : payload.items()) {
        ClipboardPayload::Item kept;
        for (const Representation& rep : item) {
            if (rep.type == TypeIds::fileUrl()) {
                const QUrl url(QString::fromUtf8(rep.data), QUrl::StrictMode);
                // Only a valid local address whose file is absent is dropped; a remote or
                // unparsable one stays, as nothing here can tell whether it still leads anywhere.
                if (url.isValid() && url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
                    continue;
            }
            kept.append(rep);
        }
        // An item that held nothing but dead references disappears instead of staying as an empty
        // item.
        if (!kept.isEmpty())
            items.append(kept);
    }
    return ClipboardPayload(items);
}

bool isMedia(const ClipboardPayload& payload)
{
    return payload.movie() || payload.imageData() || payload.kind() == ClipKind::file;
}

ClipboardPayload singleText(const QString& text)
{
    return ClipboardPayload({ { Representation { TypeIds::plainText(), text.toUtf8() } } });
}

std::optional<QList<ClipboardPayload>> pasteSteps(const QList<ClipboardPayload>& payloads)
{
    if (std::none_of(payloads.begin(), payloads.end(), isMedia))
        return std::nullopt;
    QList<ClipboardPayload> steps;
    QStringList run;
    bool textMade = false;
    // Ends the current run of texts as one step. Each text step after the first starts with a line
    // break, to stand apart from text already pasted: "a", "b", a picture and "c" become "a\nb",
    // the picture and "\nc".
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        steps.append(singleText((textMade ? QStringLiteral("\n") : QString()) + run.join(u'\n')));
        run.clear();
        textMade = true;
    };
    for (const ClipboardPayload& payload : payloads) {
        if (!isMedia(payload)) {
            if (const auto text = payload.text()) {
                // An empty text adds no line and does not split the run around it.
                if (!text->isEmpty())
                    run.append(*text);
                continue;
            }
        }
        // Pending texts must go out before this payload, or the steps would leave the selection
        // order.
        flush();
        QList<ClipboardPayload::Item> fileItems;
        for (const ClipboardPayload::Item& item : payload.items())
            if (std::any_of(
                    item.begin(), item.end(), [](const Representation& r) { return r.type == TypeIds::fileUrl(); }))
                fileItems.append(item);
        // Splits a file payload only when every item has a file reference: three such items make
        // three steps. Otherwise the payload stays whole, so no item is lost.
        if (payload.kind() == ClipKind::file && fileItems.size() > 1 && fileItems.size() == payload.items().size()) {
            for (const ClipboardPayload::Item& item : fileItems)
                steps.append(ClipboardPayload({ item }));
        } else {
            steps.append(withoutMissingFiles(payload));
        }
    }
    flush();
    // Counted after splitting, so one payload of two files is enough for a sequence, while a lone
    // picture is not.
    if (steps.size() < 2)
        return std::nullopt;
    return steps;
}

std::optional<QString> dropText(const QList<ClipboardPayload>& payloads)
{
    if (std::none_of(payloads.begin(), payloads.end(), isMedia))
        return std::nullopt;
    QStringList texts;
    for (const ClipboardPayload& payload : payloads) {
        // Media payloads are passed over even when they carry text of their own.
        if (payload.movie() || payload.imageData() || payload.kind() == ClipKind::file)
            continue;
        if (const auto text = payload.text(); text && !text->isEmpty())
            texts.append(*text);
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(u'\n');
}

} // namespace velmo::PasteboardMerge
