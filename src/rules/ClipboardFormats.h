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
    // An office suite's own format as it names it on X11, a MIME name with parameters and spaces
    // ("application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\""): kept as an
    // extra, so that a range of cells pasted back into the spreadsheet arrives as cells, not as the suite's picture
    // of them. The suite's renderings of the selection as pictures are not (the kept picture stands for them).
    bool isOfficeFormat(const QString& type);
    bool isAppFormat(const QString& type);
} // namespace ClipboardFormats

} // namespace velmo
