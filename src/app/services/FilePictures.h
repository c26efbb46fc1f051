#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

class HistoryStore;
class ItemPictures;
class ThumbnailService;

// Pictures of file items, made after the item is stored: a single picture file's thumbnail (drawn away from the
// program by the item pictures when there are, else a JPEG of the file's thumbnail), or a fanned stack of the first
// three files' thumbnails (icons stand in for files without one, but a stack of icons alone is never stored). GUI
// thread; the thumbnails are made off it.
class FilePictures final : public QObject {
    Q_OBJECT
public:
    // The file-thumbnail functions of the card views, handed in by the owner.
    struct Tools {
        std::function<QFuture<std::optional<QImage>>(
            const QUrl& url, double side, double scale, std::chrono::milliseconds timeout)>
            thumbnail;
        std::function<QImage(const QUrl& url)> icon;
        std::function<std::optional<QByteArray>(const QList<QImage>& images)> stack;
    };
    static constexpr std::chrono::milliseconds timeout { 4000 };

    FilePictures(HistoryStore& store, ThumbnailService& thumbnails, Tools tools, QObject* parent = nullptr);

    // What draws a single picture file's thumbnail as the history keeps it, away from the program.
    void setItemPictures(ItemPictures* pictures);

    // Starts the work for a newly stored file item; the future finishes when it has ended, with or without
    // a picture.
    QFuture<void> makeFilePicture(const QString& id, const QList<QUrl>& urls);

Q_SIGNALS:
    // A picture was stored: the list should reload.
    void refreshWanted();
    // The work for an item ended, with or without a picture.
    void workEnded(const QString& id);

private:
    void single(const QString& id, const QUrl& url, std::shared_ptr<QPromise<void>> done);
    void several(
        const QString& id, QList<QUrl> urls, QList<QImage> images, bool anyReal, std::shared_ptr<QPromise<void>> done);
    void save(const QByteArray& bytes, const QString& id, std::shared_ptr<QPromise<void>> done);

    HistoryStore& m_store;
    ThumbnailService& m_thumbnails;
    Tools m_tools;
    QPointer<ItemPictures> m_itemPictures;
};

} // namespace velmo
