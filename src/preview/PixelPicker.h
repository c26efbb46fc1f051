#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <optional>

namespace velmo {

// The transparent loupe laid over a still image shown underneath by another view: a magnified, gridded window
// of the image's pixels beside the pointer with the colour of the pixel under it, taken by a click or by the
// owner's pick(). The image is fitted into the view with its aspect kept. GUI thread.
class PixelPicker final : public QWidget {
    Q_OBJECT
public:
    // The loupe's width in image pixels, by zoom step; odd, so one pixel sits in the middle.
    static constexpr std::array<int, 6> spans { 7, 9, 11, 15, 21, 31 };
    // Half the side of the square that holds the loupe, its label and shadow in each of its four places.
    static qreal magnifierReach();

    explicit PixelPicker(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    // Moves the pointer to `point` in this view's coordinates, clearing the nudge.
    void pointAt(QPointF point);
    // Takes the colour of the pixel under the loupe (picked), or tells that there is none (missed).
    void pick();
    // Nudges the loupe's pixel by whole image pixels (y counts rows downwards); only while there is a pointer.
    void moveBy(int x, int y);
    // No pointer, no nudge, cursor shown, loupe erased.
    void reset();
    // Marks the previous and the present loupe squares for redrawing.
    void invalidateMagnifier();

    // Where the image is shown: fitted into the bounds, aspect kept, centred; empty without an image.
    QRectF imageRect() const;
    // The image pixel (column, row from the top) under the pointer with the nudge, clamped into the image.
    std::optional<QPoint> pixel() const;
    int spanIndex() const { return m_spanIndex; }
    std::optional<QPointF> pointer() const { return m_pointer; }
    QPoint nudge() const { return m_nudge; }
    std::optional<QRectF> drawnArea() const { return m_drawnArea; }
    bool cursorHidden() const { return m_cursorHidden; }

Q_SIGNALS:
    // The colour 0xRRGGBB of the pixel under the loupe was taken.
    void picked(quint32 colour);
    // A pick found no pixel under the loupe: the owner beeps.
    void missed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setCursorHidden(bool hidden);

    QImage m_image;
    int m_spanIndex = 2;
    std::optional<QPointF> m_pointer;
    QPoint m_nudge;
    qreal m_scrollCarry = 0;
    bool m_cursorHidden = false;
    std::optional<QRectF> m_drawnArea;
};

} // namespace velmo
