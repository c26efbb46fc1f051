/*
 * Gets a video's first valid frame as PNG bytes by running a throwaway player until a frame, an
 * error, the end of the media or the time-out comes. Each handler must win claim() on the shared
 * FrameRequest before it answers, and the winner has the player torn down. A winning frame is
 * encoded on a pool thread, so the future may finish after the player is gone; the handlers and
 * the encoding task share ownership of the request for that reason.
 */
#include "platform/media/QtVideoFrameReader.h"

#include "platform/HandOffPoint.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent>
#include <atomic>
#include <memory>
#include <mutex>

namespace velmo {

namespace {

    // One request: whichever of frame, error and time-out comes first answers; the others are dropped.
    struct FrameRequest {
        std::mutex mutex;
        bool answered = false;
        QPromise<std::optional<QByteArray>> promise;

        // Checks and sets the flag under one lock, so a single caller gets true even when a frame
        // and the time-out meet on different threads.
        bool claim()
        {
            const std::lock_guard lock(mutex);
            if (answered)
                return false;
            answered = true;
            return true;
        }
        // Call this only after claim() returned true: the promise can be finished just once. It
        // runs outside the lock.
        void answer(std::optional<QByteArray> png)
        {
            promise.addResult(std::move(png));
            promise.finish();
        }
    };

    std::optional<QByteArray> encodeFrame(const QVideoFrame& frame, int maxSide)
    {
        QImage image = frame.toImage();
        if (image.isNull())
            return std::nullopt;
        const int angle = static_cast<int>(frame.rotationAngle());
        if (angle != 0 || frame.mirrored()) {
            QTransform turn;
            turn.rotate(angle);
            image = image.transformed(turn);
            if (frame.mirrored())
                image = image.mirrored(true, false);
        }
        // Only shrinks: 1920x1080 with a maxSide of 256 becomes 256x144, and a frame already
        // within the limit keeps its size.
        if (image.width() > maxSide || image.height() > maxSide)
            image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return std::nullopt;
        return png;
    }

} // namespace

QtVideoFrameReader::QtVideoFrameReader(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

QFuture<std::optional<QByteArray>> QtVideoFrameReader::firstFrame(const QString& path, int maxSide)
{
    auto request = std::make_shared<FrameRequest>();
    request->promise.start();
    QFuture<std::optional<QByteArray>> future = request->promise.future();
    const QFileInfo info(path);
    // Answered before any player is made, so the returned future is already finished.
    if (!info.isFile() || !info.isReadable() || info.size() == 0) {
        request->claim();
        request->answer(std::nullopt);
        return future;
    }

    auto* player = new QMediaPlayer;
    // The sink and the timer are children of the player, so deleting the player takes them along,
    // with a time-out still pending.
    auto* sink = new QVideoSink(player);
    auto* timer = new QTimer(player);
    player->setVideoSink(sink);
    // Tear-down always happens on the GUI thread, after the answer (which may come on the decoder's thread).
    auto* guiThread = new HandOffPoint(player);
    // Runs once per request, since each caller has won claim() first; the player is therefore not
    // torn down twice.
    auto finish = [guiThread, player, sink]() {
        guiThread->post([player, sink]() {
            player->stop();
            // Frames still on their way from the decoder's thread reach no sink that is going away.
            QObject::disconnect(sink, nullptr, nullptr, nullptr);
            player->setVideoSink(nullptr);
            player->deleteLater();
        });
    };

    // The direct connection runs this on the thread that delivers the frame, which is why claim()
    // needs its mutex.
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, sink,
        [request, maxSide, finish](const QVideoFrame& frame) {
            // The order matters: an invalid frame returns before claim(), so the request stays
            // open for the next one.
            if (!frame.isValid() || !request->claim())
                return;
            // The frame is converted off the GUI thread.
            (void)QtConcurrent::run([request, frame, maxSide]() { request->answer(encodeFrame(frame, maxSide)); });
            // The encoding need not be waited for, as its task holds its own reference to the
            // frame's data.
            finish();
        },
        Qt::DirectConnection);
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [request, finish](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError || !request->claim())
            return;
        request->answer(std::nullopt);
        finish();
    });
    // Media that ends without a frame, such as a file with sound only, is answered here instead of
    // at the time-out.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [request, finish](QMediaPlayer::MediaStatus s) {
        if ((s != QMediaPlayer::InvalidMedia && s != QMediaPlayer::EndOfMedia) || !request->claim())
            return;
        request->answer(std::nullopt);
        finish();
    });
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, player, [request, finish]() {
        if (!request->claim())
            return;
        request->answer(std::nullopt);
        finish();
    });
    // The timer starts and all handlers are connected before the source is set, so the time spent
    // opening the file counts and no early error is missed.
    timer->start(m_timeout);
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    player->play();
    return future;
}

} // namespace velmo
