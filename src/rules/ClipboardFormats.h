#pragma once

#include <QSet>
#include <QString>

namespace velmo {

// Which pasteboard types the program reads as content, and which unfamiliar types it keeps as
// application-specific extras. Stateless; safe on any thread.
namespace ClipboardFormats {
    const QSet<QString>& supportedTypes();
    bool supports(const QString& type);
    bool isImage(const QString& type);
    bool isMovie(const QString& type);
    bool isAppFormat(const QString& type);
} // namespace ClipboardFormats

} // namespace velmo
