/*
 * Strokes a rounded rectangle with two conical gradients that turn in opposite directions. The
 * angles come from elapsed time, not from a count of frames, so a late frame causes no drift. fit
 * builds the path and starts a turn of limited length; frame then repaints the host and books the
 * next frame until the turn is over. Window and application changes reach the fitted rings through
 * updateAll, which pauses or resumes them. m_offset holds the time already turned, so motion
 * continues from the same angles after a pause or a rest.
 */
#include "theme/MetalRing.h"

#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QConicalGradient>
#include <QPainter>
#include <QWidget>
#include <cmath>

namespace velmo {

namespace {
    QList<MetalRing*>& live()
    {
        static QList<MetalRing*> rings;
        return rings;
    }

    // Window and application changes that may start or stop the rings.
    class WindowObserver final : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
                // The filter is installed on the application and sees events of all its objects;
                // those of child widgets are passed over here.
                if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                    MetalRing::updateAll();
                break;
            default:
                break;
            }
            return false;
        }
    };

    void observeWindows()
    {
        static bool observing = false;
        // Without an application the flag stays false, so a later fit tries again.
        if (observing || !qApp)
            return;
        observing = true;
        auto* observer = new WindowObserver;
        observer->setParent(qApp);
        qApp->installEventFilter(observer);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, observer, [] { MetalRing::updateAll(); });
    }

    QColor hex(quint32 v) { return QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

    bool isPanel(const QWidget* window)
    {
        if (!window)
            return false;
        const Qt::WindowType type = window->windowType();
        // An active tool window, popup or marked panel does not stop the rings in other windows;
        // shouldRun relies on this.
        return type == Qt::Tool || type == Qt::Popup || window->property("velmoPanel").toBool();
    }
} // namespace

MetalRing::MetalRing(Finish finish, const QColor& bloom, QObject* parent)
    : QObject(parent)
    , m_finish(finish)
    , m_bloom(bloom)
{
}

MetalRing::~MetalRing()
{
    live().removeAll(this);
    if (m_frameTask)
        ThemeClock::get().cancel(m_frameTask);
}

QList<QColor> MetalRing::stops(Finish finish)
{
    // Each table begins and ends with the same colour, so the gradient closes without a seam.
    static const quint32 silver[]
        = { 0x5C6270, 0xE8EBF1, 0x9AA0AD, 0x4A4F5A, 0xC7CCD6, 0xFFFFFF, 0x7C8290, 0x585D69, 0xD9DDE5, 0x5C6270 };
    static const quint32 steel[]
        = { 0x4A505C, 0xD5DAE3, 0x7D8391, 0x3A3F49, 0xB4BAC6, 0xFFFFFF, 0x666C79, 0x464B56, 0xC7CCD6, 0x4A505C };
    QList<QColor> out;
    // Both tables must have the same length: only then does the conditional yield an array that
    // the loop can walk.
    for (quint32 v : finish == Finish::Silver ? silver : steel)
        out.append(hex(v));
    return out;
}

qreal MetalRing::glowOpacity(Finish finish) { return finish == Finish::Silver ? 1.0 : 0.9; }

void MetalRing::setHost(QWidget* host)
{
    m_host = host;
    if (m_fitted)
        updatePause();
}

void MetalRing::fit(const QSizeF& size, qreal radius, qreal scale)
{
    observeWindows();
    if (!live().contains(this))
        live().append(this);
    m_size = size.expandedTo(QSizeF(0, 0));
    m_radius = radius;
    m_scale = scale;
    m_path = QPainterPath();
    const QRectF r = QRectF(QPointF(0, 0), m_size).adjusted(1, 1, -1, -1);
    if (r.width() > 0 && r.height() > 0) {
        // The path lies 1 inside the bounds, so its radius is 1 less, limited to half the shorter
        // side. For 40 by 24 with radius 20, the inset is 38 by 22 and the corner becomes 11
        // instead of 19.
        m_corner = std::clamp(radius - 1, 0.0, std::min(r.width(), r.height()) / 2);
        m_path.addRoundedRect(r, m_corner, m_corner);
    }
    m_fitted = true;
    // animate starts a ring that is not yet turning, updatePause fits it to the window's state,
    // and wake extends a running turn. A repeated fit therefore does not reset the angles.
    animate();
    updatePause();
    wake();
}

double MetalRing::localSeconds() const
{
    // Time since m_resumedAt counts only while the ring runs: an offset of 1500 ms and 250 ms
    // since then give 1.75 s.
    Scheduler::Duration t = m_offset;
    if (!m_paused && m_spinning && !m_atRest)
        t += ThemeClock::get().now() - m_resumedAt;
    return t.count() / 1000.0;
}

qreal MetalRing::sheenAngle() const
{
    if (m_resting)
        return 36;
    return std::fmod(360.0 * localSeconds() / kSheenPeriod, 360.0);
}

qreal MetalRing::glintAngle() const
{
    if (m_resting)
        return -45;
    // The minus sign turns the glint against the sheen.
    return -std::fmod(360.0 * localSeconds() / kGlintPeriod, 360.0);
}

