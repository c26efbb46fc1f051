/*
 * Plays a clip's video through a chain of asynchronous steps: load() asks for the payload,
 * findSource() runs on a worker thread to pick or write the file, and play() opens it and waits
 * for the player. Each step first checks that its load is still the current one, because stop() or
 * a newer load() may have come between. The BubbleVideoLoad shared with the worker decides, under
 * its mutex, who removes a temporary movie.
 */
#include "preview/BubbleVideo.h"

#include "app/model/AppModel.h"
#include "app/model/CopyPaste.h"
#include "platform/FutureReply.h"
#include "platform/PrivateTempDir.h"
#include "platform/UniformType.h"
#include "platform/VideoPlayerFactory.h"
#include "preview/VideoPlaybackView.h"

#include <QGridLayout>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcBubbleVideo, "app.velmo.preview.video")
}

// What a load shares with the background write of its temporary movie: whichever of the two comes last removes
// a file that nobody is going to play.
struct BubbleVideoLoad {
    // Guards the two members below, which the worker and stop() both touch.
    std::mutex mutex;
    bool cancelled = false;
    std::optional<QString> written; // written, not yet taken by the GUI thread

    static void remove(const QString& file)
    {
        if (const std::optional<QString> root = PrivateTempDir::path())
            PrivateTempDir::removeBelow(*root, file); // a failure to remove is not the user's concern
    }
};

BubbleVideo::BubbleVideo(
    AppModel& model, VideoPlayerFactory* players, std::function<std::optional<QString>()> showing, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_players(players)
    , m_showing(std::move(showing))
{
}

BubbleVideo::~BubbleVideo() { stop(); }

void BubbleVideo::load(const Clip& clip, QWidget* container, QLabel* status)
{
    // Ends the previous load first, so that one player and one temporary file at most are held.
    stop();
    auto load = std::make_shared<BubbleVideoLoad>();
    // The pointer doubles as the load's identity: the callbacks compare it with m_load and give up
    // when they differ.
    m_load = load;
    if (status)
        status->setText(loadingText());
    if (container && !container->layout()) {
        auto* grid = new QGridLayout(container);
        grid->setContentsMargins(0, 0, 0, 0);
        if (status)
            grid->addWidget(status, 0, 0, Qt::AlignCenter);
    }
    QPointer<QWidget> box(container);
    QPointer<QLabel> label(status);
    const QString id = clip.id;
    whenReady(m_model.paste().payload(id), this, [this, load, id, box, label](std::optional<ClipboardPayload> payload) {
        // An item gone from the history leaves the label at its loading text.
        if (!payload || m_load != load)
            return;
        whenReady(QtConcurrent::run([payload = std::move(*payload), load] { return findSource(payload, load); }), this,
            [this, load, id, box, label](Source source) {
                if (m_load != load)
                    return; // stop() has removed a file written meanwhile
                play(id, std::move(source), box, label);
            });
    });
}

// Runs off the GUI thread, so it is static and shares state only through `load`. Movie data wins
// over file URLs, of which the first is used.
BubbleVideo::Source BubbleVideo::findSource(
    const ClipboardPayload& payload, const std::shared_ptr<BubbleVideoLoad>& load)
{
    if (const std::optional<Representation> movie = payload.movie()) {
        const std::optional<UniformType> type = UniformType::fromIdentifier(movie->type);
        QString extension = type ? type->preferredFilenameExtension() : QString();
        if (extension.isEmpty())
            extension = QStringLiteral("mov");
        const std::optional<QString> file = PrivateTempDir::writeFile(temporaryPrefix, extension, movie->data);
        if (!file)
            return Source { std::nullopt, false, true };
        // The file is written before the lock is taken. If stop() came first, the flag is set and
        // the file is removed here; otherwise `written` is recorded and stop() will find it.
        const std::lock_guard lock(load->mutex);
        if (load->cancelled) {
            BubbleVideoLoad::remove(*file);
            return Source { std::nullopt, true, false };
        }
        load->written = file;
        return Source { file, true, false };
    }
    const QList<QUrl> urls = payload.fileURLs();
    if (!urls.isEmpty())
        return Source { urls.first().toLocalFile(), false, false };
    return Source {};
}

void BubbleVideo::play(const QString& id, Source source, QPointer<QWidget> container, QPointer<QLabel> status)
{
    if (source.failed) {
        end(status, unavailableText());
        return;
    }
    if (!source.path) {
        end(status, noVideoText());
        return;
    }
    if (source.temporary) {
        // Ownership passes from the shared load to m_temporaryMovie before anything below can
        // return, so that a later stop() still finds the file.
        const std::lock_guard lock(m_load->mutex);
        m_load->written.reset();
        m_temporaryMovie = source.path;
    }
    if (m_showing() != id || !container) {
        stop();
        return;
    }
    std::unique_ptr<VideoPlayer> player = m_players ? m_players->open(*source.path) : nullptr;
    if (!player) {
        end(status, unavailableText());
        return;
    }
    m_player = std::move(player);
    // Remembered to tell whether the player has been replaced or dropped by the time `shown` runs.
    VideoPlayer* current = m_player.get();
    auto shown = [this, current, container, status](bool playable) {
        if (m_player.get() != current)
            return;
        if (!playable || !container) {
            end(status, movedText());
            return;
        }
        auto* view = new VideoPlaybackView(*current, container);
        m_view = view;
        if (auto* grid = qobject_cast<QGridLayout*>(container->layout()))
            grid->addWidget(view, 0, 0);
        view->show();
        if (status)
            status->hide();
        qCInfo(lcBubbleVideo) << "a video is ready to play";
        Q_EMIT loadEnded();
    };
    // Waits for the signal only while the player is still loading; a settled one is handled at
    // once.
    if (current->load() == VideoPlayer::Load::loading)
        connect(current, &VideoPlayer::loadFinished, this, shown, Qt::SingleShotConnection);
    else
        shown(current->load() == VideoPlayer::Load::playable);
}

void BubbleVideo::end(QPointer<QLabel> status, const QString& text)
{
    qCInfo(lcBubbleVideo) << "a video cannot be played:" << text;
    if (status) {
        status->setText(text);
        status->show();
    }
    Q_EMIT loadEnded();
}

void BubbleVideo::stop()
{
    if (m_load) {
        // Released at the end of this block, before m_load.reset() may destroy the mutex.
        const std::lock_guard lock(m_load->mutex);
        m_load->cancelled = true;
        if (m_load->written) {
            BubbleVideoLoad::remove(*m_load->written);
            m_load->written.reset();
        }
    }
    m_load.reset();
    if (m_player)
        m_player->pause();
    // The view was built on a reference to the player, so it goes first; deleting null does
    // nothing. The file is removed last, once the player that opened it is gone.
    delete m_view.data();
    m_player.reset();
    if (m_temporaryMovie) {
        BubbleVideoLoad::remove(*m_temporaryMovie);
        m_temporaryMovie.reset();
    }
}

} // namespace velmo
