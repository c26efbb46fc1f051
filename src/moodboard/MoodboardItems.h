#pragma once

#include "model/Clip.h"
#include "moodboard/MoodboardItem.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <memory>

namespace velmo {

class MoodboardSources;

// Turns the history items the user chose into moodboard tiles, one item after another in the order given:
// pictures (with a caption naming where they came from), link cards, colour swatches and text cards; items
// with nothing to show are left out. GUI thread; the job lives until its future finishes or `parent` goes.
class MoodboardItems final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxItems = 60;
    // File groups stop adding tiles once the board holds this many, and ask for at most
    // 2 × maxTiles thumbnails per call, so a pinboard of huge folders stays bounded.
    static constexpr int maxTiles = 60;
    static constexpr int maxNoteLength = 600;
    // Pictures are kept at most this many pixels on their longer side and in area (a board draws them at
    // most about 2,300 pixels wide at export size), and all of a board's pictures together within
    // maxBoardPixels (192 MB), shrunk alike when they are more.
    static constexpr int maxPictureSide = 2400;
    static constexpr qint64 maxPicturePixels = 4'000'000;
    static constexpr qint64 maxBoardPixels = 48'000'000;
    static constexpr double fileThumbnailSide = 900;
    static constexpr std::chrono::milliseconds fileThumbnailTimeout { 4000 };

    // Starts the conversion; the future answers the tiles (possibly none), on the GUI thread.
    static QFuture<QList<MoodboardItem>> items(const QList<Clip>& clips, MoodboardSources& sources, QObject* parent);

    // "www." removed wherever it stands.
    static QString withoutWww(QString host);

private:
    MoodboardItems(QList<Clip> clips, MoodboardSources& sources, QObject* parent);
    void next();
    void finish();
    void pictureRoad(const Clip& clip);
    void thumbnailRoad(const Clip& clip);
    void addPicture(const Clip& clip, const QImage& picture);
    void fileGroup(QList<QUrl> urls);

    QList<Clip> m_clips;
    MoodboardSources& m_sources;
    int m_index = 0;
    int m_fileRequests = 0;
    QList<MoodboardItem> m_result;
    QPromise<QList<MoodboardItem>> m_promise;
};

} // namespace velmo