void MetalRing::animate()
{
    if (VelmoTheme::reduceMotion()) {
        m_spinning = false;
        m_resting = true;
        if (m_frameTask)
            ThemeClock::get().cancel(m_frameTask);
        m_frameTask = 0;
        m_offset = Scheduler::Duration(0);
        return;
    }
    m_resting = false;
    if (m_spinning)
        return; // keeps turning without a jump
    m_spinning = true;
    m_atRest = false;
    m_offset = Scheduler::Duration(0);
    m_resumedAt = ThemeClock::get().now();
    m_turnEnds = m_resumedAt + kTurnFor;
    scheduleFrame();
}

void MetalRing::wake()
{
    if (!m_spinning || m_paused)
        return;
    const Scheduler::Duration now = ThemeClock::get().now();
    if (m_atRest) {
        m_atRest = false;
        m_resumedAt = now; // continues from the angles it rests at
    }
    m_turnEnds = now + kTurnFor;
    scheduleFrame();
}

bool MetalRing::shouldRun() const
{
    if (!m_host)
        return false;
    const QWidget* window = m_host->window();
    if (!window || !window->isVisible() || !m_host->isVisible() || window->isMinimized())
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWidget* active = QApplication::activeWindow();
    // With no active window both tests fail, since window is not null here.
    return active == window || isPanel(active);
}

void MetalRing::updatePause()
{
    const bool wanted = !shouldRun();
    // Repeated events without a real change stop here and do not lengthen the turn.
    if (wanted == m_paused)
        return;
    if (wanted) {
        // The offset is saved before m_paused is set, because localSeconds drops the running time
        // once the flag is on. frame keeps the same order with m_atRest.
        m_offset = Scheduler::Duration(qint64(std::llround(localSeconds() * 1000)));
        m_paused = true;
        if (m_frameTask)
            ThemeClock::get().cancel(m_frameTask);
        m_frameTask = 0;
    } else {
        m_paused = false;
        m_atRest = false;
        m_resumedAt = ThemeClock::get().now();
        m_turnEnds = m_resumedAt + kTurnFor;
        scheduleFrame();
    }
}

void MetalRing::updateAll()
{
    for (MetalRing* ring : live())
        if (ring->m_fitted)
            ring->updatePause();
}

void MetalRing::scheduleFrame()
{
    // Keeps a single chain of frames: nothing is booked while one is pending or the ring stands
    // still.
    if (m_frameTask || m_paused || !m_spinning || m_atRest)
        return;
    m_frameTask = ThemeClock::get().after(Scheduler::Duration(kFrameMs), this, [this] { frame(); });
}

void MetalRing::frame()
{
    // Cleared first, or scheduleFrame would take this finished task for a pending one and the
    // motion would stop.
    m_frameTask = 0;
    if (m_paused || !m_spinning)
        return;
    if (VelmoTheme::reduceMotion()) { // read at the moment of use: come to rest
        animate();
        if (m_host)
            m_host->update();
        return;
    }
    ++m_frames;
    if (ThemeClock::get().now() >= m_turnEnds) {
        // The turn is over: rest at the angles reached, which the last frame shows.
        m_offset = Scheduler::Duration(qint64(std::llround(localSeconds() * 1000)));
        m_atRest = true;
    }
    if (m_host)
        m_host->update();
    scheduleFrame();
}

void MetalRing::paint(QPainter& p) const
{
    // The path starts at (0, 0), so the caller moves the painter to the ring's corner beforehand.
    if (m_path.isEmpty())
        return;
    const QPointF centre(m_size.width() / 2, m_size.height() / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);

    // Qt's conical gradients start at 3 o'clock and run counter-clockwise; ours start at 12 o'clock.
    QConicalGradient sheen(centre, 90 + sheenAngle());
    const QList<QColor> colours = stops(m_finish);
    for (int i = 0; i < colours.size(); ++i)
        sheen.setColorAt(qreal(i) / (colours.size() - 1), colours[i]);
    p.setPen(QPen(QBrush(sheen), sheenLineWidth()));
    p.drawPath(m_path);

    // The glint is visible between 0.4 and 0.6 of the turn and brightest at 0.5, opposite the
    // gradient's start. At the resting angle of -45 it starts at 45 degrees, so the peak is at
    // 225, the lower left.
    const struct {
        qreal at, alpha;
    } glintStops[] = { { 0, 0 }, { 0.4, 0 }, { 0.46, 0.55 }, { 0.5, 1 }, { 0.54, 0.55 }, { 0.6, 0 }, { 1, 0 } };
    auto glintGradient = [&](const QColor& base, qreal scaleAlpha) {
        QConicalGradient g(centre, 90 + glintAngle());
        for (const auto& s : glintStops) {
            QColor c = base;
            // This replaces the base colour's own alpha. A glow factor of 0.25 * 0.9 = 0.225 makes
            // the 0.55 stops about 0.12.
            c.setAlphaF(std::clamp(s.alpha * scaleAlpha, 0.0, 1.0));
            g.setColorAt(s.at, c);
        }
        return g;
    };
    // The glow: one wider, fainter stroke of the glint in the bloom colour stands in for a blurred shadow.
    p.setPen(QPen(QBrush(glintGradient(m_bloom, 0.25 * glowOpacity(m_finish))), glintLineWidth() + 6 * m_scale));
    p.drawPath(m_path);
    p.setPen(QPen(QBrush(glintGradient(Qt::white, 1.0)), glintLineWidth()));
    p.drawPath(m_path);
    p.restore();
}

} // namespace velmo
