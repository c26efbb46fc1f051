/*
 * Builds the SVG as plain strings, with no XML writer in between. document() asks the board for
 * its layout, resolves the colours for the chosen background and walks the tiles once, filling two
 * strings side by side: clip shapes for the defs and visible groups for the body, joined at the
 * end. Board text goes through lines() where it has to wrap and through escape() before it is
 * written, coordinates through number(), and pictures through jpeg() before they are embedded as
 * base64. Plain SVG text does not wrap, so line breaks are measured here and each line becomes its
 * own text element.
 */
#include "moodboard/MoodboardSvg.h"

#include "moodboard/MoodboardStyle.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace velmo::MoodboardSvg {

namespace {

    // Stacks rather than single families, since the program that opens the file may lack the first
    // font; the last entry is a generic family that any viewer can resolve.
    const QString kMoodboardSans = QStringLiteral("SF Pro Text, Inter, Helvetica, Arial, sans-serif");
    const QString kMoodboardMono = QStringLiteral("SF Mono, Menlo, monospace");

    struct MoodboardAttr {
        const char* name;
        QString value;
    };

    // Attribute values are written as given, so text from the board must be escaped by the caller,
    // as document() does with a link's host. Without `close` the element stays open and the caller
    // has to append the closing tag, or the document is ill-formed.
    QString moodboardTag(const char* name, std::initializer_list<MoodboardAttr> attributes, bool close)
    {
        QString out = QLatin1Char('<') + QLatin1String(name);
        for (const MoodboardAttr& attribute : attributes)
            out += QLatin1Char(' ') + QLatin1String(attribute.name) + QStringLiteral("=\"") + attribute.value
                + QLatin1Char('"');
        out += close ? QStringLiteral("/>") : QStringLiteral(">");
        return out;
    }

    // In SVG `y` is the baseline, not the top of the text, which is why callers add an ascent or a
    // fixed offset to the top of a box. The content is escaped here and must arrive raw, or "&"
    // would be escaped twice; `id` and `fill` are written as they are.
    QString moodboardText(const std::optional<QString>& id, double x, double y, bool mono, double size, int weight,
        const QString& fill, const QString& content)
    {
        QString out = QStringLiteral("<text");
        if (id)
            out += QStringLiteral(" id=\"") + *id + QLatin1Char('"');
        out += QStringLiteral(" x=\"") + number(x) + QStringLiteral("\" y=\"") + number(y)
            + QStringLiteral("\" font-family=\"") + (mono ? kMoodboardMono : kMoodboardSans)
            + QStringLiteral("\" font-size=\"") + number(size) + QStringLiteral("\" font-weight=\"")
            + QString::number(weight) + QStringLiteral("\" fill=\"") + fill + QStringLiteral("\">") + escape(content)
            + QStringLiteral("</text>");
        return out;
    }

    QString moodboardRect(const QRectF& r, const QString& radius, const QString& fill)
    {
        return moodboardTag("rect",
            { { "x", number(r.x()) }, { "y", number(r.y()) }, { "width", number(r.width()) },
                { "height", number(r.height()) }, { "rx", radius }, { "fill", fill } },
            true);
    }

    // "slice" scales the picture until it covers the frame and crops the overflow evenly around
    // the centre: 400 by 200 in a 100 by 100 frame becomes 200 by 100 and loses 50 on either side.
    // The data URI keeps the document free of outside files.
    QString moodboardImage(const QRectF& r, const QByteArray& jpegData)
    {
        return moodboardTag("image",
            { { "x", number(r.x()) }, { "y", number(r.y()) }, { "width", number(r.width()) },
                { "height", number(r.height()) }, { "preserveAspectRatio", QStringLiteral("xMidYMid slice") },
                { "href", QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpegData.toBase64()) } },
            true);
    }

    // Rounded up to a whole unit for an even step from line to line: ascent 14.2, descent 3.9 and
    // no leading give 19.
    double moodboardLineHeight(const QFont& font)
    {
        const QFontMetricsF metrics(font);
        return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    }

} // namespace

