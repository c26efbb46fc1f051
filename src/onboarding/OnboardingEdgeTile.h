#pragma once

#include "model/ShelfEdge.h"
#include "theme/SoftButton.h"

namespace velmo {

// One of the shortcut step's four edge tiles: a 92 by 60 miniature screen with the shelf's bar along its edge
// (accent when selected, wash otherwise) above its caption. GUI thread.
class OnboardingEdgeTile final : public SoftButton {
    Q_OBJECT
public:
    OnboardingEdgeTile(ShelfEdge edge, QWidget* parent = nullptr);

    ShelfEdge edge() const { return m_edge; }
    QString caption() const;
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // The bar's rectangle in the tile.
    QRectF barRect() const;
    QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter, const QRectF& rect) override;

private:
    ShelfEdge m_edge;
    bool m_selected = false;
};

} // namespace velmo
