#include "theme/TabStrip.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/ThemeClock.h"
#include "theme/VelmoButton.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <numeric>

namespace velmo {

namespace {
    constexpr int kSpacing = 2;
    constexpr Motion::Spring kSelectSpring { 300, 34 };
    constexpr Motion::Spring kHoverSpring { 520, 36 };
} // namespace

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TabStrip::~TabStrip()
{
    if (m_hoverExit)
        ThemeClock::get().cancel(m_hoverExit);
}

QList<VelmoButton*> TabStrip::tabs() const
{
    QList<VelmoButton*> out;
    for (const Tab& t : m_tabs)
        if (t.button)
            out.append(t.button);
    return out;
}

bool TabStrip::isDetached(const VelmoButton* tab) const
{
    for (const Tab& t : m_tabs)
        if (t.button == tab)
            return t.detached;
    return false;
}

void TabStrip::setTabs(const QList<VelmoButton*>& tabs, const QList<int>& priorities)
{
    for (const Tab& t : m_tabs)
        if (t.button && !tabs.contains(t.button.data()))
            t.button->deleteLater();
    m_tabs.clear();
    const qsizetype n = std::min(tabs.size(), priorities.size());
    for (qsizetype i = 0; i < n; ++i) {
        VelmoButton* button = tabs[i];
        if (!button)
            continue;
        button->setParent(this);
        disconnect(button, &VelmoButton::hoverChanged, this, nullptr);
        connect(button, &VelmoButton::hoverChanged, this, [this, button](bool hovering) { hover(button, hovering); });
        button->show();
        m_tabs.append({ button, priorities[i], false });
    }
    // Buttons beyond the priorities are not shown.
    for (qsizetype i = n; i < tabs.size(); ++i)
        if (tabs[i])
            tabs[i]->hide();
    if (m_current && !this->tabs().contains(m_current.data()))
        m_current = nullptr;
    if (m_hoverTarget && !this->tabs().contains(m_hoverTarget.data()))
        m_hoverTarget = nullptr;
    relayout();
    updateGeometry();
}

QSize TabStrip::sizeHint() const
{
    int w = 0;
    int h = 0;
    for (const Tab& t : m_tabs) {
        if (!t.button)
            continue;
        const QSize s = t.button->sizeHint();
        w += s.width() + (w ? kSpacing : 0);
        h = std::max(h, s.height());
    }
    return { w, std::max(h, 24) };
}

QSize TabStrip::minimumSizeHint() const { return { 0, sizeHint().height() }; }

void TabStrip::relayout()
{
    if (m_laying)
        return;
    m_laying = true;
    // Keep the chosen tab and then the most important tabs that fit; equal priorities give way from the end.
    QList<int> order(m_tabs.size());
    std::iota(order.begin(), order.end(), 0);
    const auto rank = [this](int i) {
        return m_current && m_tabs[i].button == m_current ? std::numeric_limits<int>::max() : m_tabs[i].priority;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) > rank(b); });
    int used = 0;
    for (int i : order) {
        Tab& t = m_tabs[i];
        if (!t.button)
            continue;
        const int w = t.button->sizeHint().width();
        const int need = used + (used ? kSpacing : 0) + w;
        t.detached = need > width();
        if (!t.detached)
            used = need;
    }
    int x = 0;
    for (Tab& t : m_tabs) {
        if (!t.button)
            continue;
        t.button->setVisible(!t.detached);
        if (t.detached)
            continue;
        const QSize s = t.button->sizeHint();
        t.button->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
        x += s.width() + kSpacing;
    }
    m_laying = false;
    place(false);
}

void TabStrip::resizeEvent(QResizeEvent*) { relayout(); }

bool TabStrip::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::LayoutRequest:
        relayout();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::DynamicPropertyChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool TabStrip::darkLook() const { return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this); }

QColor TabStrip::indicatorFill() const
{
    return darkLook() ? ViewAppearance::resolved(this, Colors::velmoAccentSoft()) : Colors::velmoPaper();
}

QColor TabStrip::hoverFill() const
{
    return darkLook() ? ViewAppearance::resolved(this, Colors::velmoWashStrong()) : QColor(0, 0, 0, 15);
}

bool TabStrip::indicatorOutlined() const { return !darkLook(); }

bool TabStrip::holdsIndicator(const VelmoButton* tab) const
{
    if (!tab || tab->parentWidget() != this || tab->isHidden())
        return false;
    return !isDetached(tab);
}

