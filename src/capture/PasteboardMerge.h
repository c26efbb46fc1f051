#pragma once

#include "model/ClipboardPayload.h"

#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace velmo {

// Builds the one clipboard write of several history items and splits a selection into paste steps. Several
// texts become one text with rich-text and HTML forms; texts and pictures become one document with the
// pictures inline (HTML with data URLs, RTF with embedded pictures); anything else travels as the captured
// items side by side. Pure functions of their input (files are only tested for existence); any thread.
namespace PasteboardMerge {
    // Pictures are shown at most this wide (points, one point per pixel) in rich text and HTML.
    constexpr int maxPictureWidth = 640;
    // Pictures go inline into HTML only while all pictures of a merge hold at most this many bytes.
    constexpr qint64 maxInlinePictureBytes = 4'194'304;

    // One write for the payloads in selection order, or none when there is nothing to write.
    std::optional<ClipboardPayload> merge(const QList<ClipboardPayload>& payloads, bool plain);
    // "public.rtf" (when every item with HTML also has RTF) and "public.html" for several texts and links;
    // none when no item has a rich form.
    std::optional<ClipboardPayload::Item> richText(const QList<ClipboardPayload>& payloads);
    // Pictures and texts as one item: RTF with the pictures embedded, HTML with them inline (with `html`,
    // within the byte cap), the texts as plain text, and the first picture itself when no text came along.
    // None unless at least one picture is present and every item is a picture, a text or a link.
    std::optional<ClipboardPayload> richMerge(const QList<ClipboardPayload>& payloads, bool html);
    // The part of an HTML document that goes inside another document.
    QString htmlBody(const QString& html);
    // A picture or film payload without the file references whose files no longer exist.
    ClipboardPayload withoutMissingFiles(const ClipboardPayload& payload);

    // A film, picture or file payload.
    bool isMedia(const ClipboardPayload& payload);
    // The steps of a paste in sequence for the payloads; none when fewer than two steps come out or no
    // payload is a film, picture or file.
    std::optional<QList<ClipboardPayload>> pasteSteps(const QList<ClipboardPayload>& payloads);
    // The text that goes with a drag of pictures or files; none for a drag without them.
    std::optional<QString> dropText(const QList<ClipboardPayload>& payloads);
    // A payload of one item holding the text as "public.utf8-plain-text".
    ClipboardPayload singleText(const QString& text);

    // The picture's size and format read from its header alone; none when the header is unreadable or the
    // picture is larger than the program's pixel caps, so nothing is ever decoded for it.
    struct PictureInfo {
        QSize size;
        QString type; // the type identifier of the format ("public.png")
    };
    std::optional<PictureInfo> measurePicture(const QByteArray& data);
    // The width rule: the size a picture of `size` is shown at in rich text.
    QSize shownSize(QSize size);
} // namespace PasteboardMerge

} // namespace velmo
