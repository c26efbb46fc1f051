/*
 * Builds the toast notices of the shell, each from the facts its caller passes in, with no state
 * kept between calls. A builder fills in the texts, the symbol or mascot state and the seconds to
 * stay. It decodes nothing itself: where there is a picture, it stores a function that ends in
 * thumbnail() and is run later on a worker thread. That function owns its bytes or file URL, so it
 * does not depend on the caller's data still being there.
 */
#include "shell/ShellNotices.h"

#include "images/ImageDecoding.h"
#include "model/ClipKind.h"
#include "platform/PlatformTexts.h"
#include "platform/RegularFile.h"
#include "platform/UniformType.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace velmo::ShellNotices {

namespace {
    const QString kClipboardSymbol = QStringLiteral("doc.on.clipboard");
    // A notice of a sentence under its title, with its symbol, for `seconds`.
    Notice sentence(const QString& title, const QString& text, const QString& symbol, double seconds)
    {
        Notice notice;
        notice.content.title = title;
        notice.content.subtitle = text;
        notice.content.symbol = symbol;
        notice.seconds = seconds;
        return notice;
    }

    const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");
} // namespace

QStringList nonEmptyLines(const QString& text)
{
    // Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
    static const QRegularExpression breaks(
        QStringLiteral("[\\x{000A}\\x{000B}\\x{000C}\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    // Each break character splits by itself, so a carriage return and line feed pair leaves an
    // empty part between them; removing the empty parts hides that. "a\r\n\nb" splits into "a",
    // "", "", "b" and ends as "a", "b". A line of spaces is not empty and stays.
    QStringList lines = text.split(breaks);
    lines.removeAll(QString());
    return lines;
}

QString captureSubtitle(const ClipboardPayload& payload)
{
    switch (payload.kind()) {
    case ClipKind::video:
        return QStringLiteral("Video");
    case ClipKind::file: {
        // Two files or more are counted, a single one is named, and a payload without URLs still
        // gets a plain word.
        const QList<QUrl> files = payload.fileURLs();
        if (files.size() >= 2)
            return QStringLiteral("%1 files").arg(files.size());
        if (files.size() == 1)
            return files.first().fileName();
        return QStringLiteral("File");
    }
    case ClipKind::image:
        return QStringLiteral("Image");
    case ClipKind::text:
    case ClipKind::link:
        break;
    }
    // Text and links show their first non-empty line, so leading blank lines do not leave the
    // subtitle empty. It is empty when the payload has no text or nothing but line breaks.
    const QStringList lines = nonEmptyLines(payload.text().value_or(QString()));
    return lines.isEmpty() ? QString() : lines.first();
}

QImage thumbnail(const QByteArray& data)
{
    // Decoded straight at the small size: a large PNG a band of rows at a time, a JPEG by its reader's scaling.
    return ImageDecoding::decode(data, thumbnailSide, maxThumbnailPixels).value_or(QImage());
}

QImage fileThumbnail(const QUrl& file)
{
    if (!file.isLocalFile())
        return {};
    // The extension decides, before anything is read: "scan.old.png" is looked up as "png", and a
    // picture whose extension names no image type gets no thumbnail.
    const auto type = UniformType::fromFilenameExtension(QFileInfo(file.toLocalFile()).suffix());
    if (!type || !type->conformsTo(QStringLiteral("public.image")))
        return {};
    // The limit passed is 64 << 20 = 67,108,864 bytes. An unsuccessful read ends as a null image,
    // like a failed decode.
    const auto bytes = RegularFile::readAll(file.toLocalFile(), qint64(64) << 20);
    return bytes ? thumbnail(*bytes) : QImage();
}

Notice capture(const ClipboardPayload& payload, const QString& source)
{
    Notice notice;
    notice.content.title = source.isEmpty() ? QStringLiteral("Copied") : QStringLiteral("Copied from ") + source;
    notice.content.subtitle = captureSubtitle(payload);
    if (payload.kind() == ClipKind::image) {
        // The copy into copiedPicture must come before the move below, which takes the bytes out
        // of `data`. Both hold the same picture for two ways of drawing it, and QByteArray's
        // implicit sharing keeps this from doubling the memory.
        if (auto data = payload.imageData(); data && !data->isEmpty()) {
            notice.copiedPicture = *data;
            notice.picture = [data = std::move(*data)] { return thumbnail(data); };
        }
    }
    notice.content.symbol = kClipboardSymbol;
    notice.content.mascotState = MascotState::captured;
    notice.seconds = 1.9;
    return notice;
}

Notice skip(const QString& reason)
{
    return sentence(QStringLiteral("Kept private"), reason, QStringLiteral("lock.fill"), 1.9);
}

Notice notHandedOver()
{
    return sentence(
        QStringLiteral("Copy not saved"), QStringLiteral("The app did not hand it over in time."), kWarningSymbol, 4);
}

Notice settingsNotSaved(const QString& cause)
{
    return sentence(QStringLiteral("Settings not saved"), cause, kWarningSymbol, 6);
}

Notice copiesHeld(const QString& cause)
{
    return sentence(QStringLiteral("Copies are waiting to be saved"), cause, kWarningSymbol, 6);
}

Notice restoreFeedback(MascotState state)
{
    // Any state but pasting gets the "ready" wording, while the mascot shows the state exactly as
    // given.
    const bool pasting = state == MascotState::pasting;
    Notice notice;
    notice.content.title = pasting ? QStringLiteral("Paste requested") : QStringLiteral("Clipboard ready");
    notice.content.subtitle
        = pasting ? QStringLiteral("Clipboard restored") : QStringLiteral("Ready to paste into your app");
    notice.content.mascotState = state;
    notice.seconds = 1.2;
    return notice;
}

Notice droppedText(const QString& text)
{
    // Blank lines are not counted: "a\n\nb" gives 2 and the plural sentence.
    const qsizetype lines = nonEmptyLines(text).size();
    Notice notice;
    notice.content.title = PlatformTexts::droppedTextTitle();
    notice.content.subtitle = lines == 1
        ? QStringLiteral("The drop carried the files; the text is ready to paste")
        : QStringLiteral("The drop carried the files; %1 lines of text are ready to paste").arg(lines);
    notice.content.symbol = kClipboardSymbol;
    notice.seconds = 3.5;
    return notice;
}

std::optional<Notice> savedFiles(const QList<QUrl>& files)
{
    if (files.isEmpty())
        return std::nullopt;
    const QString first = files.first().toLocalFile();
    // The name of the first file's folder: "/data/Docs/a.pdf" gives "Docs". It stands for the
    // whole list, so the files are expected to share one folder.
    const QString folder = QFileInfo(QFileInfo(first).absolutePath()).fileName();
    Notice notice;
    if (files.size() == 1) {
        notice.content.title = QStringLiteral("Saved to ") + folder;
        notice.content.subtitle = QFileInfo(first).fileName();
    } else {
        // The count is put in first and the folder last, so a "%1" within the folder's name is not
        // taken for a placeholder.
        notice.content.title = QStringLiteral("Saved %1 files to %2").arg(files.size()).arg(folder);
        notice.content.subtitle = QStringLiteral("Nothing there was replaced");
    }
    // Only the URL is kept; the file is read when the picture is made, not while the notice is
    // built.
    notice.picture = [file = files.first()] { return fileThumbnail(file); };
    notice.content.symbol = QStringLiteral("square.and.arrow.down");
    notice.seconds = 2.5;
    return notice;
}

Notice reminder(const QString& body)
{
    Notice notice;
    notice.content.title = QStringLiteral("Reminder");
    notice.content.subtitle = body;
    notice.content.symbol = QStringLiteral("bell.fill");
    notice.seconds = 4.0;
    return notice;
}

Notice screenshot(const QUrl& file, bool toClipboard, const QByteArray& imageData)
{
    Notice notice;
    notice.content.title = toClipboard ? QStringLiteral("Screenshot copied") : QStringLiteral("Screenshot saved");
    notice.content.subtitle = file.fileName();
    // Without bytes the function stays empty, which tells the caller there is no picture to make.
    if (!imageData.isEmpty())
        notice.picture = [imageData] { return thumbnail(imageData); };
    notice.content.symbol = QStringLiteral("camera.viewfinder");
    notice.seconds = 1.9;
    return notice;
}

} // namespace velmo::ShellNotices
