/*
 * Each check hit-tests the pointer once in the strip's window and compares the cards in view with
 * the widget found there. Only cards whose state differs are updated, and the strip restacks once
 * after the loop. The delayed check is one scheduler task whose id is zero while none is pending.
 */
#include "shelf/strip/StripHover.h"

#include "cards/CardView.h"
#include "cards/ClipCell.h"
#include "shelf/strip/CardStrip.h"

#include <QCursor>

namespace velmo {

StripHover::StripHover(Scheduler& clock, CardStrip& strip)
    : m_clock(clock)
    , m_strip(strip)
{
}

StripHover::~StripHover()
{
    // The callback captures this object while its context is the strip, so a pending check must
    // not outlive the object.
    if (m_settle)
        m_clock.cancel(m_settle);
}

void StripHover::setPointerSource(std::function<std::optional<QPoint>()> source) { m_pointer = std::move(source); }

void StripHover::sync()
{
    QWidget* win = m_strip.window();
    if (!win || !win->isVisible() || !m_strip.isVisible())
        return;
    const std::optional<QPoint> pointer = m_pointer ? m_pointer() : std::optional<QPoint>(QCursor::pos());
    QWidget* hit = nullptr;
    if (pointer) {
        const QPoint local = win->mapFromGlobal(*pointer);
        if (win->rect().contains(local))
            hit = win->childAt(local);
    }
    bool changedAny = false;
    for (ClipCell* cell : m_strip.cellsInView()) {
        CardView* card = cell->card();
        if (!card)
            continue;
        const bool hovered = card->hovered();
        bool now = hovered;
        // No widget under the pointer, or no known pointer position, ends every hover.
        if (!hit) {
            now = false;
        } else if (hit == card) {
            now = true;
        } else {
            // childAt returns the innermost child, so a widget inside the card counts as the card.
            now = card->isAncestorOf(hit);
        }
        if (now == hovered)
            continue;
        card->setHovered(now);
        if (!now)
            card->setPressed(false);
        card->updateElevation(true);
        card->announceHover(now);
        changedAny = true;
    }
    if (changedAny)
        m_strip.restackCards(true);
}

void StripHover::settleAfterScroll()
{
    if (m_settle)
        m_clock.cancel(m_settle);
    m_settle = m_clock.after(kSettle, &m_strip, [this] {
        m_settle = 0;
        sync();
    });
}

} // namespace velmo
