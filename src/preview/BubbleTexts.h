#pragma once

#include "model/Clip.h"
#include "model/ClipPresentation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmo {

// The texts of the bubble's header and bodies worked out from an item: title, subtitle, the link's address
// and host, the colour notations. Pure; any thread.
namespace BubbleTexts {

    // The item's text as a URL (white space and line breaks trimmed); none when it is no absolute URL.
    std::optional<QUrl> itemUrl(const QString& preview);
    // The preview, unchanged, as a file URL; none otherwise.
    std::optional<QUrl> fileUrl(const QString& preview);
    // The header title: a link's host, "<n> files" for a group of files, else the item's title.
    QString title(const Clip& clip, ClipPresentation kind);
    // The kind's name ("Text", "Image", ...) or a file group's summary, the source, the age and the detail,
    // joined by " · "; empty parts are left out.
    QString subtitle(const Clip& clip, ClipPresentation kind, const QDateTime& now);
    // The host of a link body with every "www." removed, or the item's title without an address.
    QString linkHost(const Clip& clip);

    struct ColorRow {
        QString label;
        QString value;
    };
    // The four notations of a colour item: HEX, RGB, HSL and the toolkit's declarative form; black when the
    // text names no colour.
    QList<ColorRow> colorRows(const QString& preview);

} // namespace BubbleTexts

} // namespace velmo
