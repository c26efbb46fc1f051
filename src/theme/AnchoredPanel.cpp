#include "theme/AnchoredPanel.h"

#include "platform/PointerWatch.h"
#include "theme/ThemePointer.h"

#include "theme/AnchoredSurface.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace velmo {

namespace {
    int g_openCount = 0;
    // The entrance: the panel grows from 96 % of its size about the point that faces its anchor.
    constexpr qreal kPanelEntranceScale = 0.96;
    constexpr Motion::Spring kPanelEntranceSpring { 520, 36 };

    // Open panels, the most recently shown last: Escape closes the top one only.
    QList<AnchoredPanel*>& stack()
    {
        static QList<AnchoredPanel*> panels;
        return panels;
    }
} // namespace

AnchoredPanel::AnchoredPanel(QObject* parent)
    : QObject(parent)
    , m_surface(new AnchoredSurface)
{
}

AnchoredPanel::~AnchoredPanel()
{
    stack().removeAll(this);
    if (m_filtering && qApp)
        qApp->removeEventFilter(this);
    stopPointerWatch();
    if (m_finishTask)
        ThemeClock::get().cancel(m_finishTask);
    if (m_counted)
        g_openCount = std::max(g_openCount - 1, 0);
    delete m_surface;
}

int AnchoredPanel::openCount() { return g_openCount; }

qreal AnchoredPanel::tintAlpha()
{
    if (VelmoTheme::reduceTransparency())
        return 1.0;
    return VelmoTheme::night() ? 0.8 : 0.9;
}

QWidget* AnchoredPanel::window() const { return m_surface; }

bool AnchoredPanel::isOpen() const { return m_surface->isVisible(); }

void AnchoredPanel::toggle(QWidget* content, QWidget* anchor, Edge edge)
{
    if (isOpen() && !m_closing)
        close();
    else
        show(content, anchor, edge);
}

void AnchoredPanel::setTakesKeyboard(bool on)
{
    m_takesKeyboard = on;
    m_surface->setWindowFlag(Qt::WindowDoesNotAcceptFocus, !on);
    m_surface->setAttribute(Qt::WA_ShowWithoutActivating, !on);
    // Window managers give no keyboard to a pop-up menu.
    m_surface->setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu, !on);
}

void AnchoredPanel::show(QWidget* content, QWidget* anchor, Edge edge)
{
    if (!content || !anchor || !anchor->isVisible())
        return; // an anchor that is not in a shown window
    m_anchor = anchor;
    m_anchorWindow = anchor->window();
    m_closing = false; // a close still fading will not finish
    ++m_generation;
    if (m_finishTask) {
        ThemeClock::get().cancel(m_finishTask);
        m_finishTask = 0;
    }

    const QSize size = content->size();
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    std::optional<QRect> visible;
    if (const QScreen* screen = m_anchorWindow->screen())
        visible = screen->availableGeometry();
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        visible = primary->availableGeometry();
    const auto placed
        = PopoverPlacement::place(a, size, edge, visible, m_anchorWindow->property("velmoStatusBar").toBool());
    m_side = placed.side;
    // A panel cut to the room it has scrolls its content (and is as much wider as the scroll bar).
    m_surface->setContent(content, placed.frame.height() < size.height() ? placed.frame.height() : 0);
    QRect frame = placed.frame;
    if (m_surface->width() > frame.width()) {
        const QRect v = visible.value_or(PopoverPlacement::kNoScreen);
        const int extra = m_surface->width() - frame.width();
        frame.setWidth(m_surface->width());
        frame.moveLeft(std::max(v.left() + PopoverPlacement::kMargin,
            std::min(frame.left() - extra / 2, v.left() + v.width() - frame.width() - PopoverPlacement::kMargin)));
    }
    m_surface->setGeometry(frame);

    // The panel takes the anchor window's look.
    m_surface->setProperty("velmoForcedDark", m_anchorWindow->property("velmoForcedDark"));

    if (!m_counted) {
        m_counted = true;
        ++g_openCount;
    }
    stack().removeAll(this);
    stack().append(this);
    if (!m_filtering) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &AnchoredPanel::appStateChanged,
            Qt::UniqueConnection);
        // The shelf never takes activation, so a click in the application the user works in must be seen
        // on the screen itself.
        m_pointerWatch = ThemePointer::get();
        if (m_pointerWatch) {
            connect(m_pointerWatch, &PointerWatch::pressed, this, &AnchoredPanel::pressedAnywhere);
            m_pointerWatch->start();
        }
        m_filtering = true;
    }

    // Without a compositor a window can neither fade nor scale: it appears at once. Any compositor will do:
    // only translucency needs one that blurs.
    if (VelmoTheme::reduceMotion() || !VelmoTheme::compositing()) {
        m_surface->endEntrance();
        Motion::animate(m_surface, "windowOpacity", 1.0, 0);
        m_surface->show();
    } else {
        m_surface->setWindowOpacity(0);
        // It grows out of the point of its edge that faces the anchor's middle.
        const qreal px = std::clamp<qreal>(a.x() + a.width() / 2.0 - frame.x(), 0, frame.width());
        const qreal py = placed.side == Edge::Below ? 0 : frame.height();
        m_surface->beginEntrance(kPanelEntranceScale, QPointF(px, py));
        m_surface->show();
        Motion::animate(m_surface, "windowOpacity", 1.0, 0.12);
        Motion::spring(m_surface, "entranceScale", 1.0, kPanelEntranceSpring);
    }
    m_surface->raise();
    if (m_takesKeyboard) {
        const QList<QWidget*> controls = content->findChildren<QWidget*>();
        const auto first = std::find_if(controls.cbegin(), controls.cend(), [content](const QWidget* control) {
            return (control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(content) && control->isEnabled();
        });
        if (first != controls.cend())
            (*first)->setFocus(Qt::TabFocusReason);
        m_surface->activateWindow();
    }
}

