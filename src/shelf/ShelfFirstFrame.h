#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velmo {

// Times the shelf's way to the screen: armed by a show request, it logs the first frame painted into the
// window after it (line "shelf first frame after N ms") and reports it. Costs one event filter. GUI thread.
class ShelfFirstFrame final : public QObject {
    Q_OBJECT
public:
    explicit ShelfFirstFrame(QWidget& window, QObject* parent = nullptr);
    ~ShelfFirstFrame() override;

    // A show was asked for: the next painted frame is its first.
    void arm();
    bool armed() const { return m_armed; }

Q_SIGNALS:
    // The window's first frame after a show request was painted and handed to the display.
    void painted(qint64 milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QPointer<QWidget> m_window;
    QElapsedTimer m_sinceRequest;
    bool m_armed = false;
    bool m_reportQueued = false;
};

} // namespace velmo
