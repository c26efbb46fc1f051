#include "preview/ScreenOverlay.h"

#include "preview/PixelPicker.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {
    // The instruction pill: white text on a dark, slightly translucent capsule.
    class ScreenOverlayPill final : public QWidget {
    public:
        explicit ScreenOverlayPill(QWidget* parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_TranslucentBackground);
            setFont(ThemeFonts::system(12.5, QFont::Medium));
        }
        QSize textSize() const
        {
            const QFontMetricsF metrics(font());
            return QSize(
                int(std::ceil(metrics.horizontalAdvance(ScreenOverlay::hint()))), int(std::ceil(metrics.height())));
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = QColor::fromRgbF(0.08, 0.08, 0.08);
            fill.setAlphaF(0.86);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 15, 15);
            painter.setPen(Qt::white);
            const QRectF text = QRectF(rect()).adjusted(16, 0, -16, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(font()).elidedText(ScreenOverlay::hint(), Qt::ElideRight, text.width()));
        }
    };
} // namespace

QString ScreenOverlay::hint()
{
    return QStringLiteral("Click to take a colour · scroll to zoom · arrows move a pixel · esc to cancel");
}

ScreenOverlay::ScreenOverlay(const QRect& geometry, int topInset, const QImage& image)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_image(image)
    , m_topInset(topInset)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Velmo colour picker"));
    setGeometry(geometry);
    m_picker = new PixelPicker(this);
    m_picker->setImage(image);
    m_picker->setGeometry(rect());
    m_pill = new ScreenOverlayPill(this);
    placePill();
}

void ScreenOverlay::placePill()
{
    const QSize text = static_cast<ScreenOverlayPill*>(m_pill)->textSize();
    const int w = std::min(text.width() + 32, std::max(width() - 32, 0));
    m_pill->setGeometry((width() - w) / 2, std::max(m_topInset, 0) + 16, w, 30);
}

void ScreenOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(m_picker->imageRect()), m_image);
}

void ScreenOverlay::resizeEvent(QResizeEvent*)
{
    m_picker->setGeometry(rect());
    placePill();
}

} // namespace velmo
