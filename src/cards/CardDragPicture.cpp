/*
 * Decides when a press turns into a drag and builds the image shown meanwhile. compose paints from
 * back to front onto one transparent canvas: for each back card a shadow and then the card, next
 * the front card's shadow and picture, and last the badge placed by badgeRect. A shadow is a
 * silhouette drawn small, blurred in its alpha by blurAlpha and stretched over the pile. cutOut is
 * a separate step for a finished picture. Nothing is kept between calls.
 */
#include "cards/CardDragPicture.h"

#include "theme/Colors.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmo::CardDragPicture {

namespace {
    struct BackSlot {
        qreal dx, dy, degrees; // y grows downwards, positive degrees turn clockwise
    };
    // The second card peeks out up and to the left, turned a little clockwise; the third up and to the right.
    constexpr BackSlot kSlots[2] = { { -9, -7, 5 }, { 10, -11, -4.5 } };

    // Three box-blur passes in each direction approximate a Gaussian; works on the alpha channel of a
    // premultiplied image in place, keeping its colour.
    void blurAlpha(QImage& image, int radius)
    {
        // Below 1 the image stays as drawn, colours included; shadow asks for at least 1, so its
        // masks do turn black.
        if (radius < 1)
            return;
        const int w = image.width(), h = image.height();
        std::vector<int> alpha(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(line[x]);
        }
        std::vector<int> tmp(alpha.size());
        const int window = 2 * radius + 1;
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y) {
                int sum = 0;
                const size_t row = size_t(y) * size_t(w);
                // The sum for x = 0 is built in full, with edge pixels repeated beyond the border.
                // After that each step adds the pixel entering the window and drops the one
                // leaving it, so the cost per pixel doesn't grow with the radius. With radius 1, a
                // row 0 0 90 0 0 becomes 0 30 30 30 0, and 10 20 30 20 10 after a second pass.
                for (int x = -radius; x <= radius; ++x)
                    sum += alpha[row + size_t(std::clamp(x, 0, w - 1))];
                for (int x = 0; x < w; ++x) {
                    tmp[row + size_t(x)] = sum / window;
                    sum += alpha[row + size_t(std::min(x + radius + 1, w - 1))]
                        - alpha[row + size_t(std::max(x - radius, 0))];
                }
            }
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int y = -radius; y <= radius; ++y)
                    sum += tmp[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(x)];
                for (int y = 0; y < h; ++y) {
                    alpha[size_t(y) * size_t(w) + size_t(x)] = sum / window;
                    sum += tmp[size_t(std::min(y + radius + 1, h - 1)) * size_t(w) + size_t(x)]
                        - tmp[size_t(std::max(y - radius, 0)) * size_t(w) + size_t(x)];
                }
            }
        }
        // Each pixel is written black whatever colour it had. Black has zero colour channels at
        // every alpha, so the values are valid premultiplied ones.
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgba(0, 0, 0, alpha[size_t(y) * size_t(w) + size_t(x)]);
        }
    }

    // A shadow is soft: it is blurred on a canvas of a quarter of the picture's resolution and drawn scaled up,
    // which looks the same and costs a sixteenth.
    constexpr qreal kShadowScale = 0.25;

    // Draws the shadow of whatever `shape` paints (in points, into a canvas the size of the pile), black at
    // `opacity`, moved down by `dy` and blurred by `blur` points.
    template <typename Shape>
    void shadow(QPainter& p, QSize pixels, qreal dpr, qreal opacity, qreal dy, qreal blur, Shape shape)
    {
        const QSizeF points = QSizeF(pixels) / dpr;
        QImage mask(
            (QSizeF(pixels) * kShadowScale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.scale(dpr * kShadowScale, dpr * kShadowScale);
            // The shift comes after the scale, so dy is in points, and before the shape's own
            // turn, so a tilted card's shadow still falls straight down.
            m.translate(0, dy);
            shape(m);
        }
        // A blur of radius r in the drawing's terms spreads about r / 2 either way.
        blurAlpha(mask, std::max(1, qRound(blur * dpr * kShadowScale / 2)));
        p.save();
        p.resetTransform();
        p.setOpacity(opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), points), mask);
        p.restore();
    }
} // namespace

