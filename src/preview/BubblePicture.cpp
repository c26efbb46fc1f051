/*
 * Paints one image centred and clipped to rounded corners; setImage() stores it and schedules the
 * repaint, and paintEvent() asks pictureRect() for the target.
 */
#include "preview/BubblePicture.h"

#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

BubblePicture::BubblePicture(std::optional<QColor> background, QWidget* parent)
    : QWidget(parent)
    , m_background(background)
{
    // Layouts disregard the size hint, so the view takes whatever space it is given.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void BubblePicture::setImage(const QImage& image)
{
    m_image = image;
    update();
}

QRectF BubblePicture::pictureRect() const
{
    if (m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0)
        return {};
    // Small pictures are enlarged too: 100 by 50 in a 300 by 300 view becomes 300 by 150 at (0,
    // 75).
    QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void BubblePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    p.setClipPath(clip);
    // Without a fixed background the wash is resolved at each paint, so it follows the current
    // appearance.
    p.fillRect(rect(), m_background.value_or(ViewAppearance::resolved(this, Colors::velmoWash())));
    const QRectF target = pictureRect();
    if (!target.isEmpty())
        p.drawImage(target, m_image);
}

} // namespace velmo
