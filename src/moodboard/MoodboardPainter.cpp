/*
 * Paints a board from its computed layout and wraps the same painting into a bitmap, a PDF or a
 * clipboard payload. The PNG and PDF paths each ask the board for its layout, set up a device
 * whose painter unit is one board point, and hand both to draw, so the two exports share one set
 * of drawing code. The layered format skips the painter and takes its SVG text from MoodboardSvg.
 * Failures travel upwards as empty optionals, and payload decides which of them end the export.
 */
#include "moodboard/MoodboardPainter.h"

#include "moodboard/MoodboardStyle.h"
#include "moodboard/MoodboardSvg.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <cmath>

namespace velmo::MoodboardPainter {

namespace {

    constexpr double kMoodboardTileRadius = 14;

    QPainterPath moodboardRounded(const QRectF& rect, double radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }

    // Takes the top left corner of the line, while QPainter places text by its baseline, so the
    // font's ascent is added to y. The painter's font and pen stay changed afterwards, and nothing
    // is wrapped or shortened here; callers elide first.
    void moodboardDrawLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QPointF at)
    {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetricsF metrics(font);
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    }

    // Picks the drawing by the type held in the item's content. The save and restore around it
    // keep the tile's clip from reaching the caption and the next tiles, and IntersectClip
    // respects a clip the caller already set.
    void moodboardDrawTile(QPainter& painter, const Moodboard& board, const MoodboardItem& item, const QRectF& frame)
    {
        const auto background = board.options.background;
        const QPainterPath tile = moodboardRounded(frame, kMoodboardTileRadius);
        painter.save();
        if (const auto* image = std::get_if<MoodboardItem::Image>(&item.content)) {
            painter.setClipPath(tile, Qt::IntersectClip);
            // A grid frame need not have the picture's proportions, so fill crops the picture to
            // it. The other layout stretches the picture to exactly the frame, which keeps its
            // proportions only if the frame has them too.
            if (board.options.layout == MoodboardOptions::Layout::grid)
                fill(painter, image->picture, frame);
            else if (image->picture.width() > 0 && image->picture.height() > 0)
                painter.drawImage(frame, image->picture);
        } else if (const auto* link = std::get_if<MoodboardItem::Link>(&item.content)) {
            painter.fillPath(tile, MoodboardStyle::cardFill(background));
            painter.setClipPath(tile, Qt::IntersectClip);
            double textTop = frame.top() + 20;
            if (link->picture) {
                // The picture band takes its height from the width: a frame 300 wide gets 300 /
                // 1.91 = 157.07, rounded to 157, and the title then starts 18 lower, at 175 below
                // the frame's top. Without a picture it starts at 20.
                const QRectF band(frame.left(), frame.top(), frame.width(), std::round(frame.width() / 1.91));
                fill(painter, *link->picture, band);
                textTop = band.bottom() + 18;
            }
            // The width less 44 leaves 22 on each side, matching the left offset. The host line
            // below uses the same width but is placed from the frame's bottom, so it does not move
            // with the title's length.
            drawText(painter, link->title, MoodboardStyle::titleFont(), MoodboardStyle::strongText(background),
                QRectF(frame.left() + 22, textTop, frame.width() - 44, 54));
            const QFont hostFont = MoodboardStyle::linkHostFont();
            moodboardDrawLine(painter,
                QFontMetricsF(hostFont).elidedText(link->host, Qt::ElideRight, frame.width() - 44), hostFont,
                MoodboardStyle::linkHost(), QPointF(frame.left() + 22, frame.bottom() - 36));
        } else if (const auto* color = std::get_if<MoodboardItem::Color>(&item.content)) {
            painter.fillPath(tile, QColor::fromRgb(color->rgb | 0xFF000000));
            moodboardDrawLine(painter, MoodboardStyle::hex(color->rgb), MoodboardStyle::colourCodeFont(),
                MoodboardStyle::colourLabel(color->rgb), QPointF(frame.left() + 18, frame.bottom() - 40));
        } else if (const auto* note = std::get_if<MoodboardItem::Note>(&item.content)) {
            painter.fillPath(tile, MoodboardStyle::cardFill(background));
            painter.setClipPath(tile, Qt::IntersectClip);
            drawText(painter, note->text, note->code ? MoodboardStyle::codeFont() : MoodboardStyle::noteFont(),
                MoodboardStyle::strongText(background), frame.adjusted(26, 24, -26, -24));
        }
        painter.restore();
    }