// Walks UTF-16 units, so a character outside the basic plane arrives as two and is copied as a
// pair, `++i` stepping over its second half. Line breaks are below 32 and vanish too, so text of
// several lines has to be split by lines() first or its lines run together.
QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        switch (ch.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case 0xFFFE:
        case 0xFFFF:
            break; // not characters XML allows
        default:
            if (ch.isSurrogate()) {
                // Only a whole pair is a character; a lone half would leave the document ill-formed.
                if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    out += ch;
                    out += text[++i];
                }
            } else if (ch.unicode() >= 32 || ch.unicode() == 9) {
                out += ch;
            }
        }
    }
    return out;
}

QString number(double value)
{
    // Infinity and NaN have no form as an SVG number; 0 keeps the attribute readable.
    if (!std::isfinite(value))
        value = 0;
    // With one decimal, ".0" can occur only at the end, so removing it harms no other digits:
    // 12.04 prints as "12.0" and becomes "12", while 100.5 stays.
    QString text = QString::asprintf("%.1f", value);
    text.remove(QStringLiteral(".0"));
    // A small negative such as -0.04 prints as "-0.0" and is "-0" by now.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<QByteArray> jpeg(const QImage& picture, int longSide)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || longSide <= 0)
        return std::nullopt;
    // Capped at 1, so a picture is shrunk but not enlarged: 4000 by 3000 with a long side of 1600
    // gives 0.4 and 1600 by 1200, while 800 by 600 keeps its size.
    const double scale = std::min(double(longSide) / std::max(picture.width(), picture.height()), 1.0);
    // Truncation can reach 0 on a very thin picture: 5000 by 2 at 1600 gives a height of 0.64,
    // hence the floor of 1.
    const int w = std::max(1, int(picture.width() * scale));
    const int h = std::max(1, int(picture.height() * scale));
    QImage canvas(w, h, QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    // A new QImage holds undefined pixels and JPEG has no transparency, so white has to be laid
    // down before the picture is drawn over it.
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is read for encoding.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, w, h), picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(86);
    if (!writer.write(canvas) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QStringList lines(const QString& text, const QFont& font, double width, double maxHeight)
{
    QString laid = text;
    // QTextLayout breaks at the line separator character, not at a newline. One character replaces
    // one, so the positions the layout reports still index `laid`.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laid.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    double used = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The floor covers a frame narrower than its own margins, whose text width would be zero
        // or negative.
        line.setLineWidth(std::max(width, 1.0));
        // Empty text still yields one line of no length; stopping here makes the result an empty
        // list.
        if (line.textLength() == 0 && result.isEmpty() && laid.isEmpty())
            break;
        if (!result.isEmpty() && used + line.height() > maxHeight) {
            QString& last = result.last();
            int begin = 0;
            int end = int(last.size());
            while (begin < end && (last[begin] == u' ' || last[begin] == u'\t'))
                ++begin;
            while (end > begin && (last[end - 1] == u' ' || last[end - 1] == u'\t'))
                --end;
            last = last.mid(begin, end - begin) + QStringLiteral("…");
            break;
        }
        // A line's range can include the separator that ended it, which is cut off here. A blank
        // line becomes an empty string but stays in the list, so the lines after it keep their
        // vertical place.
        QString part = laid.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back() == u'\n'))
            part.chop(1);
        while (!part.isEmpty() && (part.front() == QChar::LineSeparator || part.front() == u'\n'))
            part.remove(0, 1);
        result.append(part);
        used += line.height();
    }
    layout.endLayout();
    return result;
}

