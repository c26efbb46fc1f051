/*
 * Shows one frozen screen as a frameless window on top, with the loupe widget and the instruction
 * pill as its children. The window paints the image into the rectangle that the loupe widget
 * reports, so picture and loupe share one placement. Construction and each resize size the loupe
 * widget to the window and then place the pill. The pill first breaks its text for the width it is
 * given, and its frame is then computed from the text size it reports.
 */
#include "preview/ScreenOverlay.h"

#include "preview/PixelPicker.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

namespace {
    // The instruction pill: white text on a dark, slightly translucent capsule.
    class ScreenOverlayPill final : public QWidget {
    public:
        explicit ScreenOverlayPill(QWidget* parent)
            : QWidget(parent)
        {
            // The pill lies over the loupe widget, so the pointer has to pass through it to reach
            // the pixels underneath.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_TranslucentBackground);
            setFont(ThemeFonts::system(12.5, QFont::Medium));
        }
        void setTextWidth(int width)
        {
            m_lines = ScreenOverlay::hintLines(font(), width);
            const QFontMetricsF metrics(font());
            qreal widest = 0;
            for (const QString& line : std::as_const(m_lines))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            // The first line counts its full height and each further one a line spacing. Rounding
            // up keeps a fraction of a point from being cut off.
            m_textSize = QSize(int(std::ceil(widest)),
                int(std::ceil(metrics.height() + metrics.lineSpacing() * qreal(m_lines.size() - 1))));
        }
        QSize textSize() const { return m_textSize; }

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
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_lines.join(QLatin1Char('\n')));
        }

    private:
        QStringList m_lines;
        QSize m_textSize;
    };
} // namespace

QString ScreenOverlay::hint()
{
    return QStringLiteral("Click to take a colour · scroll to zoom · arrows move a pixel · esc to cancel");
}

QStringList ScreenOverlay::hintLines(const QFont& font, int width)
{
    const QFontMetricsF metrics(font);
    const QString separator = QStringLiteral(" · ");
    QStringList lines;
    for (const QString& part : hint().split(separator)) {
        if (lines.isEmpty()) {
            // The first part is taken whatever its width, so a very narrow screen still gets a
            // line for each part.
            lines.append(part);
        } else if (metrics.horizontalAdvance(lines.last() + separator + part + QStringLiteral(" ·")) <= qreal(width)) {
            // The test above includes a trailing " ·", because a line that is broken later
            // receives that mark and must still fit with it.
            lines.last() += separator + part;
        } else {
            lines.last() += QStringLiteral(" ·");
            lines.append(part);
        }
    }
    return lines;
}

ScreenOverlay::ScreenOverlay(const QRect& geometry, int topInset, const QImage& image)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_image(image)
    , m_topInset(topInset)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // paintEvent covers the whole window itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Velmo colour picker"));
    setGeometry(geometry);
    m_picker = new PixelPicker(this);
    m_picker->setImage(image);
    // A hidden widget gets its resize event only when it is shown, so the children are also placed
    // here.
    m_picker->setGeometry(rect());
    m_pill = new ScreenOverlayPill(this);
    placePill();
}

void ScreenOverlay::placePill()
{
    auto* pill = static_cast<ScreenOverlayPill*>(m_pill);
    // The frame stays 16 points from each side of the window and the text 16 points inside the
    // frame. A window 1000 wide breaks the text at 936 and allows a frame of at most 968.
    pill->setTextWidth(std::max(width() - 64, 0));
    const QSize text = pill->textSize();
    const int w = std::min(text.width() + 32, std::max(width() - 32, 0));
    // One line keeps the 30-point capsule; more lines grow it by their height.
    const int h = std::max(30, text.height() + 30 - QFontMetrics(pill->font()).height());
    m_pill->setGeometry((width() - w) / 2, std::max(m_topInset, 0) + 16, w, h);
}

void ScreenOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Without smoothing, each captured pixel keeps its exact colour and hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(m_picker->imageRect()), m_image);
}

void ScreenOverlay::resizeEvent(QResizeEvent*)
{
    m_picker->setGeometry(rect());
    placePill();
}

} // namespace velmo
