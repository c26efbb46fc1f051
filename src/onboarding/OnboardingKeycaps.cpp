/*
 * Draws a shortcut as a row of keycaps and presses them one after another whenever the widget is
 * shown or gets a visibly different shortcut. play schedules one setPressed call per cap and a
 * last one that releases the row; setPressed springs a depth per cap, held in dynamic properties,
 * and paintEvent turns that depth into a sunken cap and a smaller shadow. Cap indexes follow the
 * order of caps(), so pending tasks are cancelled by stop before a new run begins.
 */
#include "onboarding/OnboardingKeycaps.h"

#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmo {

namespace {
    QFont onboardingCapFont(const OnboardingKeycaps::Metrics& m)
    {
        return ThemeFonts::system(m.fontSize, QFont::Medium);
    }
    constexpr int kOnboardingCapShadowRoom = 3;
    // restAtOnce finds these properties by the same "capDepth" prefix, so the two must change
    // together.
    QByteArray onboardingCapDepthName(int index) { return "capDepth" + QByteArray::number(index); }
} // namespace

OnboardingKeycaps::Metrics OnboardingKeycaps::metrics(Size size)
{
    if (size == Size::large)
        return { 52, 8, 20, 18, 11 };
    return { 26, 4, 12, 9, 6 };
}