QString document(const Moodboard& board)
{
    const MoodboardLayout layout = board.layout();
    const auto background = board.options.background;
    const QString width = number(layout.size.width());
    const QString height = number(layout.size.height());
    // value() keeps no alpha, so these colours are written opaque.
    const QString boardFill = MoodboardStyle::hex(MoodboardStyle::value(MoodboardStyle::boardFill(background)));
    const QString strong = MoodboardStyle::hex(MoodboardStyle::value(MoodboardStyle::strongText(background)));
    const QString soft = MoodboardStyle::hex(MoodboardStyle::value(MoodboardStyle::softText(background)));
    const QString card = MoodboardStyle::hex(MoodboardStyle::value(MoodboardStyle::cardFill(background)));
    const QString lf = QStringLiteral("\n");

    QString clips;
    QString body;
    body += moodboardTag("rect", { { "width", width }, { "height", height }, { "fill", boardFill } }, true) + lf;
    if (layout.title && board.title) {
        const QRectF t = *layout.title;
        body += moodboardText(QStringLiteral("Title"), t.left(), t.top() + 34, false, 34, 700, strong, *board.title);
        body += moodboardText(QStringLiteral("Subtitle"), t.left(), t.top() + 66, false, 16, 400, soft,
            MoodboardStyle::subtitle(int(board.items.size())));
    }
    for (const MoodboardLayout::Tile& tile : layout.tiles) {
        if (tile.index < 0 || tile.index >= board.items.size())
            continue;
        const MoodboardItem& item = board.items[tile.index];
        const QRectF f = tile.frame;
        // Clip names use the index from 0 and group names count from 1: the first tile is clipped
        // by "tile0" and shown as "Image 1".
        const QString clipId = QStringLiteral("tile") + QString::number(tile.index);
        clips += moodboardTag("clipPath", { { "id", clipId } }, false)
            + moodboardTag("rect",
                { { "x", number(f.x()) }, { "y", number(f.y()) }, { "width", number(f.width()) },
                    { "height", number(f.height()) }, { "rx", QStringLiteral("14") } },
                true)
            + QStringLiteral("</clipPath>") + lf;
        const QString clipRef = QStringLiteral("url(#") + clipId + QLatin1Char(')');
        const QString position = QString::number(tile.index + 1);
        if (const auto* image = std::get_if<MoodboardItem::Image>(&item.content)) {
            // A picture that cannot be encoded ends the tile here, caption included; its clip
            // shape is already written and simply goes unreferenced.
            const auto data = jpeg(image->picture, 1600);
            if (!data)
                continue;
            body
                += moodboardTag("g", { { "id", QStringLiteral("Image ") + position }, { "clip-path", clipRef } }, false)
                + moodboardImage(f, *data) + QStringLiteral("</g>") + lf;
        } else if (const auto* color = std::get_if<MoodboardItem::Color>(&item.content)) {
            const QString code = MoodboardStyle::hex(color->rgb);
            // Yellow, #FFFF00, has a luminance of 0.9278 and gets the dark label; red, #FF0000,
            // has 0.2126 and gets white.
            const QString label
                = MoodboardStyle::isPale(color->rgb) ? QStringLiteral("#1A1A1A") : QStringLiteral("#FFFFFF");
            body += moodboardTag("g", { { "id", QStringLiteral("Colour ") + code } }, false)
                + moodboardRect(f, QStringLiteral("14"), code)
                + moodboardText(std::nullopt, f.left() + 18, f.bottom() - 18, true, 19, 600, label, code)
                + QStringLiteral("</g>") + lf;
        } else if (const auto* note = std::get_if<MoodboardItem::Note>(&item.content)) {
            const QFont font = note->code ? MoodboardStyle::codeFont() : MoodboardStyle::noteFont();
            const double ascent = QFontMetricsF(font).ascent();
            const double lineHeight = moodboardLineHeight(font);
            body += moodboardTag("g", { { "id", QStringLiteral("Note ") + position }, { "clip-path", clipRef } }, false)
                + moodboardRect(f, QStringLiteral("14"), card);
            // Margins are 26 at the sides and 24 above and below, so a 300 by 200 tile leaves 248
            // by 152 for text.
            const QStringList noteLines = lines(note->text, font, f.width() - 52, f.height() - 48);
            for (int i = 0; i < noteLines.size(); ++i)
                body += moodboardText(std::nullopt, f.left() + 26, f.top() + 24 + ascent + i * lineHeight, note->code,
                    font.pixelSize(), 400, strong, noteLines[i]);
            body += QStringLiteral("</g>") + lf;
        } else if (const auto* link = std::get_if<MoodboardItem::Link>(&item.content)) {
            body += moodboardTag("g",
                        { { "id", QStringLiteral("Link ") + escape(link->host) }, { "clip-path", clipRef } }, false)
                + moodboardRect(f, QStringLiteral("14"), card);
            // The title starts near the top unless a picture is really embedded. In a tile 382
            // wide the picture band is 200 high and the title starts at 218; a failed encoding
            // keeps the 20.
            double textTop = f.top() + 20;
            if (link->picture) {
                if (const auto data = jpeg(*link->picture, 1200)) {
                    const double band = std::round(f.width() / 1.91);
                    body += moodboardImage(QRectF(f.left(), f.top(), f.width(), band), *data);
                    textTop = f.top() + band + 18;
                }
            }
            const QFont font = MoodboardStyle::titleFont();
            const double ascent = QFontMetricsF(font).ascent();
            const double lineHeight = moodboardLineHeight(font);
            const QStringList titleLines = lines(link->title, font, f.width() - 44, 54);
            for (int i = 0; i < titleLines.size(); ++i)
                body += moodboardText(std::nullopt, f.left() + 22, textTop + ascent + i * lineHeight, false,
                    font.pixelSize(), 600, strong, titleLines[i]);
            body += moodboardText(std::nullopt, f.left() + 22, f.bottom() - 18, false, 16, 500,
                        QStringLiteral("#577CFC"), link->host)
                + QStringLiteral("</g>") + lf;
        }
        // Written after the tile's group is closed, so the tile's clip shape does not apply to it.
        if (tile.caption && board.options.captions && item.caption)
            body += moodboardText(QStringLiteral("Caption"), tile.caption->left(), tile.caption->top() + 15, false, 15,
                500, soft, *item.caption);
    }
    if (layout.paletteLabel) {
        body += moodboardText(std::nullopt, layout.paletteLabel->left(), layout.paletteLabel->top() + 16, false, 15,
            600, soft, QStringLiteral("Palette"));
        body += moodboardTag("g", { { "id", QStringLiteral("Palette") } }, false);
        // The smaller count keeps both lists in range should the layout and the palette differ in
        // length.
        const int count = int(std::min(layout.swatches.size(), board.palette.size()));
        for (int j = 0; j < count; ++j) {
            const QRectF s = layout.swatches[j];
            const QString code = MoodboardStyle::hex(board.palette[j]);
            // The lowest 30 units of the swatch's box are left free for its code, whose baseline
            // sits 6 above the bottom edge.
            body += moodboardTag("rect",
                { { "x", number(s.x()) }, { "y", number(s.y()) }, { "width", number(s.width()) },
                    { "height", number(s.height() - 30) }, { "rx", QStringLiteral("12") }, { "fill", code } },
                true);
            body += moodboardText(std::nullopt, s.left() + 2, s.bottom() - 6, true, 14, 500, strong, code);
        }
        body += QStringLiteral("</g>") + lf;
    }
    // The view box repeats the width and height, so one unit of the layout is one SVG pixel.
    QString out
        = moodboardTag("svg",
              { { "xmlns", QStringLiteral("http://www.w3.org/2000/svg") }, { "width", width }, { "height", height },
                  { "viewBox", QStringLiteral("0 0 ") + width + QLatin1Char(' ') + height } },
              false)
        + lf;
    out += QStringLiteral("<defs>") + lf + clips + QStringLiteral("</defs>") + lf;
    out += moodboardTag("g", { { "id", QStringLiteral("Moodboard") } }, false) + lf;
    out += body;
    out += QStringLiteral("</g>") + lf + QStringLiteral("</svg>") + lf;
    return out;
}

} // namespace velmo::MoodboardSvg
