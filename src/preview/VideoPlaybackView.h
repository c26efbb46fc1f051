#pragma once

#include <QPointer>
#include <QWidget>

class QSlider;

namespace velmo {

class VelmoButton;
class VideoPlayer;

// A played video in the bubble: the player's picture with a row of controls over its bottom edge, the
// play/pause button and the position bar, light on black in every look. It only steers the player, which it does not
// own. GUI thread.
class VideoPlaybackView final : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlaybackView(VideoPlayer& player, QWidget* parent = nullptr);

    VelmoButton* playButton() const { return m_play; }
    QSlider* positionBar() const { return m_position; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPlaying(bool playing);
    void showDuration(qint64 milliseconds);
    void showPosition(qint64 milliseconds);

    QPointer<VideoPlayer> m_player;
    QPointer<QWidget> m_picture;
    QWidget* m_row = nullptr;
    VelmoButton* m_play = nullptr;
    QSlider* m_position = nullptr;
};

} // namespace velmo
