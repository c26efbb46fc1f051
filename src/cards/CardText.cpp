/*
 * Draws and measures card text. Single lines are elided with font metrics, while blocks and
 * highlighted code share one QTextLayout routine that places lines at a fixed height; measuring
 * runs a similar layout without drawing. Each of these first cuts its text to a bounded prefix, so
 * a huge text costs no more than the box can use. Fonts and symbol pictures are kept in static
 * caches without locks, which is why calls must stay on one thread.
 */
#include "cards/CardText.h"

#include "cards/CodeHighlighter.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>

namespace velmo::CardText {

namespace {
    // No line of a card holds more code units than this, whatever the script or the combining marks.
    constexpr qsizetype kUnitsPerLine = 400;

    bool isBreak(char16_t u) { return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029; }

    // A prefix of at most `units` code units that ends on a character boundary.
    QString boundedPrefix(const QString& text, qsizetype units)
    {
        if (text.size() <= units)
            return text;
        // Look only at the end of the wanted part, never at the whole of a huge text.
        const QString part = text.left(units + 1);
        // The part holds one unit more than wanted, because the end of a string always counts as a
        // boundary. For "e" plus a combining accent and `units` 1, position 1 is inside the
        // character, so the finder steps back to 0 and the prefix is empty.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        finder.setPosition(units);
        if (!finder.isAtBoundary())
            finder.toPreviousBoundary();
        return text.left(std::max<qsizetype>(0, finder.position()));
    }

    // Line breaks become Qt's line separator, one for one, so that format ranges keep their places.
    void separateLines(QString& text)
    {
        for (QChar& c : text) {
            if (isBreak(c.unicode()))
                c = QChar::LineSeparator;
        }
    }

    QString flattened(QString text)
    {
        for (QChar& c : text) {
            if (isBreak(c.unicode()) || c == QChar::LineSeparator)
                c = QLatin1Char(' ');
        }
        return text;
    }

    QFont spaced(const QFont& font, qreal kern)
    {
        // Zero leaves the font as it came, with any letter spacing it already has; another value
        // replaces that spacing.
        if (kern == 0)
            return font;
        QFont f = font;
        f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
        return f;
    }

    // Lays out lines into `rect` with a fixed line height and draws them; the last visible line is cut with an
    // ellipsis when text remains.
    void drawLines(QPainter& p, QString text, const QRectF& rect, const QFont& font, const QColor& color,
        qreal lineHeight, const QList<QTextLayout::FormatRange>& formats, bool wrap, qreal headIndent)
    {
        if (text.isEmpty() || rect.width() <= 0 || lineHeight <= 0)
            return;
        // The small term absorbs rounding: a height of 54 at 18 a line gives 3 even if the
        // division comes out just below it. A box lower than one line still gets one.
        const int maxLines = std::max(1, int(std::floor(rect.height() / lineHeight + 1e-6)));
        // One line's allowance beyond what fits, so that leftover text is still there to call for
        // an ellipsis: 3 lines take up to 1600 units.
        text = boundedPrefix(text, kUnitsPerLine * (maxLines + 1));
        separateLines(text);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(option);
        // The ranges still match, since the steps above cut only the end and swap characters one
        // for one.
        layout.setFormats(formats);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QList<QTextLine> lines;
        // The card's line height is drawn for the block's own font: a line whose text falls back to a font that
        // stands taller (the fonts of Arabic or CJK text often do) grows by that much, so that lines never
        // touch. A line that no longer fits is left out.
        const qreal ownHeight = QFontMetricsF(font).height();
        qreal top = 0;
        while (lines.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            const int start = line.textStart();
            // A line that wrapping began, not a line break, takes the hanging indent, held to half
            // the width so that room for text remains.
            const bool continuation = start > 0 && text[start - 1] != QChar::LineSeparator;
            const qreal indent = continuation ? std::min(headIndent, rect.width() / 2) : 0;
            line.setLineWidth(rect.width() - indent);
            const qreal advance = lineHeight + std::max<qreal>(0, line.height() - ownHeight);
            // The first line is exempt, so a box too low for it still shows some text.
            if (!lines.isEmpty() && top + advance > rect.height() + 1e-6)
                break;
            line.setPosition(QPointF(indent, top + std::max<qreal>(0, advance - line.height())));
            top += advance;
            lines.append(line);
        }
        layout.endLayout();
        if (lines.isEmpty())
            return;
        const QTextLine last = lines.last();
        const bool more = last.textStart() + last.textLength() < text.size();
        p.save();
        p.setPen(color);
        p.setFont(font);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QTextLine& line = lines[i];
            // The last line is drawn anew from all the text that remains, flattened so that words
            // after a line break can fill it before the ellipsis. It is drawn as plain text in the
            // base font and colour, without the format ranges. With wrapping off, the line is
            // drawn as laid out.
            if (i == lines.size() - 1 && more && wrap) {
                const QFontMetricsF fm(font);
                const QString rest = flattened(text.mid(line.textStart()));
                const qreal width = rect.width() - line.x();
                const QString cut = fm.elidedText(boundedPrefix(rest, kUnitsPerLine), Qt::ElideRight, width);
                p.drawText(QPointF(rect.x() + line.x(), rect.y() + line.y() + line.ascent()), cut);
            } else {
                line.draw(&p, rect.topLeft());
            }
        }
        p.restore();
    }

