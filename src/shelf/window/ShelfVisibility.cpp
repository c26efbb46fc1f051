#include "shelf/window/ShelfVisibility.h"

#include "platform/FutureReply.h"
#include "platform/SettingsStore.h"
#include "theme/Motion.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <cmath>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcShelfMotion, "app.velmo.shelf.motion", QtWarningMsg)
}

ShelfVisibility::ShelfVisibility(Services services, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    if (m_s.ownPid == 0)
        m_s.ownPid = QCoreApplication::applicationPid();
}

ShelfVisibility::~ShelfVisibility()
{
    for (Scheduler::TaskId* task : { &m_fallback, &m_fadeEnd, &m_permissionTimer, &m_permissionHide, &m_staggerFrame })
        cancel(*task);
}

void ShelfVisibility::cancel(Scheduler::TaskId& task)
{
    if (task != 0)
        m_s.scheduler.cancel(task);
    task = 0;
}

QDateTime ShelfVisibility::now() const { return m_s.clock ? m_s.clock() : QDateTime::currentDateTimeUtc(); }
bool ShelfVisibility::reduceMotion() const { return m_s.reduceMotion && m_s.reduceMotion(); }
bool ShelfVisibility::compositing() const { return !m_s.compositing || m_s.compositing(); }
bool ShelfVisibility::isOpen() const { return m_s.host.isWindowVisible() && !m_dismissing; }

QString ShelfVisibility::signature(const QList<MissingPermission>& missing)
{
    QStringList parts;
    for (const MissingPermission& entry : missing) {
        const QString name = entry.kind == MissingPermission::Kind::accessibility ? QStringLiteral("accessibility")
                                                                                  : QStringLiteral("clipboard");
        parts << name + QLatin1Char(':') + entry.features.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char('|'));
}

QRect ShelfVisibility::towardsEdge(const QRect& frame, ShelfEdge edge, int distance)
{
    switch (edge) {
    case ShelfEdge::bottom:
        return frame.translated(0, distance);
    case ShelfEdge::top:
        return frame.translated(0, -distance);
    case ShelfEdge::left:
        return frame.translated(-distance, 0);
    case ShelfEdge::right:
        return frame.translated(distance, 0);
    }
    return frame;
}

void ShelfVisibility::rememberFrontmostApplication()
{
    const std::optional<RunningApplication> front = m_s.front.frontmost();
    if (front && front->pid == m_s.ownPid)
        return; // one of our own windows is in front: keep what was remembered
    m_previousApp = front;
    m_previousWindow = m_s.front.activeWindow();
    m_s.host.setPasteTarget(front);
}

void ShelfVisibility::toggle(bool animated)
{
    if (m_pending) {
        // The hot key again while the shelf waits for its list: it never opens.
        const QRect placed = m_pending->placement.frame;
        m_pending.reset();
        ++m_transition;
        cancel(m_fallback);
        // A show that came during a fade-out left the window mapped: end the hide it had replaced.
        if (m_s.host.isWindowVisible()) {
            cancel(m_fadeEnd);
            m_dismissing = false;
            m_s.host.orderOut(placed);
        }
        return;
    }
    if (isOpen())
        hide(false);
    else
        show(animated); // a shelf that is still fading out comes back
}

void ShelfVisibility::show(bool animated)
{
    rememberFrontmostApplication();
    ++m_transition;
    m_s.host.acceptMouseEvents();
    if (isOpen()) {
        m_s.host.activateWindow();
        m_s.front.activate(m_s.host.windowId());
        return;
    }
    const bool wasFading = m_dismissing;
    m_dismissing = false;
    cancel(m_fadeEnd); // the new token already makes the fade's end a no-op
    m_s.host.clearSelection();
    const double seen = m_s.defaults.numberValue(lastSeenKey).value_or(0);
    m_s.host.setFreshCutoff(QDateTime::fromMSecsSinceEpoch(
        std::isfinite(seen) && std::abs(seen) < 1e13 ? qint64(seen * 1000) : 0, Qt::UTC));

    const std::optional<ShelfPlacement> placement = m_s.host.placement();
    if (!placement) {
        // No screen to open on: the shelf stays hidden, also when it was fading out.
        if (wasFading && m_s.host.isWindowVisible())
            m_s.host.orderOut(m_s.host.windowFrame());
        return;
    }
    m_s.host.applyDefaultList();
    m_s.host.placeWindow(*placement);
    const quint64 token = m_transition;
    m_pending = PendingPresent { *placement, animated, token };

    // Whichever comes first presents: the first page, or the fallback for a load that is slow or silent.
    cancel(m_fallback);
    m_fallback = m_s.scheduler.after(presentFallback, this, [this, token] {
        m_fallback = 0;
        presentPending(token);
    });
    whenReady(m_s.host.loadFirstPage(), this, [this, token] { presentPending(token); });
}

void ShelfVisibility::presentPending(quint64 token)
{
    // A completion of an older show never presents a newer one before its own list is there.
    if (!m_pending || m_pending->token != m_transition || token != m_pending->token)
        return;
    const PendingPresent pending = *m_pending;
    m_pending.reset();
    cancel(m_fallback);
    present(pending);
}

