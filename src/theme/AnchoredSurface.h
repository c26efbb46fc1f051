#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace velmo {

// The popover's window and surface: a frameless tool window that shows without activating, painting a
// rounded (radius 12) tint in the card colour with a 0.5 hairline border and holding the caller's content,
// which scrolls when the surface is given less height than it needs. GUI thread.
class AnchoredSurface final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal entranceScale READ entranceScale WRITE setEntranceScale)
public:
    AnchoredSurface();

    // Holds `content` at its size now; a positive `height` below the content's height cuts the surface to it
    // and the content scrolls vertically.
    void setContent(QWidget* content, int height = 0);
    // Whether the content scrolls in a surface shorter than itself.
    bool scrolls() const;
    // Scrolls so that `child` of the content is in view (nothing when the content does not scroll).
    void ensureVisible(QWidget* child);
    // The entrance: a picture of the surface and its content drawn at `scale` about `pivot` (in the surface's
    // own coordinates) while the content itself waits hidden; endEntrance() shows the content again.
    void beginEntrance(qreal scale, QPointF pivot);
    void endEntrance();
    qreal entranceScale() const { return m_entranceScale; }
    void setEntranceScale(qreal scale);
    QPointF entrancePivot() const { return m_pivot; }
    bool inEntrance() const { return !m_entrancePicture.isNull(); }
    QWidget* content() const { return m_content; }
    QColor tintColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateMask();
    // The scroll area while the content scrolls, else the content.
    QWidget* holder() const;

    QPointer<QWidget> m_content;
    QScrollArea* m_scroll = nullptr;
    QPixmap m_entrancePicture;
    qreal m_entranceScale = 1;
    QPointF m_pivot;
};

} // namespace velmo