void TabStrip::select(VelmoButton* tab)
{
    if (!tab && !m_current)
        return;
    if (tab && tab == m_current && m_indicatorOpacity != 0)
        return;
    const bool animated = m_current && tab && window() && window()->isVisible() && isVisible();
    m_current = tab;
    for (VelmoButton* b : tabs()) {
        b->setSelected(b == tab);
        b->update();
    }
    // A chosen tab that did not fit takes the place of a less important one.
    const auto chosen = std::find_if(m_tabs.begin(), m_tabs.end(), [tab](const Tab& t) { return t.button == tab; });
    if (chosen != m_tabs.end() && chosen->detached) {
        relayout();
        return;
    }
    place(animated);
}

void TabStrip::place(bool animated)
{
    update();
    if (holdsIndicator(m_current)) {
        const QRectF frame = m_current->geometry();
        if (animated) {
            m_indicatorTarget = frame;
            Motion::spring(this, "indicatorRect", frame, kSelectSpring);
        } else if (Motion::isAnimating(this, "indicatorRect")) {
            // A spring under way follows a tab that moved.
            if (frame != m_indicatorTarget) {
                m_indicatorTarget = frame;
                Motion::spring(this, "indicatorRect", frame, kSelectSpring);
            }
        } else {
            m_indicatorTarget = frame;
            Motion::animate(this, "indicatorRect", frame, 0);
        }
        // A fade-in under way is not started again; a fade-out is turned round.
        if (!m_indicatorShown) {
            m_indicatorShown = true;
            Motion::animate(this, "indicatorOpacity", 1.0, 0.18, Motion::curve());
        }
    } else if (m_indicatorShown) {
        m_indicatorShown = false;
        Motion::animate(this, "indicatorOpacity", 0.0, 0.16, Motion::curve());
    }
}

void TabStrip::hover(VelmoButton* tab, bool hovering)
{
    if (m_hoverExit) {
        ThemeClock::get().cancel(m_hoverExit);
        m_hoverExit = 0;
    }
    update();
    if (!hovering) {
        QPointer<TabStrip> self(this);
        m_hoverExit = ThemeClock::get().after(Scheduler::Duration(60), [self] {
            if (!self)
                return;
            self->m_hoverExit = 0;
            self->m_hoverTarget = nullptr;
            Motion::animate(self, "hoverOpacity", 0.0, 0.2, Motion::curve());
        });
        return;
    }
    const QRectF frame = tab->geometry();
    if (m_hoverOpacity != 0 && m_hoverTarget)
        Motion::spring(this, "hoverRect", frame, kHoverSpring);
    else
        Motion::animate(this, "hoverRect", frame, 0);
    m_hoverTarget = tab;
    Motion::animate(this, "hoverOpacity", 1.0, 0.12, Motion::curve());
}

void TabStrip::setIndicatorRect(const QRectF& r)
{
    m_indicatorRect = r;
    update();
}

void TabStrip::setIndicatorOpacity(qreal o)
{
    m_indicatorOpacity = o;
    update();
}

void TabStrip::setHoverRect(const QRectF& r)
{
    m_hoverRect = r;
    update();
}

void TabStrip::setHoverOpacity(qreal o)
{
    m_hoverOpacity = o;
    update();
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (m_hoverOpacity > 0 && !m_hoverRect.isEmpty()) {
        p.setOpacity(m_hoverOpacity);
        p.setBrush(hoverFill());
        const qreal r = m_hoverRect.height() / 2;
        p.drawRoundedRect(m_hoverRect, r, r);
    }
    if (m_indicatorOpacity > 0 && !m_indicatorRect.isEmpty()) {
        const qreal r = m_indicatorRect.height() / 2;
        if (indicatorOutlined()) {
            // A soft shadow one point below: a few widening rings of falling alpha.
            for (int i = 3; i >= 1; --i) {
                p.setOpacity(m_indicatorOpacity * 0.14 / 3);
                p.setBrush(Qt::black);
                const QRectF s = m_indicatorRect.translated(0, 1).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6);
                p.drawRoundedRect(s, r + i * 0.6, r + i * 0.6);
            }
        }
        p.setOpacity(m_indicatorOpacity);
        p.setBrush(indicatorFill());
        if (indicatorOutlined())
            p.setPen(QPen(QColor(0, 0, 0, 18), 0.5));
        p.drawRoundedRect(m_indicatorRect.adjusted(0.25, 0.25, -0.25, -0.25), r, r);
    }
}

} // namespace velmo
