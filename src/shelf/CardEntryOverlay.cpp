/*
 * Stands in for cards during their entrance by swapping each live widget for a picture of itself.
 * setEntry() hides a card at its first entry away from rest, grabs it once its opacity rises above
 * zero, and shows and forgets it at rest; clear() does the last step for the whole hash. Both end
 * in follow(), which sizes, shows or hides the overlay by whether entries remain, and paintEvent()
 * draws from that same hash.
 */
#include "shelf/CardEntryOverlay.h"

#include <QPainter>

namespace velmo {

CardEntryOverlay::CardEntryOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void CardEntryOverlay::setEntry(QWidget* card, const CardEntry& entry)
{
    if (!card)
        return;
    const bool atRest = entry == CardEntry {};
    auto it = m_cards.find(card);
    if (atRest) {
        if (it == m_cards.end())
            return;
        if (it->card)
            it->card->show();
        m_cards.erase(it);
    } else {
        if (it == m_cards.end()) {
            it = m_cards.insert(card, Entering { card, card->geometry(), {}, entry });
            card->hide();
        }
        // The picture is taken at the card's turn, so opening pays nothing for cards still waiting.
        if (it->picture.isNull() && entry.opacity > 0 && it->card)
            it->picture = it->card->grab();
        it->entry = entry;
    }
    follow();
}

void CardEntryOverlay::clear()
{
    for (const Entering& e : std::as_const(m_cards))
        if (e.card)
            e.card->show();
    m_cards.clear();
    follow();
}

void CardEntryOverlay::follow()
{
    if (m_cards.isEmpty()) {
        hide();
        return;
    }
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    if (isHidden()) {
        show();
        raise();
    }
    update();
}

void CardEntryOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Entering& e : std::as_const(m_cards)) {
        if (e.picture.isNull() || e.entry.opacity <= 0)
            continue;
        p.setOpacity(std::clamp(e.entry.opacity, 0.0, 1.0));
        // A card at y 10 with a rise of 24 is drawn at y 34 and climbs to 10 as the rise falls to
        // 0.
        p.drawPixmap(QRectF(e.rect).translated(0, e.entry.rise), e.picture, QRectF(e.picture.rect()));
    }
}

} // namespace velmo