    // `family` is 0 for system(), 1 for digits() and 2 for mono().
    struct FontKey {
        int family;
        qreal size;
        int weight;
        bool operator==(const FontKey&) const = default;
    };
    size_t qHash(const FontKey& k, size_t seed = 0) { return qHashMulti(seed, k.family, k.size, k.weight); }

    QFont cachedFont(int family, qreal size, QFont::Weight weight)
    {
        static QHash<FontKey, QFont> fonts;
        const FontKey key { family, size, int(weight) };
        auto it = fonts.constFind(key);
        if (it != fonts.constEnd())
            return *it;
        QFont f = family == 2 ? ThemeFonts::monospaced(size, weight) : ThemeFonts::system(size, weight);
        if (family == 1)
            f.setStyleHint(QFont::SansSerif, QFont::PreferDefault);
        fonts.insert(key, f);
        return f;
    }
}

qreal lineBox(const QFont& font) { return QFontMetricsF(font).height(); }

qreal width(const QString& text, const QFont& font)
{
    // Flattens and bounds the text exactly as line() does, and rounds up, so a rect of this width
    // holds the text without an ellipsis.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(flattened(boundedPrefix(text, 4 * kUnitsPerLine))));
}

void line(QPainter& p, const QString& text, const QRectF& rect, const QFont& font, const QColor& color)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QFontMetricsF fm(font);
    const QString cut = fm.elidedText(flattened(boundedPrefix(text, 4 * kUnitsPerLine)), Qt::ElideRight, rect.width());
    p.save();
    p.setPen(color);
    p.setFont(font);
    // drawText() takes the baseline, hence the ascent below the top of `rect`; the height of
    // `rect` plays no part.
    p.drawText(QPointF(rect.x(), rect.y() + fm.ascent()), cut);
    p.restore();
}

void block(QPainter& p, const QString& text, const QRectF& rect, const QFont& font, const QColor& color,
    qreal lineHeight, qreal kern)
{
    drawLines(p, text, rect, spaced(font, kern), color, lineHeight, {}, true, 0);
}

void code(QPainter& p, const HighlightedCode& code, const QRectF& rect)
{
    drawLines(p, code.text, rect, code.font, CodeHighlighter::baseColor(), code.lineHeight, code.formats, code.wrap,
        code.headIndent);
}

qreal measuredHeight(const QString& text, const QFont& font, qreal kern, qreal width, qreal limit)
{
    const QFont f = spaced(font, kern);
    QString t = boundedPrefix(text, 4 * kUnitsPerLine);
    separateLines(t);
    QTextLayout layout(t, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // Stops once the limit is passed, so long text is not laid out to its end. With lines of 16
    // and a limit of 40 the sum runs 16, 32, 48 and the result is 40.
    while (height <= limit) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        height += l.height();
    }
    layout.endLayout();
    return std::min(height, limit);
}

QFont system(qreal size, QFont::Weight weight) { return cachedFont(0, size, weight); }
QFont digits(qreal size, QFont::Weight weight) { return cachedFont(1, size, weight); }
QFont mono(qreal size, QFont::Weight weight) { return cachedFont(2, size, weight); }

QImage symbol(const QString& name, qreal size, const QColor& color, qreal dpr)
{
    static QHash<QString, QImage> cache;
    // Holds everything the picture depends on, the colour's alpha included. A null picture is
    // cached too, so a symbol the theme lacks is not asked for again.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(dpr);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The whole cache goes at once rather than its oldest entries. Pictures already handed out
    // stay valid, because QImage shares its data by reference count.
    if (cache.size() > 512)
        cache.clear();
    const QImage image = SymbolImages::symbolImage(name, size, color, dpr);
    cache.insert(key, image);
    return image;
}

} // namespace velmo::CardText
