/*
 * Paints the body of a history card: paint picks one painter by the card's presentation, and that
 * painter lays out text and pictures at fixed coordinates in points, mostly from a left edge of 14
 * over a width of 244. Colours go through col, so they follow the look in the context. Clips, pens
 * and render hints set here sit between save and restore and do not reach later drawing.
 */
#include "cards/CardBodies.h"

#include "cards/CardLayout.h"
#include "cards/CardText.h"
#include "theme/Colors.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmo::CardBodies {

namespace {
    using CardLayout::kBody;

    QColor col(const Context& c, const AdaptiveColor& color) { return CardLooks::resolve(c.look, color); }

    QPainterPath rounded(const QRectF& rect, qreal radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }

    // Clears the brush so the path is not filled as well. Callers stroke after painting the
    // contents, because the line straddles the edge and would be partly covered otherwise.
    void strokePath(QPainter& p, const QPainterPath& path, const QColor& color, qreal width)
    {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width));
        p.drawPath(path);
        p.restore();
    }

    // Stretches the image to the rectangle without keeping its proportions, unlike fill; the
    // callers here pass square boxes for icons.
    void drawImage(QPainter& p, const QImage& image, const QRectF& rect)
    {
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            return;
        p.drawImage(rect, image);
    }

    // A symbol drawn at its natural size with its centre at `centre`.
    void drawSymbol(const Context& c, const QString& name, qreal size, const QColor& color, QPointF centre)
    {
        const QImage img = CardText::symbol(name, size, color, c.dpr);
        if (img.isNull())
            return;
        // The size in points, not pixels: an image 44 pixels wide at a ratio of 2 is drawn 22
        // points wide.
        const QSizeF s = img.deviceIndependentSize();
        c.painter.drawImage(
            QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()), img);
    }

    // The detail sits 19 points below the title's top. An empty detail leaves its line blank and
    // does not move the title.
    void caption(const Context& c, const QString& title, const QString& detail, qreal y, qreal width)
    {
        const QFont tf = CardText::system(13, QFont::Medium);
        CardText::line(c.painter, title, QRectF(14, y, width, CardText::lineBox(tf)), tf, col(c, Colors::velmoInk()));
        if (!detail.isEmpty()) {
            const QFont df = CardText::system(11, QFont::Normal);
            CardText::line(c.painter, detail, QRectF(14, y + 19, width, CardText::lineBox(df)), df,
                col(c, Colors::velmoTertiary()));
        }
    }

    void media(const Context& c, const QRectF& rect)
    {
        QPainter& p = c.painter;
        const QPainterPath path = rounded(rect, 9);
        // Painted under the thumbnail too, so it shows through transparent parts.
        p.fillPath(path, col(c, Colors::velmoWash()));
        if (!c.content.thumbnail.isNull()) {
            p.save();
            // Filling can overshoot the box, so the clip crops it to the rounded shape;
            // intersecting keeps a clip the caller has set.
            p.setClipPath(path, Qt::IntersectClip);
            fill(p, c.content.thumbnail, rect, true);
            p.restore();
        } else {
            drawSymbol(c, ClipPresentations::symbol(c.content.presentation), 22, col(c, Colors::velmoTertiary()),
                rect.center());
        }
        strokePath(p, path, col(c, Colors::velmoCardLine()), 0.5);
    }
}