void ShelfVisibility::present(const PendingPresent& pending)
{
    m_s.host.renderFirstPage();
    const bool motion = pending.animated && !reduceMotion();
    // Without a compositor a fade would show as a jump: the window is simply there.
    const bool slide = motion && compositing();
    const QRect target = pending.placement.frame;
    qCDebug(lcShelfMotion) << (slide ? "shelf shows sliding in" : "shelf shows in place");
    if (slide)
        m_s.host.orderFront(towardsEdge(target, pending.placement.edge, openOffset), 0);
    else
        m_s.host.orderFront(target, 1);
    // Asked as a task bar would ask: focus-stealing prevention must not keep the shelf from the keys.
    m_s.front.activate(m_s.host.windowId());
    updatePermissions();
    if (slide)
        m_s.host.animateWindow(target, 1, openSeconds, Motion::curve());
    // The cards enter one by one while the window fades in; a window that is simply there shows them in its
    // first frame.
    if (slide)
        startStagger();
}

void ShelfVisibility::hide(bool restoreFocus)
{
    m_pending.reset(); // a pending show is dropped even when the shelf is hidden
    cancel(m_fallback);
    if (!m_s.host.isWindowVisible() || m_dismissing)
        return;
    m_dismissing = true;
    // Not stored, the next show marks as new what was new before this one: nothing is lost, and the store tells
    // why.
    static_cast<void>(m_s.defaults.setValue(lastSeenKey, double(now().toMSecsSinceEpoch()) / 1000.0));
    stopStagger();
    m_s.host.closeTransients();
    cancel(m_permissionTimer);
    // The request goes out before the window does; a window manager that refuses it changes nothing here.
    if (restoreFocus && m_previousWindow != 0)
        m_s.front.activate(m_previousWindow);

    const quint64 token = m_transition;
    const QRect frame = m_s.host.windowFrame();
    if (reduceMotion() || !compositing() || m_s.host.windowOpacity() <= 0.05) {
        finishHide(token, frame);
        return;
    }
    const ShelfEdge edge = m_s.host.layoutEdge().value_or(ShelfEdge::bottom);
    m_s.host.animateWindow(towardsEdge(frame, edge, closeOffset), 0, closeSeconds, Motion::exit());
    cancel(m_fadeEnd);
    m_fadeEnd = m_s.scheduler.after(Scheduler::Duration(qRound(closeSeconds * 1000)), this, [this, token, frame] {
        m_fadeEnd = 0;
        finishHide(token, frame);
    });
}

void ShelfVisibility::finishHide(quint64 token, const QRect& frame)
{
    if (token != m_transition)
        return; // a show came in between: the window is its now
    m_s.host.orderOut(frame);
    m_dismissing = false;
}

void ShelfVisibility::updatePermissions()
{
    const QString signature = ShelfVisibility::signature(m_s.host.missingPermissions());
    if (signature != m_permissionSignature) {
        m_permissionSignature = signature;
        cancel(m_permissionHide);
        if (!signature.isEmpty()) {
            m_s.host.fadePermissionButton(1, permissionFadeSeconds);
        } else {
            m_s.host.fadePermissionButton(0, permissionFadeSeconds);
            m_permissionHide = m_s.scheduler.after(permissionHideDelay, this, [this] {
                m_permissionHide = 0;
                if (m_permissionSignature.isEmpty())
                    m_s.host.hidePermissionButton();
            });
        }
        m_s.host.updateStatusVisibility();
    }
    if (!signature.isEmpty() && isOpen()) {
        if (m_permissionTimer == 0)
            m_permissionTimer = m_s.scheduler.after(permissionPeriod, this, [this] { tickPermissions(); });
    } else {
        cancel(m_permissionTimer);
    }
}

void ShelfVisibility::tickPermissions()
{
    m_permissionTimer = 0;
    if (!isOpen())
        return;
    updatePermissions(); // schedules the next tick while something is still missing
    if (m_permissionSignature.isEmpty())
        m_s.host.reload();
}

void ShelfVisibility::startStagger()
{
    stopStagger();
    m_stagger.emplace(m_s.host.visibleCardCount());
    m_staggerStart = m_s.scheduler.now();
    stepStagger();
}

void ShelfVisibility::stepStagger()
{
    m_staggerFrame = 0;
    if (!m_stagger)
        return;
    const double seconds = double((m_s.scheduler.now() - m_staggerStart).count()) / 1000.0;
    if (seconds >= m_stagger->duration()) {
        m_stagger.reset();
        m_s.host.setCardEntries({});
        return;
    }
    QList<CardEntry> entries;
    for (int i = 0; i < m_stagger->count(); ++i)
        entries.append(m_stagger->entry(i, seconds));
    m_s.host.setCardEntries(entries);
    m_staggerFrame = m_s.scheduler.after(frameInterval, this, [this] { stepStagger(); });
}

void ShelfVisibility::stopStagger()
{
    cancel(m_staggerFrame);
    if (!m_stagger)
        return;
    m_stagger.reset();
    m_s.host.setCardEntries({});
}

} // namespace velmo