bool passesThreshold(QPointF down, QPointF now)
{
    // The distance is a straight line: a move by (3, 3) is about 4.24 and starts a drag, a move by
    // (4, 0) does not.
    const QPointF d = now - down;
    return std::hypot(d.x(), d.y()) > startThreshold;
}

QImage cutOut(const QImage& picture)
{
    // This format holds colours not multiplied by alpha, so a half-transparent pixel made opaque
    // keeps its full brightness instead of turning dark.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            line[x] = qAlpha(px) < 128 ? qRgba(0, 0, 0, 0) : qRgb(qRed(px), qGreen(px), qBlue(px));
        }
    }
    return out;
}

QRectF badgeRect(const QRectF& card, QSizeF text)
{
    // The badge straddles the card's top edge. A text 8 wide gives the minimum width of 28, from
    // 18 left of the card's right edge to 10 beyond it. A text wider than 12 makes it reach half
    // the text width plus 2 beyond, which together with the white ring has to stay within
    // pileMargin.
    const qreal width = std::max(text.width() + 16, 28.0);
    return QRectF(card.right() - text.width() / 2 - 14, card.top() - 14, width, 28);
}

Result compose(const QImage& card, int count, const QColor& fill, const QColor& line)
{
    if (count < 2 || card.isNull())
        return { card, 0 };
    const qreal dpr = card.devicePixelRatio();
    const QSizeF cardSize = card.deviceIndependentSize();
    const QRectF cardRect(QPointF(pileMargin, pileMargin), cardSize);
    const QSize pixels
        = QSizeF((cardSize.width() + 2 * pileMargin) * dpr, (cardSize.height() + 2 * pileMargin) * dpr).toSize();
    QImage pile(pixels, QImage::Format_ARGB32_Premultiplied);
    pile.setDevicePixelRatio(dpr);
    pile.fill(Qt::transparent);
    QPainter p(&pile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(cardRect, cornerRadius, cornerRadius);

    // The third card goes first so that the second covers it; a count of 2 uses only the first
    // slot.
    for (int k = std::min(count, 3); k >= 2; --k) {
        const BackSlot& slot = kSlots[k - 2];
        // Turns about the card's centre: the last call acts first on the outline, moving its
        // centre to the origin before the turn. Shadow and card share this placement, so they line
        // up.
        const auto place = [&](QPainter& q) {
            q.translate(cardRect.center() + QPointF(slot.dx, slot.dy));
            q.rotate(slot.degrees);
            q.translate(-cardRect.center());
        };
        shadow(p, pixels, dpr, 0.18, 3, 10, [&](QPainter& m) {
            place(m);
            m.fillPath(outline, Qt::black);
        });
        p.save();
        place(p);
        p.fillPath(outline, fill);
        p.setPen(QPen(line, 0.5));
        p.drawPath(outline);
        p.restore();
    }

    shadow(p, pixels, dpr, 0.22, 4, 14, [&](QPainter& m) { m.drawImage(cardRect, card); });
    p.drawImage(cardRect, card);

    const QFont font = ThemeFonts::system(13, QFont::Bold);
    const QString text = QString::number(count);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const QRectF badge = badgeRect(cardRect, textSize);
    // A pen of 2 centred 1 outside the badge covers the 2 units around it, its inner edge meeting
    // the blue fill.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(badge.adjusted(-1, -1, 1, 1), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Colors::velmoBlue());
    p.drawRoundedRect(badge, 14, 14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(badge.center().x() - textSize.width() / 2, badge.center().y() - textSize.height() / 2,
                   textSize.width(), textSize.height()),
        Qt::AlignCenter, text);
    p.end();
    return { pile, pileMargin };
}

} // namespace velmo::CardDragPicture
