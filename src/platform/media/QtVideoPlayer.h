#pragma once

#include "platform/VideoPlayer.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace velmo {

struct QtVideoPlayerFrames;

// Playback through QtMultimedia: a media player with sound whose frames arrive in a video sink on the
// decoder's thread and are painted by a plain widget (a native video window would cover the bubble's outline
// and escape its animations). Only a regular, non-empty file reaches the engine; a load that has not answered
// within the time-out counts as unplayable. After the load the first frame is shown, paused. GUI thread.
class QtVideoPlayer final : public VideoPlayer {
public:
    explicit QtVideoPlayer(const QString& path, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    ~QtVideoPlayer() override;

    Load load() const override { return m_load; }
    QWidget* view() const override;
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    qint64 position() const override;
    qint64 duration() const override;
    void setPosition(qint64 milliseconds) override;

private:
    void finishLoad(bool playable);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
    QPointer<QWidget> m_view;
    std::shared_ptr<QtVideoPlayerFrames> m_frames;
    QTimer m_loadTimer;
    Load m_load = Load::loading;
    bool m_atEnd = false;
};

} // namespace velmo
