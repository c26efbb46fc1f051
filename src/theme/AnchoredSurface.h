#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace velmo {

// The popover's window and surface: a frameless tool window that shows without activating, painting a
// rounded (radius 12) tint in the card colour with a 0.5 hairline border and holding the caller's content.
// GUI thread.
class AnchoredSurface final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal entranceScale READ entranceScale WRITE setEntranceScale)
public:
    AnchoredSurface();

    void setContent(QWidget* content);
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

    QPointer<QWidget> m_content;
    QPixmap m_entrancePicture;
    qreal m_entranceScale = 1;
    QPointF m_pivot;
};

} // namespace velmo
