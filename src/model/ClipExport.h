#pragma once

#include "model/ClipboardPayload.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

namespace velmo {

// Decides what one history item exports as when saved to disk, under which name, and at which free
// file name in the chosen folder. Pure functions.
namespace ClipExport {
    struct DataSource {
        QByteArray data;
        QString type;
        bool operator==(const DataSource&) const = default;
    };
    struct FileSource {
        QUrl url;
        bool operator==(const FileSource&) const = default;
    };
    using Source = std::variant<DataSource, FileSource>;

    // Pictures, films and single picture or film files; nothing for other payloads.
    std::optional<Source> source(const ClipboardPayload& payload);
    // The name a saved file gets before its extension: the copied file's own name, else the kind and the time.
    QString baseName(const ClipboardPayload& payload, const QDateTime& created);
    // A part of a file name from outside without control and format characters (bidi overrides, zero-width
    // marks), which make a name show other than it is, and without leading "-", read as an option.
    QString cleanNamePart(const QString& part);
    QString fileExtension(const Source& source);
    // TIFF bytes are re-encoded as PNG before they are written.
    bool needsPNG(const QString& type);
    // The first free name of the series "Name.ext", "Name 2.ext", ...; `taken` holds lowercased names
    // already given out in the same save. Never returns a path that `exists` reports as present.
    QString uniquePath(const QString& folder, const QString& base, const QString& ext, const QSet<QString>& taken,
        const std::function<bool(const QString&)>& exists);
} // namespace ClipExport

} // namespace velmo