// Scales an image about the centre of the rectangle, either covering it or fitting inside. It does
// not clip, so callers that cover set a clip first.
void fill(QPainter& p, const QImage& image, const QRectF& rect, bool aspectFill)
{
    const QSizeF size = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    // A null image has a negative size here, and the negated tests also catch NaN, so the
    // divisions below get positive numbers.
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    const qreal sx = rect.width() / size.width(), sy = rect.height() / size.height();
    // A 400 by 200 image in a 244 by 108 box has the scales 0.61 and 0.54. Covering takes 0.61 and
    // draws 244 by 122, 7 points over at top and bottom; fitting takes 0.54 and draws 216 by 108.
    const qreal scale = aspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = size * scale;
    const QRectF target(
        rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A large picture is scaled smoothly once per size it is shown at, not on every pass.
    const qreal device = p.deviceTransform().m11();
    const QSize pixels = (drawn * device).toSize();
    // A stored copy fits only an upright, unmirrored painter; rotation or shear takes the direct
    // path. At a device scale of 2, a target of 244 by 122 points is 488 by 244 pixels, so only
    // images wider than 976 pixels are stored.
    const bool plainScale = p.deviceTransform().type() <= QTransform::TxScale && device > 0;
    if (plainScale && !pixels.isEmpty() && image.width() > 2 * pixels.width()) {
        // Shared by all calls. Entries cost 1 each, so it holds up to 24 images and drops the
        // least recently used.
        static QCache<QString, QImage> scaled(24);
        // The size is part of the key because one picture may be shown at several sizes; cacheKey
        // changes when the image is modified.
        const QString key = QStringLiteral("%1/%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
        QImage* hit = scaled.object(key);
        if (!hit) {
            hit = new QImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // Makes 488 pixels count as 244 points at a scale of 2, so drawing at the top left
            // corner covers the target exactly.
            hit->setDevicePixelRatio(device);
            // The cache now owns the image. The pointer stays valid for the drawing below, as a
            // cost of 1 fits the limit.
            scaled.insert(key, hit);
        }
        p.drawImage(target.topLeft(), *hit);
    } else {
        p.drawImage(target, image);
    }
    p.restore();
}

void paintText(const Context& c)
{
    const CardContent& k = c.content;
    // Without a preview the title is shown as the text.
    const QString& s = k.preview.isEmpty() ? k.title : k.preview;
    const QStringList lines = CardLayout::textLines(s);
    const QColor ink = col(c, Colors::velmoInk());
    const QFont big = CardText::system(19, QFont::DemiBold);
    switch (CardLayout::textStyle(lines, s)) {
    case CardLayout::TextStyle::Heading: {
        CardText::block(c.painter, lines.first(), QRectF(14, 42, 244, 48), big, ink, 24, -0.3);
        const qreal hh = CardLayout::headingHeight(CardText::measuredHeight(lines.first(), big, -0.3, 244, 50));
        const QString rest = lines.mid(1).join(QLatin1Char('\n'));
        // The remaining lines start below the measured heading, and their height shrinks by as
        // much, so the block ends at 244 for any hh. With hh = 24 it starts at 76 and is 168 high.
        CardText::block(c.painter, rest, QRectF(14, 52 + hh, 244, 192 - hh), CardText::system(13, QFont::Normal),
            col(c, Colors::velmoSecondary()), 19, 0);
        break;
    }
    case CardLayout::TextStyle::SmallBlock:
        CardText::block(c.painter, s, QRectF(14, 42, 244, 198), CardText::system(13, QFont::Normal), ink, 19, 0);
        break;
    case CardLayout::TextStyle::LargeBlock:
        CardText::block(c.painter, s, QRectF(14, 42, 244, 198), big, ink, 24, -0.3);
        break;
    }
}

void paintLink(const Context& c)
{
    QPainter& p = c.painter;
    const CardContent& k = c.content;
    const QString site = CardLayout::siteName(k.preview, k.title);
    const QColor ink = col(c, Colors::velmoInk());
    // Either a picture or a fetched title is enough for the rich layout; with neither, the site's
    // tile and address are drawn below.
    if (!k.linkImage.isNull() || k.linkTitle) {
        qreal y = 42;
        const bool picture = !k.linkImage.isNull();
        if (picture) {
            const QRectF box(14, 38, 244, 108);
            const QPainterPath path = rounded(box, 9);
            p.save();
            p.setClipPath(path, Qt::IntersectClip);
            fill(p, k.linkImage, box, true);
            p.restore();
            strokePath(p, path, col(c, Colors::velmoCardLine()), 0.5);
            // The box ends at 146, so the heading starts at 158 under a picture instead of at 42.
            y = box.bottom() + 12;
        }
        const QString heading = k.linkTitle ? *k.linkTitle : site;
        // Under a picture the heading has room for two lines of 19 points; alone it is larger and
        // has room for four of 22.
        CardText::block(p, heading, QRectF(14, y, 244, picture ? 44 : 96),
            CardText::system(picture ? 14.5 : 17, QFont::DemiBold), ink, picture ? 19 : 22, -0.2);
        // Measured from the bottom of the body, so the site line stays in place however long the
        // heading is.
        const qreal fy = kBody.bottom() - 18;
        const QImage& icon = k.linkIcon.isNull() ? k.sourceIcon : k.linkIcon;
        // When both icons are null nothing is drawn, and the site name keeps its indent of 34.
        drawImage(p, icon, QRectF(14, fy + 1, 14, 14));
        const QFont sf = CardText::system(12, QFont::Medium);
        CardText::line(p, site, QRectF(34, fy, 224, CardText::lineBox(sf)), sf, col(c, Colors::velmoAccentText()));
        return;
    }
    const QRectF tile(14, 44, 44, 44);
    const QPainterPath path = rounded(tile, 11);
    p.fillPath(path, col(c, Colors::velmoWash()));
    strokePath(p, path, col(c, Colors::velmoCardLine()), 0.5);
    // Seven points of margin on each side leave a 30-point icon in the 44-point tile.
    drawImage(p, k.sourceIcon, tile.adjusted(7, 7, -7, -7));
    // One line: the address starts 28 points below it, so a wrapped second line would run into it.
    CardText::block(
        p, site, QRectF(14, tile.bottom() + 16, 244, 22), CardText::system(17, QFont::DemiBold), ink, 21, -0.2);
    // The top is 88 + 44 = 132, so subtracting 132 from the body's bottom makes the address end
    // exactly there.
    CardText::block(p, k.preview, QRectF(14, tile.bottom() + 44, 244, kBody.bottom() - 132),
        CardText::system(12, QFont::Normal), col(c, Colors::velmoAccentText()), 17, 0);
}

void paintColor(const Context& c)
{
    QPainter& p = c.painter;
    const quint32 value = CardLayout::colorValue(c.content.preview);
    // Red is in the third byte, green in the second and blue in the lowest: 0x3366CC gives 51, 102
    // and 204.
    const int r = int((value >> 16) & 0xFF), g = int((value >> 8) & 0xFF), b = int(value & 0xFF);
    const QRectF swatch(14, 40, 244, 104);
    const QPainterPath path = rounded(swatch, 9);
    p.fillPath(path, QColor(r, g, b));
    strokePath(p, path, col(c, Colors::velmoCardLine()), 0.5);
    const QFont hf = CardText::digits(17, QFont::DemiBold);
    CardText::line(p, CardLayout::hexText(value), QRectF(14, swatch.bottom() + 11, 244, CardText::lineBox(hf)), hf,
        col(c, Colors::velmoInk()));
    const CardLayout::Hsl h = CardLayout::hsl(r, g, b);
    const std::pair<QString, int> cells[2][3] = {
        { { QStringLiteral("R"), r }, { QStringLiteral("G"), g }, { QStringLiteral("B"), b } },
        { { QStringLiteral("H"), h.hue }, { QStringLiteral("S"), h.saturation }, { QStringLiteral("L"), h.lightness } },
    };
    const QFont lf = CardText::system(11.5, QFont::Medium);
    const QFont nf = CardText::digits(11.5, QFont::Normal);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The swatch ends at 144, so the columns start at 14, 86 and 158 and the two rows at
            // 186 and 206.
            const qreal x = 14 + 72 * j, y = swatch.bottom() + 42 + 20 * i;
            CardText::line(
                p, cells[i][j].first, QRectF(x, y, 14, CardText::lineBox(lf)), lf, col(c, Colors::velmoTertiary()));
            CardText::line(p, QString::number(cells[i][j].second), QRectF(x + 15, y, 40, CardText::lineBox(nf)), nf,
                col(c, Colors::velmoSecondary()));
        }
    }
}

