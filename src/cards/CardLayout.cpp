/*
 * Works out the texts, counts and rectangles a card needs from plain values; it draws nothing and
 * keeps no state. textLines splits a text, and textStyle judges those lines with graphemeCount,
 * which given a limit looks only as far into the text as that limit needs. header takes text
 * widths measured by the caller and moves a cursor leftwards from the right margin, leaving the
 * parts that don't apply unset.
 */
#include "cards/CardLayout.h"

#include "model/ClipPresentation.h"
#include "theme/ClockText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

namespace velmo::CardLayout {

namespace {
    bool isLineBreak(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    }

    int roundHalfAway(double v) { return int(std::lround(v)); }
}

namespace {
    // Boundaries of user-perceived characters, found in a window at the start of the text that grows as
    // needed, so that a huge text costs no more than its first characters.
    // Returns the end of the `limit`-th character (or of the text), and the number of characters found.
    std::pair<qsizetype, int> graphemeEnd(const QString& text, int limit)
    {
        // A limit of 45 starts with 196 code units, then 784 and so on. Each round counts again
        // from the start of the text, with the longer window.
        qsizetype window = std::max<qsizetype>(64, qsizetype(limit) * 4 + 16);
        while (true) {
            const bool whole = window >= text.size();
            const QString part = whole ? text : text.left(window);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
            int count = 0;
            qsizetype end = 0;
            while (count < limit) {
                const qsizetype next = finder.toNextBoundary();
                if (next <= 0)
                    break;
                // The window's own end is no true boundary unless the text ends there.
                if (!whole && next >= part.size())
                    break;
                end = next;
                ++count;
            }
            if (count >= limit || whole)
                return { end, count };
            window *= 4;
        }
    }
}

int graphemeCount(const QString& text, int stopAfter)
{
    if (text.isEmpty() || stopAfter <= 0)
        return 0;
    if (stopAfter == INT_MAX) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int count = 0;
        while (finder.toNextBoundary() > 0)
            ++count;
        return count;
    }
    return graphemeEnd(text, stopAfter).second;
}

QString graphemePrefix(const QString& text, int limit)
{
    if (limit <= 0)
        return {};
    // Each user-perceived character is at least one code unit, so a short text needs no search.
    if (text.size() <= limit)
        return text;
    return text.left(graphemeEnd(text, limit).first);
}

QStringList textLines(const QString& text, int scanLimit)
{
    QStringList lines;
    const qsizetype n = std::min<qsizetype>(text.size(), scanLimit);
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        qsizetype a = start;
        qsizetype b = end;
        while (a < b && (text[a] == u' ' || text[a] == u'\t'))
            ++a;
        while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t'))
            --b;
        if (b > a)
            lines.append(text.mid(a, b - a));
    };
    for (qsizetype i = 0; i < n; ++i) {
        // A carriage return with a line feed counts as two breaks; the empty piece between them is
        // dropped by take.
        if (isLineBreak(text[i])) {
            take(i);
            start = i + 1;
        }
    }
    take(n);
    return lines;
}

TextStyle textStyle(const QStringList& lines, const QString& text)
{
    // Counting stops one past each threshold, enough to tell 44 from more and 90 from more. With
    // fewer than two lines, or a long first line, the length of the whole text chooses the block.
    if (lines.size() >= 2 && graphemeCount(lines.first(), 45) <= 44)
        return TextStyle::Heading;
    return graphemeCount(text, 91) > 90 ? TextStyle::SmallBlock : TextStyle::LargeBlock;
}

qreal headingHeight(qreal measured)
{
    // The small subtraction keeps a measurement such as 24.00001 at one line instead of two. A
    // height of 30 gives 48, and 0 still gives 24.
    const qreal lines = std::max<qreal>(1, std::ceil(measured / 24 - 1e-6));
    return std::min<qreal>(48, lines * 24);
}

