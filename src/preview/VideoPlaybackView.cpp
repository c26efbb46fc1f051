#include "preview/VideoPlaybackView.h"

#include "platform/VideoPlayer.h"
#include "theme/VelmoButton.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>
#include <limits>

namespace velmo {

namespace {
    constexpr int videoPlaybackRowHeight = 36;
    // Milliseconds as the bar's value; a longer movie than an int holds is simply capped.
    int videoPlaybackBarValue(qint64 milliseconds)
    {
        return static_cast<int>(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
    }
} // namespace

VideoPlaybackView::VideoPlaybackView(VideoPlayer& player, QWidget* parent)
    : QWidget(parent)
    , m_player(&player)
{
    setObjectName(QStringLiteral("bubbleVideoPlayback"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget* picture = player.view())
        column->addWidget(picture, 1);
    else
        column->addStretch(1);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("bubbleVideoControls"));
    row->setFixedHeight(videoPlaybackRowHeight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 0, 12, 0);
    h->setSpacing(8);
    m_play = new VelmoButton(QString(), QStringLiteral("play.fill"), VelmoButton::Style::Tool);
    m_play->setObjectName(QStringLiteral("bubbleVideoPlay"));
    m_play->setFixedSize(28, 28);
    m_play->setTint(QColor(Qt::white));
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (!m_player)
            return;
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    m_position = new QSlider(Qt::Horizontal);
    m_position->setObjectName(QStringLiteral("bubbleVideoPosition"));
    m_position->setAccessibleName(QStringLiteral("Position"));
    m_position->setFocusPolicy(Qt::NoFocus);
    m_position->setRange(0, 0);
    m_position->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: rgba(255, 255, 255, 70); }"
        "QSlider::sub-page:horizontal { border-radius: 2px; background: rgba(255, 255, 255, 230); }"
        "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -4px 0; border-radius: 6px; "
        "background: white; }"));
    // Dragging the knob or clicking beside it moves the movie.
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player)
            m_player->setPosition(value);
    });
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        if (m_player && action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player->setPosition(m_position->sliderPosition());
    });
    h->addWidget(m_play);
    h->addWidget(m_position, 1);
    column->addWidget(row);

    connect(&player, &VideoPlayer::playingChanged, this, &VideoPlaybackView::showPlaying);
    connect(&player, &VideoPlayer::durationChanged, this, &VideoPlaybackView::showDuration);
    connect(&player, &VideoPlayer::positionChanged, this, &VideoPlaybackView::showPosition);
    showDuration(player.duration());
    showPosition(player.position());
    showPlaying(player.isPlaying());
}

void VideoPlaybackView::showPlaying(bool playing)
{
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_play->setToolTip(m_play->accessibleName());
}

void VideoPlaybackView::showDuration(qint64 milliseconds)
{
    m_position->setRange(0, videoPlaybackBarValue(milliseconds));
    m_position->setPageStep(std::max(1, videoPlaybackBarValue(milliseconds / 10)));
}

void VideoPlaybackView::showPosition(qint64 milliseconds)
{
    if (!m_position->isSliderDown())
        m_position->setValue(videoPlaybackBarValue(milliseconds));
}

} // namespace velmo
