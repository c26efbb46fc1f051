/*
 * Turns preview text with one file URL per line into a URL list, a file count and a one-line
 * summary. urls() does the parsing, count() falls back on it when the title gives no number, and
 * summary() takes a list that is already parsed. Nothing but the constant pattern and noun table
 * outlives a call.
 */
#include "model/FileGroup.h"

#include "model/TextScan.h"
#include "platform/UniformType.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace velmo::FileGroup {

QList<QUrl> urls(const QString& preview)
{
    QList<QUrl> result;
    for (const QString& line : TextScan::splitLines(preview)) {
        const auto url = TextScan::parseUrl(line);
        if (url && url->isLocalFile())
            result.append(*url);
    }
    return result;
}

int count(const QString& title, const QString& preview)
{
    // Only the store's own title for a group ("3 files") carries a count; a file named "2024 report.pdf"
    // is one file, not 2024.
    static const QRegularExpression groupTitle(QStringLiteral("^([0-9]+) files$"));
    const auto match = groupTitle.match(title);
    if (match.hasMatch()) {
        bool ok = false;
        // Digits too large for an int leave `ok` false, so "99999999999 files" is counted from the
        // preview lines instead.
        const int n = match.captured(1).toInt(&ok);
        if (ok)
            return n;
    }
    return int(urls(preview).size());
}

QString summary(const QList<QUrl>& urls)
{
    // The enumerators index both `nouns` and `counts`, and their order is the order of the parts
    // in the result. A new category needs its noun pair at the same position.
    enum Category { image, video, pdf, folder, file, categoryCount };
    static const std::array<std::pair<const char*, const char*>, categoryCount> nouns { {
        { "image", "images" },
        { "video", "videos" },
        { "PDF", "PDFs" },
        { "folder", "folders" },
        { "file", "files" },
    } };
    std::array<int, categoryCount> counts {};
    for (const QUrl& url : urls) {
        const QString path = url.path();
        const QString extension = QFileInfo(path).suffix();
        const auto type = UniformType::fromFilenameExtension(extension);
        Category category = file;
        // The spelling of the path decides, not the disk: "/a/b.png/" is a folder because of its
        // final slash.
        if (path.endsWith(QLatin1Char('/')) || (extension.isEmpty() && !type))
            category = folder;
        else if (type && type->conformsTo(QStringLiteral("public.image")))
            category = image;
        else if (type && type->conformsTo(QStringLiteral("public.movie")))
            category = video;
        else if (type && type->conformsTo(QStringLiteral("com.adobe.pdf")))
            category = pdf;
        ++counts[category];
    }
    QStringList parts;
    for (int c = 0; c < categoryCount; ++c) {
        if (counts[c] > 0)
            parts.append(QString::number(counts[c]) + QLatin1Char(' ')
                + QString::fromLatin1(counts[c] == 1 ? nouns[c].first : nouns[c].second));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace velmo::FileGroup
