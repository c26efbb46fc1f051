/*
 * Stands in for the picture, link and payload sources so that moodboard code can run without a
 * store, network or thumbnailer. Each call first appends a line to `asked` and then returns a
 * finished future, so even a lookup that finds nothing leaves a trace. Tests fill the tables
 * before the call and afterwards read `asked` to see what was requested and in what order.
 */
#pragma once

#include "moodboard/MoodboardSources.h"

#include <QHash>
#include <QStringList>

namespace velmo::test {

// Answers the moodboard's questions from tables filled by the test, at once; records what was asked.
class FakeMoodboardSources final : public MoodboardSources {
public:
    QHash<QString, QImage> previews;
    QHash<QString, QImage> thumbnails;
    QHash<QString, LinkMeta> metas;
    QHash<QString, ClipboardPayload> payloads;
    QHash<QString, QImage> files; // by file path
    // An entry in `files` wins over this one. While it is unset, an unknown path gives an empty
    // answer.
    std::optional<QImage> anyFile; // the thumbnail of every file not in `files`
    QStringList asked;

    QFuture<std::optional<QImage>> previewImage(const Clip& clip) override
    {
        asked.append(QStringLiteral("preview ") + clip.id);
        return ready(previews, clip.id);
    }
    QFuture<std::optional<QImage>> thumbnail(const Clip& clip) override
    {
        asked.append(QStringLiteral("thumbnail ") + clip.id);
        return ready(thumbnails, clip.id);
    }
    QFuture<std::optional<LinkMeta>> linkMeta(const Clip& clip) override
    {
        asked.append(QStringLiteral("meta ") + clip.id);
        return ready(metas, clip.id);
    }
    QFuture<std::optional<ClipboardPayload>> payload(const QString& id) override
    {
        asked.append(QStringLiteral("payload ") + id);
        return ready(payloads, id);
    }
    QFuture<std::optional<QImage>> fileThumbnail(
        const QUrl& url, double side, double scale, std::chrono::milliseconds timeout) override
    {
        // Tests compare this line as a whole, for example "file /p/a.png 900 1 4000" for side 900,
        // scale 1 and a timeout of 4000 ms.
        asked.append(QStringLiteral("file %1 %2 %3 %4").arg(url.path()).arg(side).arg(scale).arg(timeout.count()));
        if (anyFile && !files.contains(url.path()))
            return QtFuture::makeReadyFuture(anyFile);
        return ready(files, url.path());
    }

private:
    template <typename T> static QFuture<std::optional<T>> ready(const QHash<QString, T>& table, const QString& key)
    {
        // A missing key becomes an empty optional, which is how a test plays a failed or absent
        // source.
        const auto it = table.constFind(key);
        return QtFuture::makeReadyFuture(it == table.constEnd() ? std::optional<T>() : std::optional<T>(*it));
    }
};

} // namespace velmo::test