void AnchoredPanel::close()
{
    if (!isOpen() || m_closing)
        return;
    m_closing = true;
    stack().removeAll(this);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &AnchoredPanel::appStateChanged);
        stopPointerWatch();
        m_filtering = false;
    }
    m_surface->endEntrance();
    const quint64 generation = m_generation;
    if (VelmoTheme::reduceMotion()) {
        finish(generation);
        return;
    }
    Motion::animate(m_surface, "windowOpacity", 0.0, 0.1);
    m_finishTask = ThemeClock::get().after(Scheduler::Duration(100), this, [this, generation] {
        m_finishTask = 0;
        finish(generation);
    });
}

void AnchoredPanel::finish(quint64 generation)
{
    if (generation != m_generation || !m_closing)
        return;
    m_surface->hide();
    Motion::animate(m_surface, "windowOpacity", 1.0, 0);
    m_closing = false;
    if (m_counted) {
        m_counted = false;
        g_openCount = std::max(g_openCount - 1, 0);
    }
    QWidget* active = QApplication::activeWindow();
    if ((!active || active == m_surface) && m_anchorWindow && m_anchorWindow->isVisible())
        m_anchorWindow->activateWindow();
    Q_EMIT closed();
}

void AnchoredPanel::appStateChanged()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        return;
    // A click in another application: close on the next turn.
    QTimer::singleShot(0, this, [this] { close(); });
}

void AnchoredPanel::pressedAnywhere()
{
    // A press in one of our own windows is the event filter's to judge; one anywhere else closes.
    const QPoint at = QCursor::pos();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->frameGeometry().contains(at))
            return;
    QTimer::singleShot(0, this, [this] { close(); });
}

void AnchoredPanel::stopPointerWatch()
{
    if (!m_pointerWatch)
        return;
    disconnect(m_pointerWatch, &PointerWatch::pressed, this, &AnchoredPanel::pressedAnywhere);
    m_pointerWatch->stop();
    m_pointerWatch = nullptr;
}

bool AnchoredPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!isOpen() || m_closing)
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // The sheet came to the front: its control of the keyboard has it (the window manager's activation
        // comes after the control was chosen).
        if (!m_takesKeyboard || watched != m_surface)
            return false;
        QWidget* focused = QApplication::focusWidget();
        if (QWidget* control = m_surface->focusWidget(); control && (!focused || !m_surface->isAncestorOf(focused)))
            control->setFocus(Qt::ActiveWindowFocusReason);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (stack().isEmpty() || stack().last() != this || !watched->isWidgetType())
            return false;
        if (event->type() == QEvent::KeyPress && m_keys && key->key() != Qt::Key_Escape) {
            if (m_keys->popoverKey(key))
                return true;
        }
        if (key->key() != Qt::Key_Escape)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // keep Escape from turning into a shortcut; the key press follows
            return false;
        }
        close();
        return true; // swallowed
    }
    case QEvent::MouseButtonPress: {
        if (!watched->isWidgetType())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (target->window() == m_surface)
            return false; // inside the panel
        const bool onAnchor = m_anchor && qobject_cast<QAbstractButton*>(m_anchor.data())
            && target->window() == m_anchor->window()
            && m_anchor->rect().contains(m_anchor->mapFromGlobal(mouse->globalPosition().toPoint()));
        close();
        return onAnchor; // the anchor button must not reopen what it just closed
    }
    default:
        return false;
    }
}

} // namespace velmo
