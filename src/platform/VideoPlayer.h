#pragma once

#include <QObject>

class QWidget;

namespace velmo {

// One movie file played in a picture view of its own. It loads the file at once and tells once whether it can
// be played; it never starts by itself. GUI thread; its signals are emitted on the GUI thread.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    enum class Load { loading, playable, unplayable };

    using QObject::QObject;

    virtual Load load() const = 0;
    // The movie's picture; the caller places it and may reparent it. It shows nothing until a frame is ready.
    virtual QWidget* view() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Milliseconds from the start; the duration is 0 while unknown.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;

Q_SIGNALS:
    // Once per player, when the file is known to play or not.
    void loadFinished(bool playable);
    void playingChanged(bool playing);
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
};

} // namespace velmo
