/*
 * Shows the rendered board scaled into the widget and lets it be dragged out as a file. The fitted
 * frame is computed afresh from the widget's size and the image each time, and painting, the
 * cursor and the drag size all use it. A press stores its point, which arms the drag; a move
 * beyond the threshold calls files for the URL, disarms and then calls startDrag, while a release
 * disarms without dragging.
 */
#include "moodboard/MoodboardPreview.h"

#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmo {

MoodboardPreview::MoodboardPreview(QWidget* parent)
    : QWidget(parent)
{
    setToolTip(PlatformTexts::moodboardDragTip());
    // Without tracking, moves arrive only while a button is held, and the open hand would not
    // appear on hovering.
    setMouseTracking(true);
    // A default that the owner may replace; files has none, and while it is unset no drag starts.
    startDrag = [this](const QUrl& url, const QImage& dragImage) { runDrag(url, dragImage); };
}

void MoodboardPreview::setImage(const QImage& image)
{
    m_image = image;
    update();
}

QSizeF MoodboardPreview::pictureSize() const
{
    if (m_image.isNull())
        return {};
    return m_image.deviceIndependentSize();
}

QRectF MoodboardPreview::imageFrame() const
{
    const QSizeF picture = pictureSize();
    if (!(picture.width() > 0) || !(picture.height() > 0))
        return {};
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The smaller ratio keeps the whole picture visible: a 328 by 228 widget leaves 300 by 200, so
    // a 600 by 300 picture is scaled by 0.5 to 300 by 150. Small pictures are enlarged in the same
    // way.
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(
        area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height());
}

QSizeF MoodboardPreview::dragSize() const
{
    const QRectF frame = imageFrame();
    const double width = std::min(frame.width(), maxDragWidth);
    // A 300 by 150 frame gives 220 by 110. The divisor is at least 1 so that an empty frame gives
    // a zero size instead of dividing by zero.
    return QSizeF(width, frame.height() * width / (frame.width() < 1 ? 1 : frame.width()));
}

void MoodboardPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(card, ViewAppearance::resolved(this, Colors::velmoWash()));
    const QRectF frame = imageFrame();
    if (frame.isEmpty())
        return;
    QPainterPath picture;
    picture.addRoundedRect(frame, 6, 6);
    // A soft shadow under the card: a few widening translucent outlines.
    for (int i = 1; i <= 5; ++i) {
        // Each outline is moved down by 2, so the widest reaches 7 below the picture but only 3
        // above. The layers overlap, which makes the shadow darkest near the picture.
        QPainterPath shade;
        shade.addRoundedRect(frame.adjusted(-i, -i + 2, i, i + 2), 6 + i, 6 + i);
        painter.fillPath(shade, QColor(0, 0, 0, 8));
    }
    // Transparent pixels of the image show white instead of the shadow painted beneath.
    painter.fillPath(picture, Qt::white);
    painter.save();
    painter.setClipPath(picture);
    painter.drawImage(frame, m_image);
    painter.restore();
}

void MoodboardPreview::updateCursor(const QPointF& at)
{
    if (imageFrame().contains(at))
        setCursor(m_downPoint ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        unsetCursor();
}

void MoodboardPreview::mousePressEvent(QMouseEvent* event)
{
    m_downPoint = event->position();
    event->accept();
}

void MoodboardPreview::mouseMoveEvent(QMouseEvent* event)
{
    updateCursor(event->position());
    if (!m_downPoint || imageFrame().isEmpty())
        return;
    const QPointF delta = event->position() - *m_downPoint;
    // The distance is measured straight from the press: a move of 3 and 2 is about 3.6 and waits,
    // 3 and 3 is about 4.2 and drags. The export in files runs only after this test, so a plain
    // click does not trigger it.
    if (std::hypot(delta.x(), delta.y()) <= dragThreshold)
        return;
    if (!files)
        return;
    const std::optional<QUrl> url = files();
    if (!url)
        return;
    // Disarmed before the drag starts, since runDrag does not return until the drop and the
    // release may go to the drag instead of this widget.
    m_downPoint.reset();
    // Scaling to a zero side would give a null image, so each side is at least one pixel.
    const QSize size = dragSize().toSize().expandedTo(QSize(1, 1));
    QImage dragImage = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The ratio taken over from the board's image would shrink the drag picture; at 1 its pixels
    // are points, as runDrag's hot spot assumes.
    dragImage.setDevicePixelRatio(1);
    if (startDrag)
        startDrag(*url, dragImage);
}

void MoodboardPreview::mouseReleaseEvent(QMouseEvent* event)
{
    m_downPoint.reset();
    updateCursor(event->position());
}

void MoodboardPreview::runDrag(const QUrl& url, const QImage& dragImage)
{
    auto* drag = new QDrag(this);
    // The drag takes ownership of the MIME data, and Qt disposes of the drag object itself, so
    // neither is deleted here.
    auto* mime = new QMimeData;
    mime->setUrls({ url });
    drag->setMimeData(mime);
    drag->setPixmap(QPixmap::fromImage(dragImage));
    drag->setHotSpot(QPoint(dragImage.width() / 2, dragImage.height() / 2));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace velmo