QString siteName(const QString& preview, const QString& title)
{
    // An address is never megabytes long; such a text is no address.
    const QUrl url(preview.size() > 65536 ? QString() : preview.trimmed(), QUrl::StrictMode);
    QString site = url.isValid() && !url.host().isEmpty() ? url.host() : title;
    // Only the leading label: "foo.www.example.org" keeps its middle "www".
    if (site.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        site.remove(0, 4);
    return site;
}

Hsl hsl(int r, int g, int b)
{
    const double rr = r / 255.0, gg = g / 255.0, bb = b / 255.0;
    const double mx = std::max({ rr, gg, bb });
    const double mn = std::min({ rr, gg, bb });
    const double d = mx - mn;
    const double l = (mx + mn) / 2;
    const int lightness = roundHalfAway(l * 100);
    // Greys end here, because the hue below divides by d, and for black and white the saturation's
    // divisor would be 0 as well.
    if (d == 0)
        return { 0, 0, lightness };
    double h;
    // The largest channel picks the part of the colour circle. (255, 128, 0) gives 0.502 × 60, so
    // hue 30, with saturation 100 and lightness 50; (255, 0, 128) gives -30.1, raised to 330. A
    // hue just below 360 can round to 360.
    if (mx == rr)
        h = std::fmod((gg - bb) / d, 6.0);
    else if (mx == gg)
        h = (bb - rr) / d + 2;
    else
        h = (rr - gg) / d + 4;
    h *= 60;
    if (h < 0)
        h += 360;
    const double s = d / (1 - std::fabs(2 * l - 1)) * 100;
    return { roundHalfAway(h), roundHalfAway(s), lightness };
}

quint32 colorValue(const QString& preview) { return ClipPresentations::hexValue(preview).value_or(0) & 0xFFFFFFu; }

QString hexText(quint32 value)
{
    return QStringLiteral("#%1").arg(value & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString relativeTime(const QDateTime& date, const QDateTime& now)
{
    // A date in the future gives a negative count and also reads "Just now"; 119 minutes read as
    // 1h, 1440 as 1d.
    const qint64 minutes = date.secsTo(now) / 60; // truncated toward zero
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (minutes <= 59)
        return QStringLiteral("%1m ago").arg(minutes);
    if (minutes <= 1439)
        return QStringLiteral("%1h ago").arg(minutes / 60);
    return QStringLiteral("%1d ago").arg(minutes / 1440);
}

std::optional<int> shortcutIndex(int index)
{
    if (index >= 0 && index <= 8)
        return index;
    return std::nullopt;
}

QString reminderLabel(const QDateTime& due, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = due.toLocalTime();
    const QString time = ClockText::hoursAndMinutes(local.time(), locale);
    if (local.date() == now.toLocalTime().date())
        return time;
    return ClockText::shortDate(local.date(), false, locale) + QStringLiteral(", ") + time;
}

QString badgeText(int index) { return QStringLiteral("Ctrl+%1").arg(index + 1); }

HeaderLayout header(const HeaderInput& in)
{
    HeaderLayout out;
    // x is the right edge still free. With a time 40 wide on a fresh item, the time starts at 218,
    // the dot at 206, and x ends at 197; an abbreviation 30 wide then takes 155 to 197, and two
    // board dots stand at 132 and 142. The time's height is 0, so only its position and width
    // carry meaning.
    qreal x;
    if (in.multiSelecting) {
        x = kWidth - 14 - 18;
        out.circle = QRectF(x, 10, 18, 18);
        x -= 8;
    } else {
        x = kWidth - 14;
        if (in.showsShortcut && in.shortcutIndex) {
            out.badgeText = badgeText(*in.shortcutIndex);
            const qreal bw = in.badgeSize.width(), bh = in.badgeSize.height();
            out.badge = QRectF(x - bw, 19 - bh / 2, bw, bh);
            x -= bw + 8;
        } else {
            const qreal tw = in.timeWidth;
            out.time = QRectF(x - tw, 12, tw + 1, 0);
            x -= tw + 8;
            if (in.isFresh) {
                out.freshDot = QRectF(x - 4, 16, 7, 7);
                x -= 13;
            }
        }
        if (in.abbreviationWidth) {
            const qreal aw = *in.abbreviationWidth;
            const qreal px = x - aw - 12;
            out.abbreviationPill = QRectF(px, 11, aw + 12, 17);
            x = px - 6;
        }
        if (in.reminderWidth) {
            const qreal rw = *in.reminderWidth;
            const qreal px = x - rw - 24;
            out.reminderPill = QRectF(px, 11, rw + 24, 17);
            x = px - 6;
        }
    }
    const int k = std::clamp(in.boardCount, 0, 4);
    QList<QRectF> dots(k);
    // Placed from the last to the first, so dots[0] ends up leftmost; at most four colours get a
    // dot.
    for (int i = k - 1; i >= 0; --i) {
        x -= 7;
        dots[i] = QRectF(x, 15.5, 7, 7);
        x -= 3;
    }
    out.dots = dots;
    return out;
}

qreal sourceTextWidth(qreal measured) { return std::min(kSourceTextCap, std::ceil(std::max<qreal>(0, measured))); }

QRectF sourcePill(qreal measured) { return QRectF(10, kHeight - 38, sourceTextWidth(measured) + 36, 28); }

QList<QRectF> fileFan(const QRectF& box, int count)
{
    const int n = std::clamp(count, 0, 3);
    const qreal side = std::min<qreal>(box.height() - 30, 72);
    const qreal step = 0.62 * side;
    QList<QRectF> rects;
    for (int i = 0; i < n; ++i) {
        // In the 244 × 206 body the side is 72 and the step 44.64: three icons start at 55.36, 100
        // and 144.64, overlapping, with the middle one 6 higher. A count of 0 or less gives an
        // empty list.
        const qreal x = box.center().x() - side / 2 + (i - (n - 1) / 2.0) * step;
        qreal y = box.center().y() - side / 2;
        if (n == 3 && i == 1)
            y -= 6;
        rects.append(QRectF(x, y, side, side));
    }
    return rects;
}

} // namespace velmo::CardLayout
