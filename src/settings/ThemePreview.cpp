/*
 * Paints a small picture of the shelf, three cards on a background, for a named appearance.
 * paint() clips to a rounded rectangle and picks the plain or the night painter; both take their
 * card positions from previewCardRect() and share the bar and border helpers, so the variants line
 * up. render() does the same into an image of its own. Margins, gaps and radii are fixed lengths,
 * and only the cards stretch with the area.
 */
#include "settings/ThemePreview.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velmo {

namespace {
    const QColor kPreviewLightSurface = QColor::fromRgbF(0.93f, 0.94f, 0.97f);
    const QColor kPreviewDarkSurface = QColor::fromRgbF(0.09f, 0.10f, 0.12f);
    const QColor kPreviewDarkCard = QColor::fromRgbF(0.14f, 0.15f, 0.18f);
    const QColor kPreviewNightTop = QColor::fromRgbF(0.16f, 0.22f, 0.40f);
    const QColor kPreviewNightBottom = QColor::fromRgbF(0.04f, 0.06f, 0.14f);
    // The night cards are translucent, so the background gradient and the glow show through them.
    const QColor kPreviewNightCardTop = QColor::fromRgbF(0.30f, 0.38f, 0.62f, 0.55f);
    const QColor kPreviewNightCardBottom = QColor::fromRgbF(0.13f, 0.18f, 0.33f, 0.55f);
    const QColor kPreviewNightCardBorder = QColor::fromRgbF(0.66f, 0.75f, 1.0f, 0.25f);

    QColor previewWithAlpha(QColor color, qreal alpha)
    {
        color.setAlphaF(float(alpha));
        return color;
    }

    QRectF previewCardRect(const QRectF& area, int index)
    {
        const QRectF inner = area.adjusted(8, 16, -8, -8);
        // Two gaps of 4 separate three equal cards. An area 120 wide leaves 104 inside the
        // margins, so each card is 32 wide and they start at 8, 44 and 80, the last ending at 112.
        // The area must be wider than 54 for the cards to have room for their bars, which are
        // inset by 5 on both sides.
        const qreal each = (inner.width() - 2 * 4) / 3;
        return { inner.left() + index * (each + 4), inner.top(), each, inner.height() };
    }

    QPainterPath previewRounded(const QRectF& rect, qreal radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }

    void paintPreviewBar(QPainter& p, const QRectF& card, int index, const QColor& accent, const QColor& plainBar)
    {
        const QRectF inner = card.adjusted(5, 5, -5, -5);
        // The middle card carries a block 18 high in the accent; the outer two have a thin line of
        // 4.
        const QRectF bar(inner.left(), inner.top(), inner.width(), index == 1 ? 18 : 4);
        p.fillPath(previewRounded(bar, 2), index == 1 ? accent : plainBar);
    }

    void paintPreviewBorder(QPainter& p, const QRectF& card, qreal width, const QColor& color)
    {
        p.setPen(QPen(color, width));
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the width to keep the line
        // inside the card. For a width of 1.2 the inset is 0.6 and the radius 3.4, which puts the
        // outer edge exactly on the card's own corner of 4.
        const qreal half = width / 2;
        p.drawRoundedRect(card.adjusted(half, half, -half, -half), 4 - half, 4 - half);
        p.setPen(Qt::NoPen);
    }

    void paintPlainPreviewShelf(QPainter& p, const QRectF& area, bool dark, const QColor& accent)
    {
        p.fillRect(area, dark ? kPreviewDarkSurface : kPreviewLightSurface);
        for (int i = 0; i < 3; ++i) {
            const QRectF card = previewCardRect(area, i);
            p.fillPath(previewRounded(card, 4), dark ? kPreviewDarkCard : QColor(Qt::white));
            paintPreviewBar(
                p, card, i, accent, dark ? previewWithAlpha(Qt::white, 0.18) : previewWithAlpha(Qt::black, 0.10));
            if (i == 0)
                paintPreviewBorder(p, card, 1.2, accent);
        }
    }

    void paintNightPreviewShelf(QPainter& p, const QRectF& area, const QColor& accent)
    {
        QLinearGradient background(area.topLeft(), area.bottomLeft());
        background.setColorAt(0, kPreviewNightTop);
        background.setColorAt(1, kPreviewNightBottom);
        p.fillRect(area, background);
        // The glow is centred on the top edge and fades out at a distance of 70, whatever the size
        // of the area.
        QRadialGradient glow(QPointF(area.center().x(), area.top()), 70);
        glow.setColorAt(0, previewWithAlpha(accent, 0.35));
        glow.setColorAt(1, Qt::transparent);
        p.fillRect(area, glow);
        for (int i = 0; i < 3; ++i) {
            const QRectF card = previewCardRect(area, i);
            if (i == 0) {
                // The first card glows in the accent: a few widening rings stand for the blurred shadow.
                for (int ring = 4; ring >= 1; --ring)
                    p.fillPath(previewRounded(card.adjusted(-ring, -ring, ring, ring), 4 + ring),
                        previewWithAlpha(accent, 0.6 * 0.18));
            }
            // Drawn after the rings, which are filled shapes and not outlines. They overlap, so
            // the glow is strongest next to the card: four layers of alpha 0.108 add up to about
            // 0.37 there, against 0.108 in the outermost band. The widest ring reaches 4 out, just
            // to the edge of the next card.
            QLinearGradient fill(card.topLeft(), card.bottomLeft());
            fill.setColorAt(0, kPreviewNightCardTop);
            fill.setColorAt(1, kPreviewNightCardBottom);
            p.fillPath(previewRounded(card, 4), fill);
            paintPreviewBar(p, card, i, accent, previewWithAlpha(Qt::white, 0.22));
            if (i == 0)
                paintPreviewBorder(p, card, 1.2, accent);
            else
                paintPreviewBorder(p, card, 0.5, kPreviewNightCardBorder);
        }
    }
} // namespace

void ThemePreview::paint(QPainter& p, const QRectF& rect, const QString& appearance, const QColor& accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // This replaces a clip the caller may have set on the painter, until restore() brings it back
    // together with the pen and the render hint.
    p.setClipPath(previewRounded(rect, 10));
    if (appearance == QLatin1String("system")) {
        // Each half is a complete shelf with its own three cards, light on the left and dark on
        // the right, so the whole must be twice as wide as a single shelf needs.
        const QRectF left(rect.left(), rect.top(), rect.width() / 2, rect.height());
        paintPlainPreviewShelf(p, left, false, accent);
        paintPlainPreviewShelf(p, left.translated(left.width(), 0), true, accent);
    } else if (appearance == QLatin1String("night")) {
        paintNightPreviewShelf(p, rect, accent);
    } else {
        // A name that is none of the three tested here is painted as light.
        paintPlainPreviewShelf(p, rect, appearance == QLatin1String("dark"), accent);
    }
    p.restore();
}

QImage ThemePreview::render(const QString& appearance, const QSize& size, const QColor& accent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new image starts with undefined pixels, and the corners outside the rounded clip are never
    // painted, so they have to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)), appearance, accent);
    return image;
}

} // namespace velmo