OnboardingKeycaps::OnboardingKeycaps(Scheduler& scheduler, const KeyShortcut& shortcut, Size size, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_shortcut(shortcut)
    , m_size(size)
{
    setAccessibleName(QStringLiteral("Shortcut ") + m_shortcut.display());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

OnboardingKeycaps::~OnboardingKeycaps()
{
    // The pending callbacks capture this, so none may outlive the widget.
    for (Scheduler::TaskId id : m_tasks)
        m_scheduler.cancel(id);
}

// Modifiers come in this fixed order with the key last, which is also the order of pressing. The
// key's cap is added unconditionally, so the list is never empty.
QStringList OnboardingKeycaps::caps() const
{
    QStringList labels;
    if (m_shortcut.modifiers & KeyShortcut::command)
        labels << PlatformTexts::commandKeyName();
    if (m_shortcut.modifiers & KeyShortcut::option)
        labels << PlatformTexts::optionKeyName();
    if (m_shortcut.modifiers & KeyShortcut::shift)
        labels << PlatformTexts::shiftKeyName();
    if (m_shortcut.modifiers & KeyShortcut::control)
        labels << PlatformTexts::controlKeyName();
    labels << PlatformTexts::keyCapName(m_shortcut.key);
    return labels;
}

QList<QRectF> OnboardingKeycaps::capRects() const
{
    const Metrics m = metrics(m_size);
    const QFontMetricsF fm(onboardingCapFont(m));
    QList<QRectF> rects;
    qreal x = 0;
    for (const QString& label : caps()) {
        qreal w = m.height;
        // A one-character label gets a square cap; a longer one widens to its text plus padding on
        // both sides, but not below the cap's height.
        if (label.size() > 1)
            w = std::max<qreal>(m.height, std::ceil(fm.horizontalAdvance(label)) + 2 * m.extraWidth);
        rects << QRectF(x, 0, w, m.height);
        x += w + m.spacing;
    }
    return rects;
}

QSize OnboardingKeycaps::sizeHint() const
{
    const QList<QRectF> rects = capRects();
    const qreal width = rects.isEmpty() ? 0 : rects.last().right();
    // The last cap's right edge carries no trailing gap. The extra 3 below is enough for the
    // shadow at any depth: its offset is 2d for the cap plus 3 - 2d, which is always 3.
    return QSize(int(std::ceil(width)), metrics(m_size).height + kOnboardingCapShadowRoom);
}

void OnboardingKeycaps::setShortcut(const KeyShortcut& shortcut)
{
    // The same text means the same caps, so the new value is stored without restarting the
    // animation.
    if (shortcut.display() == m_shortcut.display()) {
        m_shortcut = shortcut;
        return;
    }
    m_shortcut = shortcut;
    setAccessibleName(QStringLiteral("Shortcut ") + m_shortcut.display());
    // Tasks scheduled for the old caps hold indexes into that row, so they go even when the widget
    // is hidden and play is not called.
    stop();
    updateGeometry();
    update();
    if (isVisible())
        play();
}

// A cap not yet pressed has no property, and the invalid variant reads as 0, which is fully up.
qreal OnboardingKeycaps::depth(int index) const { return property(onboardingCapDepthName(index)).toReal(); }

void OnboardingKeycaps::setPressed(int index)
{
    m_pressed = index;
    // A cap goes down with a quick bouncy spring; the row comes back with a softer one.
    const Motion::Spring spring
        = index < 0 ? Motion::springFromResponse(0.3, 0.75) : Motion::springFromResponse(0.18, 0.7);
    const int count = int(caps().size());
    for (int i = 0; i < count; ++i) {
        const QByteArray name = onboardingCapDepthName(i);
        // Gives the spring a real number to start from the first time a cap is used.
        if (!property(name).isValid())
            setProperty(name, 0.0);
        // Pressing one cap releases the others in the same pass; -1 matches no index, so the whole
        // row rises.
        Motion::spring(this, name, i == index ? 1.0 : 0.0, spring);
    }
    update();
}

void OnboardingKeycaps::restAtOnce()
{
    m_pressed = -1;
    // Every cap there ever was, so that a cap of a longer shortcut shown before never stays down.
    for (const QByteArray& name : dynamicPropertyNames())
        if (name.startsWith("capDepth"))
            Motion::animate(this, name, 0.0, 0);
    update();
}

void OnboardingKeycaps::stop()
{
    for (Scheduler::TaskId id : m_tasks)
        m_scheduler.cancel(id);
    m_tasks.clear();
    restAtOnce();
}

bool OnboardingKeycaps::event(QEvent* event)
{
    // Every step of a depth animation arrives as this event, which is what repaints the moving
    // caps.
    if (event->type() == QEvent::DynamicPropertyChange)
        update();
    return QWidget::event(event);
}

void OnboardingKeycaps::play()
{
    stop();
    // Tested after stop, so under reduced motion the caps are left up and nothing is scheduled.
    if (VelmoTheme::reduceMotion())
        return;
    using std::chrono::milliseconds;
    const int count = int(caps().size());
    for (int i = 0; i < count; ++i)
        m_tasks << m_scheduler.after(milliseconds(450 + 110 * i), this, [this, i] { setPressed(i); });
    // With three caps the presses fall at 450, 560 and 670 ms and the release at 960, so the last
    // cap stays down for 290 ms.
    m_tasks << m_scheduler.after(milliseconds(450 + 110 * count + 180), this, [this] {
        m_tasks.clear();
        setPressed(-1);
    });
}

void OnboardingKeycaps::showEvent(QShowEvent*) { play(); }

void OnboardingKeycaps::hideEvent(QHideEvent*) { stop(); }

void OnboardingKeycaps::paintEvent(QPaintEvent*)
{
    const Metrics m = metrics(m_size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(onboardingCapFont(m));
    const QColor shadow = ViewAppearance::resolved(this, Colors::velmoShadow());
    const QColor body = ViewAppearance::resolved(this, SettingsPalette::card());
    const QColor ink = ViewAppearance::resolved(this, SettingsPalette::ink());
    const QStringList labels = caps();
    const QList<QRectF> rects = capRects();
    const qreal left = (width() - (rects.isEmpty() ? 0 : rects.last().right())) / 2;
    for (int i = 0; i < rects.size(); ++i) {
        // Down, a cap sinks 2 points onto its shadow, which shrinks and pales.
        const qreal d = depth(i);
        const QRectF cap = rects[i].translated(left, 2 * d);
        QColor s = shadow;
        // Alpha goes from 0.16 at rest to 0.05 when down; the clamp covers a bouncy spring that
        // overshoots either end.
        s.setAlphaF(float(std::clamp(0.16 - 0.11 * d, 0.0, 0.2)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(s);
        painter.drawRoundedRect(cap.translated(0, 3 - 2 * d), m.radius, m.radius);
        painter.setBrush(body);
        painter.drawRoundedRect(cap, m.radius, m.radius);
        painter.setPen(ink);
        painter.drawText(cap, Qt::AlignCenter, labels[i]);
    }
}

} // namespace velmo
