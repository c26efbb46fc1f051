#pragma once

#include <QList>
#include <functional>

namespace velmo {

class ClipCell;

// The card strip's spare cells: a cell scrolled out of view is emptied and kept for the next one scrolled in,
// up to a few; beyond that it is deleted. New cells come from the strip's factory, which sizes them and
// connects them once. GUI thread.
class StripCellPool final {
public:
    static constexpr int kSpareCells = 4;

    explicit StripCellPool(std::function<ClipCell*()> make);

    // A spare cell, or a new one from the factory.
    ClipCell* take();
    // Empties a cell that left the view (ClipCell::prepareForReuse), hides its card and keeps it as a spare, or
    // deletes it when enough are kept.
    void put(ClipCell* cell);
    const QList<ClipCell*>& spares() const { return m_spare; }

private:
    std::function<ClipCell*()> m_make;
    QList<ClipCell*> m_spare;
};

} // namespace velmo
