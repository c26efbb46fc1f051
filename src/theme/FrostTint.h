#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace velmo {

// The shelf's painted tint: gradients, a faint blue glow from above, a fine grain and a hairline edge in the
// night, dark, clear-light and frosted-light looks; opaque paint without glow or grain under Reduce
// Transparency. Never takes the mouse. GUI thread.
class FrostTint final : public QWidget {
    Q_OBJECT
public:
    enum class Look { Night, Dark, Clear, Light };
    // Corners as seen on screen.
    enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };
    Q_DECLARE_FLAGS(Corners, Corner)

    explicit FrostTint(QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal r);
    Corners corners() const { return m_corners; }
    void setCorners(Corners corners);

    Look look() const;
    // The shared noise picture: 96 by 96 pixels of faint blue shown at 48 by 48 points.
    static const QImage& grain();
    // A rounded rectangle that rounds only the named corners.
    static QPainterPath path(const QRectF& rect, qreal radius, Corners corners);
    // Paints the tint of `look` over `rect` as this view would.
    static void paint(QPainter& p, const QRectF& rect, Look look, bool solid, qreal radius, Corners corners);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_cornerRadius = 26;
    Corners m_corners = AllCorners;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FrostTint::Corners)

} // namespace velmo
