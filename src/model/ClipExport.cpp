/*
 * Picks what a payload is exported as and builds the file name for it. The source is either bytes
 * with their type or the URL of one copied file, and fileExtension reads that choice to find the
 * extension. Base name and extension then meet in uniquePath, which numbers the name until it is
 * free. Text taken from file names passes through cleanNamePart on the way.
 */
#include "model/ClipExport.h"

#include "platform/UniformType.h"

#include <QFileInfo>
#include <QLocale>

namespace velmo::ClipExport {

namespace {
    bool conformsTo(const QString& type, const char* parent)
    {
        return UniformType::conforms(type, QString::fromLatin1(parent));
    }
} // namespace

std::optional<Source> source(const ClipboardPayload& payload)
{
    // A film comes before pictures, so a still picture copied beside it is not what gets exported.
    if (const auto movie = payload.movie())
        return DataSource { movie->data, movie->type };
    for (const char* wanted :
        { "public.png", "public.jpeg", "public.heic", "com.compuserve.gif", "org.webmproject.webp" }) {
        const QString type = QString::fromLatin1(wanted);
        if (const auto data = payload.first({ type }))
            return DataSource { *data, type };
    }
    // Any other picture type is taken in the payload's own order; this is where TIFF bytes are
    // picked up.
    for (const auto& item : payload.items())
        for (const auto& rep : item)
            if (conformsTo(rep.type, "public.image"))
                return DataSource { rep.data, rep.type };
    const auto urls = payload.fileURLs();
    // Two or more copied files give no source, even when all are pictures.
    if (urls.size() == 1) {
        const auto type = UniformType::fromFilenameExtension(QFileInfo(urls.first().path()).suffix());
        if (type
            && (type->conformsTo(QStringLiteral("public.image")) || type->conformsTo(QStringLiteral("public.movie"))))
            return FileSource { urls.first() };
    }
    return std::nullopt;
}

QString baseName(const ClipboardPayload& payload, const QDateTime& created)
{
    const auto urls = payload.fileURLs();
    if (!urls.isEmpty()) {
        const QString name = cleanNamePart(QFileInfo(urls.first().path(QUrl::FullyDecoded)).completeBaseName());
        // completeBaseName drops only the last extension, like removing a path extension.
        if (!name.isEmpty())
            return name;
    }
    const QString noun = payload.movie() ? QStringLiteral("Video") : QStringLiteral("Image");
    const QLocale posix(QLocale::C);
    return noun + QLatin1Char(' ') + posix.toString(created.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString cleanNamePart(const QString& part)
{
    QString clean;
    // Read as whole code points, so that a character stored as a surrogate pair is judged once, by
    // its own category.
    for (const uint c : part.toUcs4()) {
        const QChar::Category category = QChar::category(char32_t(c));
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        // Tested against the result so far: "--a-b" becomes "a-b", and a dash behind a dropped
        // control character goes too.
        if (clean.isEmpty() && c == u'-')
            continue;
        clean.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
    }
    return clean;
}

QString fileExtension(const Source& source)
{
    if (const auto* file = std::get_if<FileSource>(&source))
        return cleanNamePart(QFileInfo(file->url.path()).suffix().toLower());
    const auto& data = std::get<DataSource>(source);
    // Must precede the lookup by type, which would name the TIFF format for bytes that are written
    // as PNG.
    if (needsPNG(data.type))
        return QStringLiteral("png");
    const auto type = UniformType::fromIdentifier(data.type);
    if (type && !type->preferredFilenameExtension().isEmpty())
        return type->preferredFilenameExtension();
    return QStringLiteral("png");
}

bool needsPNG(const QString& type) { return conformsTo(type, "public.tiff"); }

QString uniquePath(const QString& folder, const QString& base, const QString& ext, const QSet<QString>& taken,
    const std::function<bool(const QString&)>& exists)
{
    QString cleaned = base;
    // Separators are replaced before cleaning, since a leading "/" turns into "-", which
    // cleanNamePart then drops: "/a:b" ends as "a.b".
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    cleaned.replace(QLatin1Char(':'), QLatin1Char('.'));
    cleaned = cleanNamePart(cleaned);
    const QString cleanExt = cleanNamePart(ext);
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        QString name = n == 1 ? cleaned : cleaned + QLatin1Char(' ') + QString::number(n);
        if (!cleanExt.isEmpty())
            name += QLatin1Char('.') + cleanExt;
        // Compared in lower case, so "Photo.png" and "photo.png" from one save never share a name,
        // even where the disk would keep them apart.
        if (taken.contains(name.toLower()))
            continue;
        const QString path = dir.filePath(name);
        if (!exists(path))
            return path;
    }
}

} // namespace velmo::ClipExport
