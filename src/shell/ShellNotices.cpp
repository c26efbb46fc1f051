#include "shell/ShellNotices.h"

#include "model/ClipKind.h"
#include "platform/PictureCheck.h"
#include "platform/PlatformTexts.h"
#include "platform/RegularFile.h"
#include "platform/UniformType.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace velmo::ShellNotices {

namespace {
    const QString kClipboardSymbol = QStringLiteral("doc.on.clipboard");
} // namespace

QStringList nonEmptyLines(const QString& text)
{
    // Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
    static const QRegularExpression breaks(
        QStringLiteral("[\\x{000A}\\x{000B}\\x{000C}\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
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
    const QStringList lines = nonEmptyLines(payload.text().value_or(QString()));
    return lines.isEmpty() ? QString() : lines.first();
}

QImage thumbnail(const QByteArray& data)
{
    if (data.isEmpty() || !PictureCheck::admits(data))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0
        || qint64(size.width()) * qint64(size.height()) > maxThumbnailPixels)
        return {};
    // Decoded at the small size where the format allows it; never at full size for a large picture.
    reader.setScaledSize(
        size.scaled(QSize(thumbnailSide, thumbnailSide), Qt::KeepAspectRatio).boundedTo(size).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > thumbnailSide || image.height() > thumbnailSide)
        image = image.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage fileThumbnail(const QUrl& file)
{
    if (!file.isLocalFile())
        return {};
    const auto type = UniformType::fromFilenameExtension(QFileInfo(file.toLocalFile()).suffix());
    if (!type || !type->conformsTo(QStringLiteral("public.image")))
        return {};
    const auto bytes = RegularFile::readAll(file.toLocalFile(), qint64(64) << 20);
    return bytes ? thumbnail(*bytes) : QImage();
}

Notice capture(const ClipboardPayload& payload, const QString& source, const QImage& icon)
{
    Notice notice;
    notice.content.title = source.isEmpty() ? QStringLiteral("Copied") : QStringLiteral("Copied from ") + source;
    notice.content.subtitle = captureSubtitle(payload);
    notice.content.icon = icon;
    if (payload.kind() == ClipKind::image) {
        if (const auto data = payload.imageData())
            notice.content.thumbnail = thumbnail(*data);
    }
    notice.content.symbol = kClipboardSymbol;
    notice.content.mascotState = MascotState::captured;
    notice.seconds = 1.9;
    return notice;
}

Notice skip(const QString& reason)
{
    Notice notice;
    notice.content.title = QStringLiteral("Kept private");
    notice.content.subtitle = reason;
    notice.content.symbol = QStringLiteral("lock.fill");
    notice.seconds = 1.9;
    return notice;
}

Notice copiesHeld(const QString& cause)
{
    Notice notice;
    notice.content.title = QStringLiteral("Copies are waiting to be saved");
    notice.content.subtitle = cause;
    notice.content.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.seconds = 6;
    return notice;
}

Notice restoreFeedback(MascotState state)
{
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

std::optional<Notice> savedFiles(const QList<QUrl>& files, const QImage& picture)
{
    if (files.isEmpty())
        return std::nullopt;
    const QString first = files.first().toLocalFile();
    const QString folder = QFileInfo(QFileInfo(first).absolutePath()).fileName();
    Notice notice;
    if (files.size() == 1) {
        notice.content.title = QStringLiteral("Saved to ") + folder;
        notice.content.subtitle = QFileInfo(first).fileName();
    } else {
        notice.content.title = QStringLiteral("Saved %1 files to %2").arg(files.size()).arg(folder);
        notice.content.subtitle = QStringLiteral("Nothing there was replaced");
    }
    notice.content.thumbnail = picture;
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

Notice screenshot(const QUrl& file, bool toClipboard, const QImage& picture)
{
    Notice notice;
    notice.content.title = toClipboard ? QStringLiteral("Screenshot copied") : QStringLiteral("Screenshot saved");
    notice.content.subtitle = file.fileName();
    notice.content.thumbnail = picture;
    notice.content.symbol = QStringLiteral("camera.viewfinder");
    notice.seconds = 1.9;
    return notice;
}

} // namespace velmo::ShellNotices
