#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmo::CardLayout {

// The card's fixed drawing space; a card of any frame is this picture scaled.
inline constexpr qreal kWidth = 272;
inline constexpr qreal kHeight = 292;
// The body box between header and source pill.
inline constexpr QRectF kBody { 14, 38, 244, 206 };

// User-perceived characters (grapheme clusters) of a text, counted no further than `stopAfter`.
int graphemeCount(const QString& text, int stopAfter = INT_MAX);
// The first `limit` user-perceived characters of a text, without an ellipsis.
QString graphemePrefix(const QString& text, int limit);

// The non-empty lines of a text, each trimmed of spaces and tabs. Only the first `scanLimit` code units are
// looked at, so a huge text costs no more than what a card can show.
QStringList textLines(const QString& text, int scanLimit = 65536);

// How a text card lays out its text.
enum class TextStyle { Heading, SmallBlock, LargeBlock };
TextStyle textStyle(const QStringList& lines, const QString& text);
// The heading's height from its measured height: whole lines of 24, at most two.
qreal headingHeight(qreal measured);

// The site a link card names: the host of the address, else the item's title; a leading "www." is dropped.
QString siteName(const QString& preview, const QString& title);

struct Hsl {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    bool operator==(const Hsl&) const = default;
};
Hsl hsl(int r, int g, int b);
// The colour a colour card shows: 0xRRGGBB, or black when the preview is no colour.
quint32 colorValue(const QString& preview);
QString hexText(quint32 value);

// "Just now", "5m ago", "3h ago", "12d ago".
QString relativeTime(const QDateTime& date, const QDateTime& now);
// The position whose Ctrl+digit copies the item: 0 to 8, none beyond.
std::optional<int> shortcutIndex(int index);
// The reminder pill's label: the time alone on the day of `now`, else a short date and the time.
QString reminderLabel(const QDateTime& due, const QDateTime& now, const QLocale& locale = QLocale());

// The right side of the header, placed right to left. Widths are measured text widths, rounded up by the
// caller; the layout is arithmetic alone.
struct HeaderInput {
    bool multiSelecting = false;
    bool showsShortcut = false;
    std::optional<int> shortcutIndex;
    QSizeF badgeSize; // the keycap of the badge text
    qreal timeWidth = 0;
    bool isFresh = false;
    std::optional<qreal> abbreviationWidth;
    std::optional<qreal> reminderWidth;
    int boardCount = 0;
};
struct HeaderLayout {
    std::optional<QRectF> circle; // multi-selection check circle
    std::optional<QRectF> badge;
    QString badgeText;
    std::optional<QRectF> time;
    std::optional<QRectF> freshDot;
    std::optional<QRectF> abbreviationPill;
    std::optional<QRectF> reminderPill;
    QList<QRectF> dots; // dots[i] belongs to the i-th pinboard colour
};
HeaderLayout header(const HeaderInput& input);
QString badgeText(int shortcutIndex);

// The source pill: text width capped at 124, plus 36 for the icon and margins.
inline constexpr qreal kSourceTextCap = kWidth - 10 - 92 - 10 - 36;
qreal sourceTextWidth(qreal measured);
QRectF sourcePill(qreal measured);

// Where the icons of a files card stand: n (at most 3) icons of `side` fanned about the box's centre.
QList<QRectF> fileFan(const QRectF& box, int count);

} // namespace velmo::CardLayout
