/*
 * Plays a video file into a widget of its own. Frames go from the sink into the shared
 * QtVideoPlayerFrames on the thread that delivers them, and the view takes the newest one when it
 * paints. The status, error and time-out handlers lead to finishLoad(), which settles m_load once;
 * play(), pause() and setPosition() do nothing until the file is found playable. The player, the
 * view and the sink's handler share ownership of the frame holder, so it outlives whichever of
 * them goes first.
 */
#include "platform/media/QtVideoPlayer.h"

#include "platform/RegularFile.h"

#include <QAudioOutput>
#include <QFile>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <mutex>

namespace velmo {

// The newest frame from the decoder's thread and the view to tell of it: one repaint is asked for at a time,
// so frames never queue up behind a busy GUI thread.
struct QtVideoPlayerFrames {
    // Guards the fields below, which the decoder's thread and the GUI thread both use.
    std::mutex mutex;
    QVideoFrame frame;
    // True from the posting of a repaint until take(): of three frames that arrive before one
    // paint, the last is drawn.
    bool repaintAsked = false;
    QWidget* view = nullptr; // cleared before the view goes away

    void arrived(const QVideoFrame& next)
    {
        const std::lock_guard lock(mutex);
        frame = next;
        // The new frame is stored before this check, so a repaint already on its way shows it.
        if (repaintAsked || !view)
            return;
        repaintAsked = true;
        // Widgets may be updated on the GUI thread only, hence the queued call. It is posted under
        // the lock, so detach() cannot clear the view in between.
        QMetaObject::invokeMethod(view, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }

    // Clears the flag and reads the frame under one lock, so a frame that arrives later asks for
    // its own repaint. The frame stays stored, since a paint can also come from a resize or an
    // uncovered window.
    QVideoFrame take()
    {
        const std::lock_guard lock(mutex);
        repaintAsked = false;
        return frame;
    }

    // After this returns, arrived() posts nothing more to the view. The stored frame is dropped to
    // release its buffer.
    void detach()
    {
        const std::lock_guard lock(mutex);
        view = nullptr;
        frame = QVideoFrame();
    }
};

namespace {

    // Paints the newest frame, upright and fitted into the widget on black with rounded corners; nothing before
    // the first one.
    class QtVideoPlayerView final : public QWidget {
    public:
        explicit QtVideoPlayerView(std::shared_ptr<QtVideoPlayerFrames> frames)
            : m_frames(std::move(frames))
        {
            setObjectName(QStringLiteral("videoPicture"));
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            setMinimumSize(16, 16);
        }
        // Detaches while the QWidget part still exists, so no update is posted to a widget half
        // destroyed.
        ~QtVideoPlayerView() override { m_frames->detach(); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            const QVideoFrame frame = m_frames->take();
            if (frame.isValid()) {
                QImage image = frame.toImage();
                const int angle = static_cast<int>(frame.rotationAngle());
                if (!image.isNull() && (angle != 0 || frame.mirrored())) {
                    QTransform turn;
                    turn.rotate(angle);
                    image = image.transformed(turn);
                    if (frame.mirrored())
                        image = image.mirrored(true, false);
                }
                // A frame that cannot be converted leaves the last good picture in place.
                if (!image.isNull())
                    m_image = std::move(image);
            }
            if (m_image.isNull())
                return;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // Corners rounded like the pictures of the windows it is shown in.
            QPainterPath corners;
            corners.addRoundedRect(QRectF(rect()), 10, 10);
            p.setClipPath(corners);
            p.fillRect(rect(), Qt::black);
            // The largest size that keeps the proportions, centred by the next line: 1920x1080 in
            // a 400x400 widget is drawn at 400x225, starting 87.5 from the top.
            const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, m_image);
        }

