/*
 * Lays out the count, the action buttons and a deselect button in an inner row, and cross-fades
 * the bar with a center widget if one is set. updateBar rewrites the count and, when visibility
 * flips, starts the fades and one delayed task that hides the faded-out side. Changes of text,
 * spacing or settle offset go through placeRow, which positions the row by hand. Clicks leave as
 * signals; the selection itself is not changed here.
 */
#include "shelf/selection/SelectionBar.h"

#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QHBoxLayout>
#include <QPointer>

namespace velmo {

namespace {
    constexpr Motion::Spring kSettle { 520, 36 };
    constexpr Motion::Spring kPop { 420, 24 };
    constexpr qreal kSettleFrom = -6;
    constexpr int kRowSpacing = 4;
    constexpr int kAfterCount = 12;
    constexpr int kCompactSpacing = 2;
    constexpr int kCompactAfterCount = 6;
} // namespace

SelectionBar::SelectionBar(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_row(new QWidget(this))
    , m_count(new ThemeLabel(QString(), ThemeFonts::system(12, QFont::DemiBold), Colors::velmoInk(), m_row))
{
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    layout->addWidget(m_count, 0, Qt::AlignVCenter);
    // The layout adds its own spacing between the count and the first button, so the spacer holds
    // the rest: 12 - 4 = 8.
    layout->addSpacing(kAfterCount - layout->spacing());
    for (const SelectionActions::Button& entry : SelectionActions::buttons()) {
        const SelectionActions::Action action = entry.action;
        auto* button = new VelmoButton(entry.title, entry.symbol, VelmoButton::Style::Pill, m_row);
        button->setFont(ThemeFonts::system(11.5, QFont::Medium));
        button->setDestructive(entry.destructive);
        button->setToolTip(entry.toolTip);
        button->setAccessibleName(entry.title);
        button->setFixedHeight(buttonHeight);
        button->setFocusPolicy(Qt::NoFocus); // the card strip keeps the keys
        // The title is kept here because setSymbolsOnly empties the button's text and reads it
        // back later.
        button->setProperty("velmoTitle", entry.title);
        connect(button, &VelmoButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
        // Measured after the font is set and while the title shows, so rowWidth can still give the
        // titled width when symbols alone are displayed.
        m_titledWidths.append(button->sizeHint().width());
    }
    const SelectionActions::Deselect d = SelectionActions::deselect();
    m_deselect = new VelmoButton(QString(), d.symbol, VelmoButton::Style::Quiet, m_row);
    m_deselect->setToolTip(d.toolTip);
    m_deselect->setAccessibleName(d.accessibleName);
    m_deselect->setFixedSize(buttonHeight, buttonHeight);
    m_deselect->setFocusPolicy(Qt::NoFocus);
    connect(m_deselect, &VelmoButton::clicked, this, &SelectionBar::deselectRequested);
    layout->addWidget(m_deselect, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    hide();
    Motion::fade(this, 0, 0); // starts transparent: the first show fades it in
}

SelectionBar::~SelectionBar()
{
    if (m_settleTask != 0)
        m_scheduler.cancel(m_settleTask);
}

void SelectionBar::setCenter(QWidget* center) { m_center = center; }

VelmoButton* SelectionBar::button(SelectionActions::Action action) const
{
    const QList<SelectionActions::Button>& table = SelectionActions::buttons();
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).action == action)
            return m_buttons.value(i);
    }
    return nullptr;
}

void SelectionBar::setSymbolsOnly(bool on)
{
    if (m_symbolsOnly == on)
        return;
    m_symbolsOnly = on;
    for (VelmoButton* b : std::as_const(m_buttons)) {
        b->setText(on ? QString() : b->property("velmoTitle").toString());
        if (on) {
            b->setFixedWidth(symbolWidth);
        } else {
            b->setMinimumWidth(0);
            b->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    placeRow();
}

bool SelectionBar::updateBar(int count, std::optional<ShelfEdge> edge, bool draggingCards)
{
    const bool show = SelectionActions::barShown(count, draggingCards);
    m_selected = count;
    m_edge = edge;
    writeCount();
    placeRow();
    // Count and edge are already updated; leaving here keeps a running fade and its pending hide
    // task undisturbed, as when the count goes from 3 to 4.
    if (show == m_shown)
        return m_shown;
    m_shown = show;
    if (show) {
        this->show();
        raise();
    }
    Motion::fade(this, show ? 1 : 0, fadeSeconds);
    if (m_center) {
        m_center->show(); // it stays visible while it fades
        Motion::fade(m_center, show ? 0 : 1, fadeSeconds);
    }
    Motion::spring(this, "settle", 0.0, kSettle);
    if (show) {
        setSettle(kSettleFrom);
        Motion::spring(this, "settle", 0.0, kPop);
    }
    // At most one hide task is pending: a quick flip back replaces the earlier one, and the delay
    // starts afresh.
    if (m_settleTask != 0)
        m_scheduler.cancel(m_settleTask);
    // Whichever view lies faded out is hidden once the fade is over, if the decision still stands.
    m_settleTask = m_scheduler.after(hideDelay, this, [this] {
        // Cleared before the signal, so a slot that calls updateBar again does not have its new
        // task's id overwritten, and no finished task is cancelled later.
        m_settleTask = 0;
        if (!m_shown) {
            hide();
            Q_EMIT fadedOut();
        } else if (m_center)
            m_center->hide();
    });
    return m_shown;
}

QSize SelectionBar::sizeHint() const { return m_row->sizeHint(); }

void SelectionBar::writeCount()
{
    const QString text = m_shortCount ? QString::number(m_selected) : SelectionActions::countText(m_selected, m_edge);
    if (m_count->text() != text)
        m_count->setText(text);
}

void SelectionBar::setShortCount(bool on)
{
    if (m_shortCount == on)
        return;
    m_shortCount = on;
    writeCount();
    placeRow();
}

void SelectionBar::setCompact(bool on)
{
    if (m_compact == on)
        return;
    m_compact = on;
    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    const int spacing = on ? kCompactSpacing : kRowSpacing;
    layout->setSpacing(spacing);
    // Item 1 is the spacer the constructor puts after the count. It becomes 6 - 2 = 4 in compact
    // form and returns to 12 - 4 = 8.
    if (QSpacerItem* gap = layout->itemAt(1) ? layout->itemAt(1)->spacerItem() : nullptr)
        gap->changeSize((on ? kCompactAfterCount : kAfterCount) - spacing, 0);
    // A changed spacer size takes effect once the layout is invalidated.
    layout->invalidate();
    placeRow();
}

// Computes the width of a form without switching to it, using the count's current text. With seven
// buttons the gaps come to 12 + 7 × 4 = 40 normally and 6 + 7 × 2 = 20 in compact form, including
// the one before the deselect button.
int SelectionBar::rowWidth(bool symbolsOnly, bool compact) const
{
    const int spacing = compact ? kCompactSpacing : kRowSpacing;
    int width = m_count->sizeHint().width() + (compact ? kCompactAfterCount : kAfterCount);
    for (int i = 0; i < m_buttons.size(); ++i)
        width += (symbolsOnly ? symbolWidth : m_titledWidths.value(i)) + spacing;
    return width + m_deselect->width();
}

void SelectionBar::setSettle(qreal y)
{
    m_settle = y;
    placeRow();
}

void SelectionBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRow();
}

void SelectionBar::placeRow()
{
    const QSize hint = m_row->sizeHint();
    // A bar narrower than the row clips it at the right instead of squeezing the buttons: 300
    // against a hint of 420 gives 420.
    const int rowWidth = std::max(width(), hint.width());
    m_row->setGeometry(0, (height() - hint.height()) / 2 + qRound(m_settle), rowWidth, hint.height());
}

} // namespace velmo