void paintCode(const Context& c)
{
    QPainter& p = c.painter;
    const QRectF well = kBody.adjusted(0, 1, 0, -1);
    const QPainterPath path = rounded(well, 9);
    const QColor bg = col(c, Colors::velmoCodeBackground());
    p.fillPath(path, bg);
    p.save();
    // Keeps both the code and the fade inside the rounded corners.
    p.setClipPath(path, Qt::IntersectClip);
    CardText::code(p, c.content.richCode, well.adjusted(12, 11, -12, -11));
    // The same colour at zero alpha, so the gradient brings in no other tint.
    QColor clear = bg;
    clear.setAlphaF(0);
    // Covers the last 30 points after the code is drawn, so lines cut off at the bottom fade out.
    // Over bare background it does not show.
    const QRectF fade(14, well.bottom() - 30, 244, 30);
    QLinearGradient g(fade.topLeft(), fade.bottomLeft());
    g.setColorAt(0, clear);
    g.setColorAt(1, bg);
    p.fillRect(fade, g);
    p.restore();
}

void paintFile(const Context& c)
{
    QPainter& p = c.painter;
    const QRectF box(14, 40, 244, 156);
    p.fillPath(rounded(box, 9), col(c, Colors::velmoWash()));
    if (!c.content.fileIcon.isNull()) {
        // The box allows 156 - 20 = 136, so the limit of 88 decides; a lower box would shrink the
        // icon.
        const qreal side = std::min<qreal>(box.height() - 20, 88);
        fill(
            p, c.content.fileIcon, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), false);
    }
    caption(c, c.content.title, c.content.detail, box.bottom() + 10, 244);
}

