#pragma once

#include "theme/ShelfEdge.h"

#include <QWidget>

namespace velmo {

class FrostTint;

// The shelf window's content: a rounded slab (radius 26) with the painted tint and a hairline border that
// thickens under Increase Contrast. There is no system blur here: the slab is translucent paint over the
// desktop where a compositor runs and opaque under Reduce Transparency. GUI thread.
class ShelfSurface final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 26;

    explicit ShelfSurface(QWidget* parent = nullptr);

    ShelfEdge edge() const { return m_edge; }
    // The shelf lays itself out for an edge; the slab keeps all four corners rounded.
    void setEdge(ShelfEdge edge);
    FrostTint* tint() const { return m_tint; }

    // What the material would be: the translucent backdrop shows unless transparency is reduced, in the
    // popover kind for night, dark and frosted light, the sidebar kind for clear light.
    bool glassVisible() const;
    QString material() const;
    QColor borderColor() const;
    qreal borderWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

    void showEvent(QShowEvent* event) override;

private:
    void updateMaterial();
    // Without a compositing manager the window is cut to the surface's rounded outline, so that its corners
    // show the desktop rather than black; with one that blurs on request, the blur is asked for.
    void updateWindowShape();

    ShelfEdge m_edge = ShelfEdge::bottom;
    FrostTint* m_tint = nullptr;
    QWidget* m_border = nullptr;
};

} // namespace velmo
