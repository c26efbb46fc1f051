#pragma once

#include "app/MascotState.h"
#include "model/ClipboardPayload.h"
#include "theme/ToastController.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmo {

// The notices the shell shows through its toast: their texts, pictures and how long each stays. Pure
// functions of what happened; the caller decides whether a notice is shown at all. GUI thread (images).
namespace ShellNotices {
    struct Notice {
        ToastController::Content content;
        double seconds = 0;
    };

    // The largest picture a notice thumbnail is made from, in pixels.
    inline constexpr qint64 maxThumbnailPixels = 250'000'000;
    inline constexpr int thumbnailSide = 120;

    // `icon`: the source application's icon (may be null).
    Notice capture(const ClipboardPayload& payload, const QString& source, const QImage& icon);
    Notice skip(const QString& reason);
    // Copies wait in memory because the history cannot be written; `cause` is the whole reason.
    Notice copiesHeld(const QString& cause);
    Notice restoreFeedback(MascotState state);
    Notice droppedText(const QString& text);
    // None for an empty list. `thumbnail` is the first file's picture when it is an image.
    std::optional<Notice> savedFiles(const QList<QUrl>& files, const QImage& thumbnail);
    Notice reminder(const QString& body);
    Notice screenshot(const QUrl& file, bool toClipboard, const QImage& thumbnail);

    // The subtitle of the capture notice for the payload's kind.
    QString captureSubtitle(const ClipboardPayload& payload);
    // The non-empty lines of a text, split at every kind of line break.
    QStringList nonEmptyLines(const QString& text);
    // A small picture (at most 120 pixels on its longer side) of image bytes; null when the bytes do not
    // decode, carry no size or are larger than maxThumbnailPixels.
    QImage thumbnail(const QByteArray& data);
    // The picture of a saved file when its extension names an image type; null otherwise.
    QImage fileThumbnail(const QUrl& file);
} // namespace ShellNotices

} // namespace velmo
