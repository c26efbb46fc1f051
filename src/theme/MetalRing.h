#pragma once

#include "platform/Scheduler.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace velmo {

// A thin brushed-metal outline around a rounded rectangle: a slowly turning grey sheen, a brighter glint
// turning faster the other way, and a soft glow around the glint. Its owner paints it over its own picture
// and calls fit() on every resize. It turns only while its host's window is visible and in front (or the
// front window is a panel) and the application is active; otherwise its time is frozen and no frame is
// asked for. Each turn of it is drawn by repainting its host, so it does not turn for ever: for one turn of
// the sheen after it was fitted or its window came to the front, then it rests where it is, asking for no
// frames, until the next fit or return to the front. Under Reduce Motion it rests at fixed angles. GUI
// thread.
class MetalRing final : public QObject {
    Q_OBJECT
public:
    enum class Finish { Silver, Steel };

    static constexpr double kSheenPeriod = 8.8; // seconds per turn
    static constexpr double kGlintPeriod = 5.5;
    static constexpr int kFrameMs = 33; // the ring turns slowly: 30 frames a second are smooth
    // How long the ring turns after it wakes before it comes to rest.
    static constexpr Scheduler::Duration kTurnFor { 8800 };

    MetalRing(Finish finish, const QColor& bloom, QObject* parent = nullptr);
    ~MetalRing() override;

    void setHost(QWidget* host);
    QWidget* host() const { return m_host; }
    void fit(const QSizeF& size, qreal radius, qreal scale);
    void paint(QPainter& painter) const;

    Finish finish() const { return m_finish; }
    QColor bloom() const { return m_bloom; }
    QPainterPath path() const { return m_path; }
    qreal cornerRadius() const { return m_corner; }
    qreal sheenLineWidth() const { return 2 * m_scale; }
    qreal glintLineWidth() const { return 3 * m_scale; }
    // Angles in degrees at the ring's own time (counter-clockwise positive).
    qreal sheenAngle() const;
    qreal glintAngle() const;
    bool paused() const { return m_paused; }
    // Resting after its turn (not paused: it wakes at the next fit or return to the front).
    bool atRest() const { return m_atRest; }
    // Frames asked of the host since the ring was made.
    quint64 frames() const { return m_frames; }

    static QList<QColor> stops(Finish finish);
    static qreal glowOpacity(Finish finish);
    // Re-decides every fitted ring's pause state (window and application changes call it).
    static void updateAll();

private:
    void animate();
    void updatePause();
    bool shouldRun() const;
    void scheduleFrame();
    // Starts a new turn (or lengthens the one running) from the angles shown now.
    void wake();
    void frame();
    double localSeconds() const;

    Finish m_finish;
    QColor m_bloom;
    QPointer<QWidget> m_host;
    QSizeF m_size;
    qreal m_radius = 0;
    qreal m_scale = 1;
    QPainterPath m_path;
    qreal m_corner = 0;
    bool m_fitted = false;
    bool m_paused = false;
    bool m_spinning = false; // "spin" animations present
    bool m_resting = false; // Reduce Motion angles
    Scheduler::Duration m_offset { 0 }; // local time frozen at the last pause
    Scheduler::Duration m_resumedAt { 0 };
    Scheduler::TaskId m_frameTask = 0;
    bool m_atRest = false; // the turn is over: the time stands still without a pause
    Scheduler::Duration m_turnEnds { 0 };
    quint64 m_frames = 0;
};

} // namespace velmo
