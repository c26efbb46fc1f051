#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace velmo {

// Reads the file URLs back out of a file item's preview, counts them and summarises them in one line.
namespace FileGroup {
    QList<QUrl> urls(const QString& preview);
    // The number of files of a file item: the number in a title of the store's "<n> files" form, else the
    // number of file URL lines in the preview.
    int count(const QString& title, const QString& preview);
    // "2 images · 1 PDF · 1 folder"; empty for no URLs.
    QString summary(const QList<QUrl>& urls);
} // namespace FileGroup

} // namespace velmo
