#pragma once

#include <QRect>
#include <QSet>
#include <QString>

namespace velmo {

// What a drag of cards out of the shelf asks of the shelf's selection and window. GUI thread.
class DragOutHost {
public:
    virtual ~DragOutHost() = default;

    virtual QSet<QString> selectedIDs() const = 0;
    // Selects and focuses the one card a drag starts from when it is not selected.
    virtual void selectOnly(const QString& id) = 0;
    // A drag started: a pending collapse of the selection to the pressed card is dropped.
    virtual void cancelPendingCollapse() = 0;
    // The shelf window's frame, in global coordinates.
    virtual QRect shelfFrame() const = 0;
};

} // namespace velmo
