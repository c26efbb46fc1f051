/*
 * Places the player's picture under a row of controls and keeps the two in step. Commands go from
 * the button and the bar to the player, and the controls change only when the player's signals
 * report back through the show methods. The bar counts in milliseconds, so its values pass to the
 * player without conversion.
 */
#include "preview/VideoPlaybackView.h"

#include "platform/VideoPlayer.h"
#include "theme/VelmoButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <limits>

namespace velmo {

namespace {
    constexpr int videoPlaybackRowHeight = 36;
    // Milliseconds as the bar's value; a longer movie than an int holds is simply capped.
    int videoPlaybackBarValue(qint64 milliseconds)
    {
        // The cap of 2,147,483,647 ms is a little under 25 days. A negative time becomes 0.
        return static_cast<int>(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
    }
} // namespace

VideoPlaybackView::VideoPlaybackView(VideoPlayer& player, QWidget* parent)
    : QWidget(parent)
    , m_player(&player)
{
    setObjectName(QStringLiteral("bubbleVideoPlayback"));
    m_picture = player.view();
    // A player may have no picture, and then only the black background shows. Otherwise the
    // picture becomes a child of this view and is destroyed with it unless it is given another
    // parent first.
    if (m_picture) {
        m_picture->setParent(this);
        m_picture->show();
    }

    // The controls lie over the bottom of the picture, on a dark band that keeps them readable over any frame.
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("bubbleVideoControls"));
    // A plain QWidget paints a style sheet background only with this attribute.
    m_row->setAttribute(Qt::WA_StyledBackground);
    m_row->setStyleSheet(QStringLiteral("#bubbleVideoControls { background: rgba(0, 0, 0, 120); "
                                        "border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }"));
    auto* h = new QHBoxLayout(m_row);
    h->setContentsMargins(6, 0, 12, 0);
    h->setSpacing(8);
    m_play = new VelmoButton(QString(), QStringLiteral("play.fill"), VelmoButton::Style::Tool);
    m_play->setObjectName(QStringLiteral("bubbleVideoPlay"));
    m_play->setFixedSize(28, 28);
    m_play->setTint(QColor(Qt::white));
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        // The player is not owned and may be destroyed before this view. The QPointer is null from
        // then on, and the controls do nothing.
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
        // sliderMoved comes only from the user's dragging and not from setValue, so a position
        // shown by showPosition is not sent back to the player as a seek.
        if (m_player)
            m_player->setPosition(value);
    });
    // This signal arrives before the bar's value is updated, while sliderPosition() already holds
    // the target. Moves of the knob are left out because sliderMoved handles the drag.
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        if (m_player && action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player->setPosition(m_position->sliderPosition());
    });
    h->addWidget(m_play);
    h->addWidget(m_position, 1);
    m_row->raise();

    connect(&player, &VideoPlayer::playingChanged, this, &VideoPlaybackView::showPlaying);
    connect(&player, &VideoPlayer::durationChanged, this, &VideoPlaybackView::showDuration);
    connect(&player, &VideoPlayer::positionChanged, this, &VideoPlaybackView::showPosition);
    // The signals are connected before the present state is read, so a player that is already
    // running shows correctly. The duration goes first: with the range still at 0 to 0, the
    // position would be clamped to 0.
    showDuration(player.duration());
    showPosition(player.position());
    showPlaying(player.isPlaying());
}

void VideoPlaybackView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_picture)
        m_picture->setGeometry(rect());
    m_row->setGeometry(0, height() - videoPlaybackRowHeight, width(), videoPlaybackRowHeight);
}

void VideoPlaybackView::paintEvent(QPaintEvent*)
{
    // Black under the movie's picture, over whatever the body showed before it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius matches the lower corners of the control row, which lies on this shape.
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(corners, Qt::black);
}

void VideoPlaybackView::showPlaying(bool playing)
{
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The tooltip is read from the accessible name, so the name must be set first.
    m_play->setToolTip(m_play->accessibleName());
}

void VideoPlaybackView::showDuration(qint64 milliseconds)
{
    m_position->setRange(0, videoPlaybackBarValue(milliseconds));
    // A click beside the knob moves by a tenth of the movie, 6000 for 60,000 ms. The minimum of 1
    // keeps a step when the duration is 0 or under 10 ms.
    m_position->setPageStep(std::max(1, videoPlaybackBarValue(milliseconds / 10)));
}

void VideoPlaybackView::showPosition(qint64 milliseconds)
{
    // While the user holds the knob, the player's reports are ignored, or they would pull it from
    // under the pointer.
    if (!m_position->isSliderDown())
        m_position->setValue(videoPlaybackBarValue(milliseconds));
}

} // namespace velmo
