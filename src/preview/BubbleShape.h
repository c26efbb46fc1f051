#pragma once

#include "preview/BubbleGeometry.h"

#include <QPainterPath>
#include <QWidget>
#include <optional>

namespace velmo {

// The bubble itself: a rounded body with a caret on one edge pointing at the card, filled with the bubble's
// tint and edged with a hairline. It rebuilds its outline only when size, side or caret position change;
// without a compositor it cuts its window to the outline, with one it paints translucent. GUI thread.
class BubbleShape final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal drawnCaret READ drawnCaret WRITE setDrawnCaret)
    Q_PROPERTY(qreal growScale READ growScale WRITE setGrowScale)
public:
    // What an outline is built from; equal keys give the same path.
    struct Outline {
        QSizeF size;
        CaretSide side = CaretSide::bottom;
        qreal caretX = 0;
        bool operator==(const Outline&) const = default;
    };

    static constexpr qreal radius = 18;
    static constexpr qreal caretMargin = 44;

    explicit BubbleShape(QWidget* parent = nullptr);

    CaretSide caretSide() const { return m_side; }
    void setCaretSide(CaretSide side) { m_side = side; }
    qreal caretX() const { return m_caretX; }
    void setCaretX(qreal x) { m_caretX = x; }

    // Applies the colours, rebuilds the outline when its key changed (gliding the caret when `animated`) and
    // brings the window's shape up to date.
    void update(bool animated);
    void updateColors();

    // The caret's tip in the view's own (Qt) coordinates.
    QPointF tip() const;
    // The outline with the caret on the lower edge of a band `size.width()` long and `size.height()` deep, in
    // coordinates whose y grows away from the caret edge.
    static QPainterPath path(const QSizeF& size, qreal caretX);
    // The outline for a view of `bounds` with the caret on `side`, in Qt coordinates of the view.
    static QPainterPath outline(const QSizeF& bounds, CaretSide side, qreal caretX);
    // Where the caret's middle goes along an edge of `length`.
    static qreal clampedCaret(qreal caretX, qreal length);

    QPainterPath currentPath() const { return m_path; }
    QColor fillColor() const { return m_fill; }
    QColor strokeColor() const { return m_stroke; }
    // Whether the window is cut to the outline (no compositor).
    bool masksWindow() const;
    // Paths and window shapes built so far.
    int pathBuilds() const { return m_pathBuilds; }
    int maskBuilds() const { return m_maskBuilds; }

    qreal drawnCaret() const { return m_drawnCaret; }
    void setDrawnCaret(qreal x);
    // The grow and shrink of opening and closing, about the caret's tip.
    qreal growScale() const { return m_growScale; }
    void setGrowScale(qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CaretSide m_side = CaretSide::bottom;
    qreal m_caretX = 0;
    qreal m_drawnCaret = 0;
    qreal m_growScale = 1;
    std::optional<Outline> m_builtOutline;
    std::optional<Outline> m_maskedOutline;
    QPainterPath m_path;
    QColor m_fill;
    QColor m_stroke;
    int m_pathBuilds = 0;
    int m_maskBuilds = 0;
};

} // namespace velmo
