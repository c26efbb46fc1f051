#include "theme/LogoView.h"

#include "theme/Colors.h"
#include "theme/MascotView.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace velmo {

namespace {
    // The wordmark: "velmo" in heavy lower-case letters whose o is drawn as a ring with the accent dot.
    // Built once from letter outlines at the board's scale.
    const QPainterPath& wordmark()
    {
        static const QPainterPath path = [] {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(100);
            f.setWeight(QFont::Black);
            f.setLetterSpacing(QFont::PercentageSpacing, 96);
            QPainterPath letters;
            letters.addText(0, 0, f, QStringLiteral("velm"));
            QRectF b = letters.boundingRect();
            // The o: a ring as tall as the x-height, set after the m.
            const qreal xh = b.height();
            const qreal ringX = b.right() + xh * 0.12;
            QPainterPath ring;
            ring.addEllipse(QRectF(ringX, b.bottom() - xh * 0.72, xh * 0.72, xh * 0.72));
            QPainterPath hole;
            const qreal t = xh * 0.17;
            hole.addEllipse(QRectF(ringX + t, b.bottom() - xh * 0.72 + t, xh * 0.72 - 2 * t, xh * 0.72 - 2 * t));
            QPainterPath all = letters.united(ring.subtracted(hole));
            // Fit into the wordmark's place on the board: x 22..69, baseline at 15.5, at most 12.5 high.
            b = all.boundingRect();
            const qreal s = std::min(47.0 / b.width(), 12.5 / b.height());
            QTransform tr;
            tr.translate(22, 15.5);
            tr.scale(s, s);
            tr.translate(-b.left(), -b.bottom());
            return tr.map(all);
        }();
        return path;
    }
} // namespace

LogoView::LogoView(QWidget* parent)
    : QWidget(parent)
    , m_mascot(new MascotView(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, [this] { refresh(); });
    refresh();
}

void LogoView::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    place();
    update();
}

void LogoView::refresh()
{
    setAccessibleName(QStringLiteral("Velmo"));
    update();
}

bool LogoView::darkArtwork() const { return VelmoTheme::night() || ViewAppearance::isDarkAppearance(this); }

void LogoView::drawArtwork(QPainter& p, bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor ink = dark ? QColor::fromRgbF(0.93f, 0.95f, 1.0f) : QColor::fromRgbF(0.07f, 0.09f, 0.2f);
    // The mascot at rest, where the live one stands in the toolbar (which covers this drawing there); the
    // settings sidebar shows the drawing itself.
    p.setBrush(ink);
    p.save();
    p.translate(0, 1.049);
    p.scale(20 / MascotView::kCanvas.width(), 17.902 / MascotView::kCanvas.height());
    p.drawPath(MascotView::pocketOutline());
    p.drawPath(MascotView::chevronOutline());
    p.restore();
    p.drawPath(wordmark());
    // The accent dot in the middle of the o's ring, which closes the wordmark at its bottom right.
    const QRectF b = wordmark().boundingRect();
    const qreal ring = b.height() * 0.72;
    const QPointF centre(b.right() - ring / 2, b.bottom() - ring / 2);
    const qreal d = ring * 0.32;
    p.setBrush(Colors::velmoBlue());
    p.drawEllipse(centre, d / 2, d / 2);
    p.restore();
}

void LogoView::place()
{
    if (m_compact) {
        m_mascot->setGeometry(QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20).toRect());
        return;
    }
    const qreal s = std::min(height() / kArtHeight, width() / kArtWidth);
    m_mascot->setGeometry(QRectF(0, 1.049 * s, 20 * s, 17.902 * s).toRect());
}

void LogoView::resizeEvent(QResizeEvent*) { place(); }

void LogoView::paintEvent(QPaintEvent*)
{
    if (m_compact)
        return;
    QPainter p(this);
    // The artwork's mascot is cut away; the live one stands there.
    p.setClipRect(QRectF(width() * 20 / kArtWidth, 0, width() * 50.074 / kArtWidth, height()));
    p.scale(width() / kArtWidth, height() / kArtHeight);
    drawArtwork(p, darkArtwork());
}

void LogoView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

} // namespace velmo