void paintFiles(const Context& c)
{
    QPainter& p = c.painter;
    const QRectF box(14, 40, 244, 156);
    const QPainterPath path = rounded(box, 9);
    p.fillPath(path, col(c, Colors::velmoWash()));
    const QImage& thumb = c.content.thumbnail;
    if (!thumb.isNull() && thumb.width() > 0 && thumb.height() > 0) {
        fill(p, thumb, box.adjusted(4, 4, -4, -4), false);
    } else {
        // The loop runs over the rectangles, not the icons, so fileFan must not return more of
        // them than the count it is given. Later icons are painted over earlier ones.
        const QList<QRectF> fan = CardLayout::fileFan(box, int(c.content.fileIcons.size()));
        for (qsizetype i = 0; i < fan.size(); ++i)
            fill(p, c.content.fileIcons[i], fan[i], false);
    }
    strokePath(p, path, col(c, Colors::velmoCardLine()), 0.5);
    caption(c, c.content.title, c.content.detail, box.bottom() + 10, 244);
}

void paintMedia(const Context& c, bool video)
{
    QPainter& p = c.painter;
    const QRectF box(14, 38, 244, 162);
    media(c, box);
    if (video) {
        const QRectF disc(box.center().x() - 21, box.center().y() - 21, 42, 42);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.42f));
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 1));
        // Moved in by half the pen width, so the 1-point ring stays inside the disc.
        p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        p.restore();
        // Shifted 1.5 points right, because a triangle centred by its box looks too far left.
        drawSymbol(c, QStringLiteral("play.fill"), 15, Qt::white, disc.center() + QPointF(1.5, 0));
    }
    caption(c, c.content.title, c.content.detail, box.bottom() + 9, 244);
}

void paint(const Context& c)
{
    // There is no default case, so compilers that check enum switches can report a presentation
    // added without a painter.
    switch (c.content.presentation) {
    case ClipPresentation::text:
        return paintText(c);
    case ClipPresentation::link:
        return paintLink(c);
    case ClipPresentation::color:
        return paintColor(c);
    case ClipPresentation::code:
        return paintCode(c);
    case ClipPresentation::file:
        return paintFile(c);
    case ClipPresentation::files:
        return paintFiles(c);
    case ClipPresentation::image:
        return paintMedia(c, false);
    case ClipPresentation::video:
        return paintMedia(c, true);
    }
}

} // namespace velmo::CardBodies
