#include "shelf/strip/CardEntryOverlay.h"

#include <QPainter>
#include <algorithm>

namespace velmo {

CardEntryOverlay::CardEntryOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void CardEntryOverlay::setEntries(const QList<std::pair<QWidget*, CardEntry>>& entries)
{
    QHash<QWidget*, Entering> entering;
    for (const auto& [card, entry] : entries) {
        if (!card || entry == CardEntry {})
            continue;
        Entering e = m_cards.take(card);
        e.card = card;
        e.entry = entry;
        // The picture is taken at the card's turn, so opening pays nothing for cards still waiting.
        if (e.picture.isNull() && entry.opacity > 0)
            e.picture = card->grab();
        // Hidden also when the strip showed it again meanwhile (a reload, a reused cell).
        if (!card->isHidden())
            card->hide();
        entering.insert(card, e);
    }
    for (const Entering& e : std::as_const(m_cards))
        if (e.card)
            e.card->show();
    m_cards = entering;

    if (m_cards.isEmpty()) {
        hide();
        return;
    }
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    if (isHidden())
        show();
    raise();
    update();
}

void CardEntryOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Entering& e : std::as_const(m_cards)) {
        if (!e.card || e.picture.isNull() || e.entry.opacity <= 0)
            continue;
        // Where the strip places the card now, lower by its rise.
        const QRectF place = QRectF(e.card->geometry()).translated(0, e.entry.rise);
        p.setOpacity(std::clamp(e.entry.opacity, 0.0, 1.0));
        p.drawPixmap(place, e.picture, QRectF(e.picture.rect()));
    }
}

} // namespace velmo
