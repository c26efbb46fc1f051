#pragma once

#include "model/ClipboardPayload.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <memory>
#include <optional>

namespace velmo {

class HistoryStore;
class PictureThumbnails;

// The thumbnails of the pictures stored items hold (a copied picture, or one copied picture file), made after
// the item is stored, away from the program (PictureThumbnails), and handed to the history; nothing of the
// program waits on a picture's decode. Each item is tried once a run: a picture that cannot be drawn, or
// overruns its time, leaves its item without a thumbnail. GUI thread.
class ItemPictures final : public QObject {
    Q_OBJECT
public:
    using Bytes = std::optional<QByteArray>;

    ItemPictures(HistoryStore& store, PictureThumbnails& maker, QObject* parent = nullptr);
    ~ItemPictures() override;

    // Makes the item's thumbnail from its payload when it holds a picture and has no thumbnail yet; the future
    // answers the thumbnail stored, or none.
    QFuture<Bytes> makePicture(const QString& id, const ClipboardPayload& payload);
    // The same for an item known by its id, whose payload is read from the history.
    QFuture<Bytes> makePicture(const QString& id);
    // Draws the item's thumbnail again and replaces the stored one (a low-resolution thumbnail of an older
    // version); none when it cannot be drawn, and the stored one stays.
    QFuture<Bytes> remakePicture(const QString& id);

    // A picture's making started for the item in this run.
    bool tried(const QString& id) const { return m_tried.contains(id); }
    int running() const { return int(m_running.size()); }

Q_SIGNALS:
    // The item's thumbnail was stored: what shows it reads it again.
    void pictureStored(const QString& id);

private:
    QFuture<Bytes> start(const QString& id, const ClipboardPayload& payload, bool replace);
    QFuture<Bytes> load(const QString& id, bool replace);
    void draw(const QString& id, const ClipboardPayload& payload);
    void finish(const QString& id, const Bytes& bytes);

    HistoryStore& m_store;
    PictureThumbnails& m_maker;
    QSet<QString> m_tried;
    QHash<QString, std::shared_ptr<QPromise<Bytes>>> m_running;
};

} // namespace velmo
