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
    constexpr int kOverflowWidth = 30;
    // On a row too short for the required tabs at their ease, every tab gives up this much of its padding.
    constexpr int kCompactSaving = 8;
    constexpr Motion::Spring kSelectSpring { 300, 34 };
    constexpr Motion::Spring kHoverSpring { 520, 36 };
} // namespace

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent)
    , m_overflow(new VelmoButton(QString(), QStringLiteral("chevron.down"), VelmoButton::Style::Quiet, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_overflow->setObjectName(QStringLiteral("tabOverflow"));
    m_overflow->setFixedSize(kOverflowWidth, kOverflowWidth);
    m_overflow->hide();
    connect(m_overflow, &VelmoButton::clicked, this, [this] { Q_EMIT overflowRequested(m_overflow); });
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

QList<VelmoButton*> TabStrip::detachedTabs() const
{
    QList<VelmoButton*> out;
    for (const Tab& t : m_tabs)
        if (t.button && t.detached)
            out.append(t.button);
    return out;
}

int TabStrip::requiredWidth() const { return heldWidth(0); }

int TabStrip::leastWidth() const
{
    const VelmoButton* kept = m_current;
    int count = 0;
    for (const Tab& t : m_tabs) {
        if (!t.button)
            continue;
        ++count;
        if (!kept)
            kept = t.button;
    }
    if (!kept)
        return 0;
    return kept->sizeHint().width() - kCompactSaving + (count > 1 ? kSpacing + kOverflowWidth : 0);
}

int TabStrip::heldWidth(int saving) const
{
    int width = 0;
    for (const Tab& t : m_tabs)
        if (t.button && (t.priority >= kRequired || t.button == m_current))
            width += t.button->sizeHint().width() - saving + (width ? kSpacing : 0);
    return width;
}

int TabStrip::usedWidth() const
{
    int right = 0;
    for (const Tab& t : m_tabs)
        if (t.button && !t.detached)
            right = std::max(right, t.button->geometry().right() + 1);
    if (!m_overflow->isHidden())
        right = std::max(right, m_overflow->geometry().right() + 1);
    return right;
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

int TabStrip::overflowNeed() const
{
    const bool others
        = std::any_of(m_tabs.begin(), m_tabs.end(), [](const Tab& t) { return t.button && t.priority < kRequired; });
    return others ? kSpacing + kOverflowWidth : 0;
}

QSize TabStrip::minimumSizeHint() const
{
    // The tabs held with their padding cut, and the overflow button when other tabs may have to give way.
    return { heldWidth(kCompactSaving) + overflowNeed(), sizeHint().height() };
}

void TabStrip::relayout()
{
    if (m_laying)
        return;
    m_laying = true;
    // The required tabs first (only a strip too narrow for all of them lets the last ones go), then the chosen
    // tab and the most important of the rest that fit, equal priorities giving way from the end.
    QList<int> order(m_tabs.size());
    std::iota(order.begin(), order.end(), 0);
    // Where the required tabs and the chosen one do not all fit, the chosen one goes before them: the row gave
    // its room to the key guide, and the kind tabs without room are offered with the rest.
    const bool chosenFirst = heldWidth(kCompactSaving) + overflowNeed() > width();
    const auto rank = [this, chosenFirst](int i) {
        const bool chosen = m_current && m_tabs[i].button == m_current;
        if (chosen && chosenFirst)
            return std::numeric_limits<int>::max();
        if (m_tabs[i].priority >= kRequired)
            return std::numeric_limits<int>::max() - 1;
        if (chosen)
            return std::numeric_limits<int>::max() - 2;
        return m_tabs[i].priority;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) > rank(b); });
    m_compact = requiredWidth() + overflowNeed() > width();
    const auto tabWidth
        = [this](const Tab& t) { return t.button->sizeHint().width() - (m_compact ? kCompactSaving : 0); };
    const auto fit = [&](int room) {
        int used = 0;
        bool any = false;
        for (int i : order) {
            Tab& t = m_tabs[i];
            if (!t.button)
                continue;
            const int need = used + (used ? kSpacing : 0) + tabWidth(t);
            t.detached = need > room;
            any = any || t.detached;
            if (!t.detached)
                used = need;
        }
        return any;
    };
    // Tabs that do not fit leave room for the button that offers them.
    const bool overflowing = fit(width()) && fit(width() - kSpacing - kOverflowWidth);
    int x = 0;
    for (Tab& t : m_tabs) {
        if (!t.button)
            continue;
        t.button->setVisible(!t.detached);
        if (t.detached)
            continue;
        const QSize s(tabWidth(t), t.button->sizeHint().height());
        t.button->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
        x += s.width() + kSpacing;
    }
    m_overflow->setVisible(overflowing);
    m_overflow->setGeometry(x, (height() - kOverflowWidth) / 2, kOverflowWidth, kOverflowWidth);
    m_laying = false;
    place(false);
}

void TabStrip::resizeEvent(QResizeEvent*) { relayout(); }

bool TabStrip::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::LayoutRequest:
        // A tab changed its width (a count, a title): the owner may give the strip other room.
        Q_EMIT roomWanted();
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

QColor TabStrip::indicatorEdge() const { return ViewAppearance::resolved(this, Colors::velmoAccentText()); }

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
        Q_EMIT roomWanted();
        relayout();
        return;
    }
    place(animated);
}

void TabStrip::place(bool animated)
{
    update();
    // A chosen tab that has no room even so is held by the overflow button that offers it.
    QWidget* holder = holdsIndicator(m_current) ? static_cast<QWidget*>(m_current.data()) : nullptr;
    if (!holder && m_current && isDetached(m_current) && !m_overflow->isHidden())
        holder = m_overflow;
    m_overflow->setSelected(holder == m_overflow);
    if (holder) {
        const QRectF frame = holder->geometry();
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
        m_hoverExit = ThemeClock::get().after(Scheduler::Duration(60), this, [this] {
            m_hoverExit = 0;
            m_hoverTarget = nullptr;
            Motion::animate(this, "hoverOpacity", 0.0, 0.2, Motion::curve());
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
        // The chosen tab stands out from the strip by its accent edge (a near-white pill on the light shelf
        // would not); a hovered tab only washes, so it never looks more chosen than the chosen one.
        p.setPen(QPen(indicatorEdge(), 1));
        p.drawRoundedRect(m_indicatorRect.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
}

} // namespace velmo
