#pragma once

#include "model/ClipboardPayload.h"
#include "model/MascotState.h"
#include "theme/ToastController.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace velmo {

// The notices the shell shows through its toast: their texts, pictures and how long each stays. Pure
// functions of what happened; the caller decides whether a notice is shown at all. GUI thread; a notice's
// picture is made on a worker thread.
namespace ShellNotices {
    struct Notice {
        ToastController::Content content;
        double seconds = 0;
        // Makes the notice's thumbnail from its image data or file; run on a worker thread, never on the GUI
        // thread. Empty when the notice has no picture.
        std::function<QImage()> picture;
        // A copied picture, whose thumbnail the program draws away from itself when it can (instead of `picture`):
        // a copy's picture may take long to decode, and nothing of the program waits on it then.
        std::optional<QByteArray> copiedPicture;
    };

    // The largest picture a notice thumbnail is made from, in pixels.
    inline constexpr qint64 maxThumbnailPixels = 250'000'000;
    inline constexpr int thumbnailSide = 120;

    // The mascot takes the leading place of the capture notice, so the source's icon is not part of it.
    Notice capture(const ClipboardPayload& payload, const QString& source);
    Notice skip(const QString& reason);
    // Nothing of a copy came in time from the application that copied (the message line has the whole sentence).
    Notice notHandedOver();
    // Copies wait in memory because the history cannot be written; `cause` is the whole reason.
    Notice copiesHeld(const QString& cause);
    // A change of a setting could not be stored and was taken back; `cause` says why in a few words.
    Notice settingsNotSaved(const QString& cause);
    Notice restoreFeedback(MascotState state);
    Notice droppedText(const QString& text);
    // None for an empty list. Its picture is the first file's when that is an image.
    std::optional<Notice> savedFiles(const QList<QUrl>& files);
    Notice reminder(const QString& body);
    // `imageData`: the screenshot's bytes, whose thumbnail the notice carries.
    Notice screenshot(const QUrl& file, bool toClipboard, const QByteArray& imageData);

    // The subtitle of the capture notice for the payload's kind.
    QString captureSubtitle(const ClipboardPayload& payload);
    // The non-empty lines of a text, split at every kind of line break.
    QStringList nonEmptyLines(const QString& text);
    // A small picture (at most 120 pixels on its longer side) of image bytes, decoded at that size; null when
    // the bytes do not decode, carry no size or are larger than maxThumbnailPixels. Any thread.
    QImage thumbnail(const QByteArray& data);
    // The picture of a saved file when its extension names an image type; null otherwise. Any thread.
    QImage fileThumbnail(const QUrl& file);
} // namespace ShellNotices

} // namespace velmo
