#pragma once

#include "shelf/window/ShelfVisibilityHost.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace velmo {

// Draws cards that are entering: while a card waits or rises, the card itself is hidden and its picture is
// drawn here, lower by its rise and at its opacity; at rest the card shows again. The overlay lies over its
// parent (the card strip), takes no mouse events and is invisible while no card enters. GUI thread.
class CardEntryOverlay final : public QWidget {
public:
    explicit CardEntryOverlay(QWidget* parent);

    // The cards entering now, with their entries; every card entering before and missing here (or at rest)
    // is shown again and forgotten. Cards are children of the overlay's parent.
    void setEntries(const QList<std::pair<QWidget*, CardEntry>>& entries);
    // Every card back at rest.
    void clear() { setEntries({}); }
    int enteringCount() const { return int(m_cards.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entering {
        QPointer<QWidget> card;
        QPixmap picture; // taken when it first shows
        CardEntry entry;
    };

    QHash<QWidget*, Entering> m_cards;
};

} // namespace velmo