    // An empty array stands for a failed write, which png turns into an empty optional.
    QByteArray moodboardPngBytes(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return {};
        return bytes;
    }

} // namespace

// Works in two passes: QTextLayout first breaks the text into lines and records where each starts,
// then each recorded piece is drawn with the painter. Splitting it this way lets the last line be
// rebuilt with an ellipsis once it is known that more text follows.
void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& rect)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    QString shown = text;
    // QTextLayout does not break at a newline character, only at the Unicode line separator. The
    // replacement is one character for one, so line positions index into shown.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line {
        int start;
        int length;
        double y;
    };
    QList<Line> lines;
    double y = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's height and text length mean anything, so this
        // precedes the test below.
        line.setLineWidth(rect.width());
        if (!lines.isEmpty() && y + line.height() > rect.height()) {
            cut = true;
            break;
        }
        lines.append({ line.textStart(), line.textLength(), y });
        y += line.height();
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    for (int i = 0; i < lines.size(); ++i) {
        QString part = shown.mid(lines[i].start, lines[i].length);
        const bool last = i == lines.size() - 1;
        // Takes all the remaining text, not just this line's share, so that the line is filled up
        // to its right edge. The ellipsis is appended first because elidedText returns a fitting
        // text unchanged: a short line followed by a hard break would otherwise show no sign of
        // the cut.
        if (last && cut)
            part = metrics.elidedText(
                shown.mid(lines[i].start).simplified() + QStringLiteral("…"), Qt::ElideRight, rect.width());
        else if (last)
            part = metrics.elidedText(part, Qt::ElideRight, rect.width());
        // A line that ends in a hard break includes the separator in its length, and it must not
        // be drawn.
        part.remove(QChar::LineSeparator);
        painter.drawText(QPointF(rect.left(), rect.top() + lines[i].y + metrics.ascent()), part.trimmed());
    }
}

void fill(QPainter& painter, const QImage& picture, const QRectF& rect)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return;
    // The larger of the two ratios makes both sides reach the edges. A 400 by 200 picture in a 100
    // by 100 rectangle has ratios 0.25 and 0.5, so it is drawn 200 by 100 and hangs over by 50 on
    // the left and right.
    const double scale = std::max(rect.width() / picture.width(), rect.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    const QRectF target(
        rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(), size.height());
    painter.drawImage(target, picture);
}

