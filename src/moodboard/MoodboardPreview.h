#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

namespace velmo {

// The sheet's live picture of the board, fitted into a rounded card; a press and a move of more than 4
// points drags the board out as a file, which the sheet exports when the drag begins. GUI thread.
class MoodboardPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr double inset = 14;
    static constexpr double dragThreshold = 4;
    static constexpr double maxDragWidth = 220;

    explicit MoodboardPreview(QWidget* parent = nullptr);

    // The rendered board; its size in points is its device-independent size. A null image clears it.
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // Where the picture is drawn: fitted into the bounds less the inset, centred; empty without a picture.
    QRectF imageFrame() const;
    // The size of the drag image: at most 220 points wide, in the picture's proportions.
    QSizeF dragSize() const;
    bool armed() const { return m_downPoint.has_value(); }

    // The exported file of the board; none when the export fails (the press stays armed).
    std::function<std::optional<QUrl>()> files;
    // Starts the drag of `url` with the drag image; the real one runs a drag and drop, tests record it.
    std::function<void(const QUrl& url, const QImage& dragImage)> startDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void runDrag(const QUrl& url, const QImage& dragImage);
    void updateCursor(const QPointF& at);
    QSizeF pictureSize() const;

    QImage m_image;
    std::optional<QPointF> m_downPoint;
};

} // namespace velmo
