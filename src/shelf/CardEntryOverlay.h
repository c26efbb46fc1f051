#pragma once

#include "shelf/ShelfVisibilityHost.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace velmo {

// Draws cards that are entering: while a card waits or rises, the card itself is hidden and its picture is
// drawn here, lower by its rise and at its opacity; at rest the card shows again. The overlay lies over its
// parent (the card strip), takes no mouse events and is invisible while no card enters. GUI thread.
class CardEntryOverlay final : public QWidget {
public:
    explicit CardEntryOverlay(QWidget* parent);

    // `card` is a child of the overlay's parent. A card at rest ((1, 0)) is shown again and forgotten.
    void setEntry(QWidget* card, const CardEntry& entry);
    // Every card back at rest.
    void clear();
    int enteringCount() const { return int(m_cards.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entering {
        QPointer<QWidget> card;
        QRect rect; // in the parent's coordinates, as the card lay when it began
        QPixmap picture; // taken when it first shows
        CardEntry entry;
    };
    void follow();

    QHash<QWidget*, Entering> m_cards;
};

} // namespace velmo
