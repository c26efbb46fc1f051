#pragma once

#include "model/Clip.h"
#include "model/ClipboardPayload.h"
#include "preview/VideoPlaybackView.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmo {

class AppModel;
class VideoPlayer;
class VideoPlayerFactory;
struct BubbleVideoLoad;

// The playback of a video item in the bubble's body. A load fetches the item's stored contents, finds the
// movie (movie data is first written to a private temporary file off the GUI thread; a copied file plays where
// it is), and puts the player with its controls into the body, paused; the status label says why when it
// cannot. stop() ends playing and loading and removes the temporary file, also one still being written.
// GUI thread.
class BubbleVideo final : public QObject {
    Q_OBJECT
public:
    static constexpr char temporaryPrefix[] = "VelmoVideo-";
    static QString loadingText() { return QStringLiteral("Loading video…"); }
    static QString noVideoText() { return QStringLiteral("No playable video"); }
    static QString unavailableText() { return QStringLiteral("Video unavailable"); }
    static QString movedText() { return QStringLiteral("Video unavailable · the original may have moved"); }

    // `showing` answers the id of the item the bubble shows now, if any. Without `players` nothing plays.
    BubbleVideo(AppModel& model, VideoPlayerFactory* players, std::function<std::optional<QString>()> showing,
        QObject* parent = nullptr);
    ~BubbleVideo() override;

    // Starts playing `clip` in `container` (filled by the player once it can play), with `status` reading the
    // load's progress and outcome.
    void load(const Clip& clip, QWidget* container, QLabel* status);
    void stop();

    VideoPlayer* player() const { return m_player.get(); }
    VideoPlaybackView* playbackView() const { return m_view; }
    const std::optional<QString>& temporaryMovie() const { return m_temporaryMovie; }

Q_SIGNALS:
    // A load came to its end: the player is shown, or the label says why not.
    void loadEnded();

private:
    struct Source {
        std::optional<QString> path;
        bool temporary = false;
        bool failed = false;
    };
    static Source findSource(const ClipboardPayload& payload, const std::shared_ptr<BubbleVideoLoad>& load);
    void play(const QString& id, Source source, QPointer<QWidget> container, QPointer<QLabel> status);
    void end(QPointer<QLabel> status, const QString& text);

    AppModel& m_model;
    VideoPlayerFactory* m_players;
    std::function<std::optional<QString>()> m_showing;
    std::shared_ptr<BubbleVideoLoad> m_load;
    std::unique_ptr<VideoPlayer> m_player;
    QPointer<VideoPlaybackView> m_view;
    std::optional<QString> m_temporaryMovie;
};

} // namespace velmo