    private:
        std::shared_ptr<QtVideoPlayerFrames> m_frames;
        QImage m_image;
    };

} // namespace

QtVideoPlayer::QtVideoPlayer(const QString& path, std::chrono::milliseconds timeout)
    : m_frames(std::make_shared<QtVideoPlayerFrames>())
{
    auto* view = new QtVideoPlayerView(m_frames);
    m_view = view;
    // Set without the lock, as no sink exists yet that could call arrived() from another thread.
    m_frames->view = view;

    // A FIFO, a device, a folder or an empty file never reaches the engine: it could wait on it for good.
    const std::unique_ptr<QFile> file = RegularFile::open(path, RegularFile::Links::follow);
    if (!file || file->size() == 0) {
        // Queued, so that the caller can connect to loadFinished after the constructor returns. No
        // player is made on this path, which is why the other methods test m_player.
        QMetaObject::invokeMethod(
            this, [this] { finishLoad(false); }, Qt::QueuedConnection);
        return;
    }

    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    // The handler runs on the delivering thread and captures only the frame holder, so it does not
    // touch this object there.
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [frames = m_frames](const QVideoFrame& frame) {
            if (frame.isValid())
                frames->arrived(frame);
        },
        Qt::DirectConnection);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Follows each status change, so it is true only while the media stands at its end; play()
        // relies on it.
        m_atEnd = status == QMediaPlayer::EndOfMedia;
        switch (status) {
        // Several of these can follow one another during one load; finishLoad() ignores all but
        // the first.
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            finishLoad(true);
            break;
        case QMediaPlayer::InvalidMedia:
            finishLoad(false);
            break;
        default:
            break;
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error == QMediaPlayer::NoError)
            return;
        // An error while loading makes the file unplayable; a later one just pauses, and m_load
        // stays as it was.
        if (m_load == Load::loading)
            finishLoad(false);
        else
            m_player->pause();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { Q_EMIT playingChanged(state == QMediaPlayer::PlayingState); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &QtVideoPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &QtVideoPlayer::durationChanged);

    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(timeout);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        if (m_load == Load::loading) {
            m_player->stop();
            finishLoad(false);
        }
    });
    // Started before setSource(), so that the opening counts towards the limit and a result
    // reported early stops a timer already running.
    m_loadTimer.start();
    m_player->setSource(QUrl::fromLocalFile(path));
}

QtVideoPlayer::~QtVideoPlayer()
{
    m_loadTimer.stop();
    // No frame from the decoder's thread reaches the view once it is cleared here.
    m_frames->detach();
    if (m_player) {
        // stop() changes the playback state, and without this the handlers would emit signals from
        // an object being destroyed.
        QObject::disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        QObject::disconnect(m_sink, nullptr, nullptr, nullptr);
        m_player->setVideoSink(nullptr);
    }
    delete m_view.data();
}

void QtVideoPlayer::finishLoad(bool playable)
{
    // The first outcome stands: a status that arrives after the time-out cannot turn an unplayable
    // file playable.
    if (m_load != Load::loading)
        return;
    m_loadTimer.stop();
    // Set before pause() and the signal, so that handlers they trigger see the load as settled and
    // a listener can call play() straight away.
    m_load = playable ? Load::playable : Load::unplayable;
    // Paused at the start, the engine decodes the first frame to show.
    if (playable)
        m_player->pause();
    Q_EMIT loadFinished(playable);
}

QWidget* QtVideoPlayer::view() const { return m_view; }

bool QtVideoPlayer::isPlaying() const { return m_player && m_player->playbackState() == QMediaPlayer::PlayingState; }

void QtVideoPlayer::play()
{
    if (!m_player || m_load != Load::playable)
        return;
    // A video that ran to its end starts again from the beginning.
    if (m_atEnd)
        m_player->setPosition(0);
    m_player->play();
}

void QtVideoPlayer::pause()
{
    if (m_player && m_load == Load::playable)
        m_player->pause();
}

qint64 QtVideoPlayer::position() const { return m_player ? m_player->position() : 0; }

qint64 QtVideoPlayer::duration() const { return m_player ? m_player->duration() : 0; }

void QtVideoPlayer::setPosition(qint64 milliseconds)
{
    // Keeps the position within the media: 12000 in a video of 10000 ms becomes 10000, and with a
    // duration of 0 every position becomes 0.
    if (m_player && m_load == Load::playable)
        m_player->setPosition(std::clamp<qint64>(milliseconds, 0, std::max<qint64>(0, m_player->duration())));
}

} // namespace velmo