void draw(const Moodboard& board, const MoodboardLayout& layout, QPainter& painter)
{
    const auto background = board.options.background;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), layout.size), MoodboardStyle::boardFill(background));
    if (layout.title && board.title) {
        const QFont titleFont = MoodboardStyle::boardTitleFont();
        moodboardDrawLine(painter,
            QFontMetricsF(titleFont).elidedText(board.title->simplified(), Qt::ElideRight, layout.title->width()),
            titleFont, MoodboardStyle::strongText(background), layout.title->topLeft());
        moodboardDrawLine(painter, MoodboardStyle::subtitle(int(board.items.size())), MoodboardStyle::subtitleFont(),
            MoodboardStyle::softText(background), layout.title->topLeft() + QPointF(0, 44));
    }
    for (const MoodboardLayout::Tile& tile : layout.tiles) {
        // The layout is passed in separately from the board, so an index that does not fit this
        // board's items is skipped rather than read.
        if (tile.index < 0 || tile.index >= board.items.size())
            continue;
        const MoodboardItem& item = board.items[tile.index];
        moodboardDrawTile(painter, board, item, tile.frame);
        if (tile.caption && board.options.captions && item.caption) {
            const QFont font = MoodboardStyle::captionFont();
            moodboardDrawLine(painter,
                QFontMetricsF(font).elidedText(item.caption->simplified(), Qt::ElideRight, tile.caption->width()), font,
                MoodboardStyle::softText(background), tile.caption->topLeft());
        }
    }
    if (layout.paletteLabel) {
        moodboardDrawLine(painter, QStringLiteral("Palette"), MoodboardStyle::paletteHeadingFont(),
            MoodboardStyle::softText(background), layout.paletteLabel->topLeft());
        // Packed as 0xRRGGBB, the form of the palette entries, so the two can be compared. Inside
        // this block the name hides the function fill.
        const quint32 fill = MoodboardStyle::value(MoodboardStyle::boardFill(background));
        // Swatches and colours are paired by position; the shorter list sets how many are drawn.
        const int count = int(std::min(layout.swatches.size(), board.palette.size()));
        for (int j = 0; j < count; ++j) {
            // The lowest 30 points of a swatch frame are kept free for the colour code, which
            // starts 7 below the block.
            const QRectF block = layout.swatches[j].adjusted(0, 0, 0, -30);
            const quint32 colour = board.palette[j];
            painter.fillPath(moodboardRounded(block, 12), QColor::fromRgb(colour | 0xFF000000));
            // A colour close to the board's own fill would vanish into it, so it gets a faint
            // outline. The inset of 0.5 keeps the whole stroke of width 1 inside the block.
            if (Moodboard::distance(colour, fill) < 30) {
                QColor outline = MoodboardStyle::softText(background);
                outline.setAlphaF(0.4f);
                painter.setPen(QPen(outline, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(moodboardRounded(block.adjusted(0.5, 0.5, -0.5, -0.5), 12));
            }
            moodboardDrawLine(painter, MoodboardStyle::hex(colour), MoodboardStyle::swatchCodeFont(),
                MoodboardStyle::strongText(background), QPointF(block.left() + 2, block.bottom() + 7));
        }
    }
}

std::optional<QImage> bitmap(const Moodboard& board, double scale)
{
    const MoodboardLayout layout = board.layout();
    const double w = std::round(scale * layout.size.width());
    const double h = std::round(scale * layout.size.height());
    // Written as negated comparisons so that a NaN side is refused too. The limit holds for both
    // sides in pixels, after scaling: at scale 2 a height of 15999 points gives 31998 and passes,
    // while 16000 gives 32000 and is refused.
    if (!(w > 0) || !(h >= 1) || h > maxBitmapSide || w > maxBitmapSide)
        return std::nullopt;
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (!painter.isActive())
            return std::nullopt;
        painter.scale(scale, scale);
        draw(board, layout, painter);
    }
    // Set after painting, because a painter on an image with a device pixel ratio scales by it
    // already, and the explicit scale above would then apply twice.
    image.setDevicePixelRatio(scale);
    return image;
}

std::optional<QByteArray> pdf(const Moodboard& board)
{
    const MoodboardLayout layout = board.layout();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Velmo"));
        // At 72 dots per inch one painter unit is one point, so draw needs no scaling here.
        // ExactMatch below keeps the page from snapping to a standard paper size close to the
        // board's.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(layout.size, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        draw(board, layout, painter);
        // Ending the painter completes the document, so its result is checked before the bytes are
        // used. The inner scope then destroys painter and writer before the buffer they write to
        // is closed.
        if (!painter.end())
            return std::nullopt;
    }
    buffer.close();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> png(const Moodboard& board, double scale)
{
    const auto image = bitmap(board, scale);
    if (!image)
        return std::nullopt;
    QByteArray bytes = moodboardPngBytes(*image);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<ClipboardPayload> payload(const Moodboard& board, MoodboardFormat format)
{
    switch (format) {
    case MoodboardFormat::image: {
        const auto bytes = png(board, 2);
        if (!bytes)
            return std::nullopt;
        return ClipboardPayload({ { Representation { QStringLiteral("public.png"), *bytes } } });
    }
    case MoodboardFormat::pdf: {
        const auto document = pdf(board);
        if (!document)
            return std::nullopt;
        ClipboardPayload::Item item { Representation { QStringLiteral("com.adobe.pdf"), *document } };
        // The PNG is an extra in the same item: if the bitmap is refused, for example for its
        // height, the PDF still goes out alone.
        if (const auto bytes = png(board, 2))
            item.append(Representation { QStringLiteral("public.png"), *bytes });
        return ClipboardPayload({ item });
    }
    case MoodboardFormat::layers: {
        const QByteArray svg = MoodboardSvg::document(board).toUtf8();
        return ClipboardPayload({ { Representation { QStringLiteral("public.utf8-plain-text"), svg },
            Representation { QStringLiteral("public.svg-image"), svg } } });
    }
    }
    return std::nullopt;
}

} // namespace velmo::MoodboardPainter
