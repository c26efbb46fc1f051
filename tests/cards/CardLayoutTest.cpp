#include "cards/CardLayout.h"
#include "cards/CardText.h"
#include "cards/CodeHighlighter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::CardLayout;

namespace {

QString repeated(int n, QChar c = QLatin1Char('a')) { return QString(n, c); }

TEST(CardLayout, TextStyleFollowsTheCharacterRules)
{
    struct Case {
        QString text;
        TextStyle style;
    };
    const Case cases[] = {
        { repeated(90), TextStyle::LargeBlock },
        { repeated(91), TextStyle::SmallBlock },
        { repeated(44) + QStringLiteral("\nrest"), TextStyle::Heading },
        { repeated(45) + QStringLiteral("\nrest"), TextStyle::LargeBlock },
        { repeated(45) + QStringLiteral("\n") + repeated(60), TextStyle::SmallBlock },
        // Blank and indented lines before the first line do not count.
        { QStringLiteral("\n\n   Title\t\n\n\n   body"), TextStyle::Heading },
        // 44 user-perceived characters, each an emoji of several code units.
        { QString(44, QChar(0x2764)).replace(QChar(0x2764), QStringLiteral("👩‍👩‍👧"))
                + QStringLiteral("\nx"),
            TextStyle::Heading },
        // Text of only blank lines.
        { QStringLiteral("\n \n\t\n"), TextStyle::LargeBlock },
    };
    for (const Case& c : cases) {
        const QStringList lines = textLines(c.text);
        EXPECT_EQ(textStyle(lines, c.text), c.style) << c.text.toStdString();
    }
}

TEST(CardLayout, LinesAreTrimmedAndEmptyOnesDropped)
{
    EXPECT_EQ(textLines(QStringLiteral("Head\r\n\n  a  \u2028\tb\u0085\n")),
        QStringList({ QStringLiteral("Head"), QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(textLines(QStringLiteral(" \n\t\n\u2029")).isEmpty());
    // A huge text is read no further than the scan limit.
    const QString huge = QStringLiteral("first\n") + QString(16 * 1024 * 1024, QLatin1Char('x'));
    const QStringList lines = textLines(huge);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(lines[1].size(), 65536);
}

TEST(CardLayout, HeadingHeightIsWholeLinesOfTwentyFourAtMostTwo)
{
    EXPECT_EQ(headingHeight(22.9), 24);
    EXPECT_EQ(headingHeight(24), 24);
    EXPECT_EQ(headingHeight(45.8), 48);
    // A heading of three lines is cut to two; the rest then starts 58 below the heading's top.
    EXPECT_EQ(headingHeight(68.7), 48);
    EXPECT_EQ(52 + headingHeight(68.7) - 42, 58);
}

TEST(CardLayout, SiteNames)
{
    struct Case {
        const char* preview;
        const char* title;
        const char* site;
    };
    const Case cases[] = {
        { "https://www.example.org/a", "t", "example.org" },
        { "  https://docs.example.com/x?y=1\n", "t", "docs.example.com" },
        // Only a leading "www." goes.
        { "https://foo.www.example.org/", "t", "foo.www.example.org" },
        { "https://www.www.example.org/", "t", "www.example.org" },
        // Not an address: the title stands in, minus its leading "www.".
        { "not a url at all", "www.Example Title", "Example Title" },
        { "mailto:someone@example.org", "Mail", "Mail" },
        { "", "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(siteName(QString::fromUtf8(c.preview), QString::fromUtf8(c.title)), QString::fromUtf8(c.site))
            << c.preview;
}

TEST(CardLayout, HslAndColourValues)
{
    EXPECT_EQ(hsl(255, 0, 0), (Hsl { 0, 100, 50 }));
    EXPECT_EQ(hsl(255, 0, 255), (Hsl { 300, 100, 50 }));
    EXPECT_EQ(hsl(128, 128, 128), (Hsl { 0, 0, 50 }));
    EXPECT_EQ(hsl(0, 0, 255), (Hsl { 240, 100, 50 }));
    EXPECT_EQ(hsl(255, 0, 128).hue, 330); // a negative remainder wraps
    EXPECT_EQ(hsl(0, 0, 0), (Hsl { 0, 0, 0 }));
    EXPECT_EQ(hsl(255, 255, 255), (Hsl { 0, 0, 100 }));

    EXPECT_EQ(colorValue(QStringLiteral("#FF0000")), 0xFF0000u);
    EXPECT_EQ(hexText(colorValue(QStringLiteral("#ff00ff"))), QStringLiteral("#FF00FF"));
    for (const char* bad : { "", "red", "#FF00", "#GG0000", "FF0000x", "#FF0000FF" })
        EXPECT_EQ(hexText(colorValue(QString::fromLatin1(bad))), QStringLiteral("#000000")) << bad;
}

TEST(CardLayout, RelativeTimes)
{
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        { 0, "Just now" }, { 59, "Just now" }, { 60, "1m ago" }, { 300, "5m ago" }, { 59 * 60 + 59, "59m ago" },
        { 3600, "1h ago" }, { 1439 * 60, "23h ago" }, { 1440 * 60, "1d ago" }, { 45LL * 86400, "45d ago" },
        { -3600, "Just now" }, // in the future
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeTime(now.addSecs(-c.secondsAgo), now), QString::fromLatin1(c.text)) << c.secondsAgo;
}

TEST(CardLayout, HeaderPlacesItemsRightToLeft)
{
    HeaderInput in;
    in.timeWidth = 40;
    in.boardCount = 5;
    HeaderLayout h = header(in);
    ASSERT_TRUE(h.time);
    EXPECT_EQ(h.time->x(), 258 - 40);
    // Five pinboards draw four dots, the first colour leftmost, 3 apart.
    ASSERT_EQ(h.dots.size(), 4);
    EXPECT_EQ(h.dots[3].right(), 258 - 48);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.dots[i + 1].x() - h.dots[i].right(), 3);

    // The quick-paste badge of the first card, while the modifier is held.
    in.showsShortcut = true;
    in.shortcutIndex = 0;
    in.badgeSize = QSizeF(40, 18);
    h = header(in);
    EXPECT_EQ(h.badgeText, QStringLiteral("Ctrl+1"));
    ASSERT_TRUE(h.badge);
    EXPECT_EQ(*h.badge, QRectF(218, 10, 40, 18));
    EXPECT_FALSE(h.time);
    // Without a position (the tenth card on) the time shows instead.
    in.shortcutIndex.reset();
    h = header(in);
    EXPECT_FALSE(h.badge);
    EXPECT_TRUE(h.time);

    // The fresh dot, the shortcut pill and the reminder pill follow each other.
    in = {};
    in.timeWidth = 30;
    in.isFresh = true;
    in.abbreviationWidth = 20;
    in.reminderWidth = 34;
    h = header(in);
    EXPECT_EQ(*h.freshDot, QRectF(258 - 38 - 4, 16, 7, 7));
    EXPECT_EQ(*h.abbreviationPill, QRectF(258 - 38 - 13 - 32, 11, 32, 17));
    EXPECT_EQ(h.reminderPill->right(), h.abbreviationPill->x() - 6);

    // Multi-selection shows the circle and the dots, 8 to its left, and nothing else.
    in.multiSelecting = true;
    in.boardCount = 1;
    h = header(in);
    EXPECT_EQ(*h.circle, QRectF(240, 10, 18, 18));
    EXPECT_FALSE(h.time || h.badge || h.abbreviationPill || h.reminderPill || h.freshDot);
    ASSERT_EQ(h.dots.size(), 1);
    EXPECT_EQ(h.dots[0].right(), 232);
}

TEST(CardLayout, SourcePillIsCapped)
{
    EXPECT_EQ(kSourceTextCap, 124);
    EXPECT_EQ(sourcePill(0), QRectF(10, 254, 36, 28));
    EXPECT_EQ(sourcePill(50.2).width(), 87);
    EXPECT_EQ(sourcePill(900).width(), 160);
    EXPECT_LE(sourcePill(900).right(), 170); // clear of the item's buttons
}

TEST(CardLayout, ReminderShowsTheTimeAloneToday)
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 0));
    EXPECT_EQ(reminderLabel(QDateTime(QDate(2026, 5, 1), QTime(14, 30)), now, c), QStringLiteral("2:30 PM"));
    EXPECT_EQ(reminderLabel(QDateTime(QDate(2026, 5, 3), QTime(14, 30)), now, c), QStringLiteral("May 3, 2:30 PM"));
    // Another locale's day is written in its own order, never English order with its words.
    const QDateTime december(QDate(2026, 12, 18), QTime(9, 0));
    EXPECT_EQ(
        reminderLabel(december, now, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("18. Dez., 09:00"));
    EXPECT_EQ(reminderLabel(december, now, QLocale(QLocale::Japanese, QLocale::Japan)),
        QStringLiteral("12\u670818\u65e5, 9:00"));
}

TEST(CardLayout, ShortcutPositions)
{
    EXPECT_EQ(shortcutIndex(0), 0);
    EXPECT_EQ(shortcutIndex(8), 8);
    EXPECT_FALSE(shortcutIndex(9));
    EXPECT_FALSE(shortcutIndex(-1));
}

TEST(CardLayout, FilesFanAboutTheCentre)
{
    const QRectF box(14, 40, 244, 156);
    const QList<QRectF> two = fileFan(box, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_NEAR(two[1].x() - two[0].x(), 0.62 * 72, 1e-9);
    EXPECT_NEAR((two[0].center().x() + two[1].center().x()) / 2, box.center().x(), 1e-9);
    const QList<QRectF> three = fileFan(box, 5);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1].y(), three[0].y() - 6);
    EXPECT_TRUE(fileFan(box, 0).isEmpty());
}

TEST(CardLayout, GraphemesCountWhatTheUserSees)
{
    const QString family = QStringLiteral("👩‍👩‍👧"); // one character, eight code units
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute
    EXPECT_EQ(graphemeCount(family + accented + QStringLiteral("x")), 3);
    EXPECT_EQ(graphemePrefix(family + accented + QStringLiteral("x"), 2), family + accented);
    EXPECT_EQ(graphemePrefix(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(graphemeCount(QString(1000, QLatin1Char('a')), 91), 91);
    // A character carrying thousands of combining marks is still one character.
    const QString heavy = QLatin1Char('a') + QString(10000, QChar(0x0301)) + QStringLiteral("bc");
    EXPECT_EQ(graphemePrefix(heavy, 1).size(), 10001);
    EXPECT_EQ(graphemeCount(heavy, 5), 3);
}

// A line set in a font that stands taller than the block's own (the desktop's fallback fonts for Arabic and
// CJK text often do; a larger size on the first line stands in for one here) pushes the next line down by as
// much: the lines' ink keeps clear of each other, as the bubble spaces the same text.
TEST(CardLayout, ALineInATallerFontPushesTheNextLineDown)
{
    HighlightedCode code;
    code.text = QStringLiteral("TALL\nLINES");
    code.font = CardText::system(13, QFont::Normal);
    code.lineHeight = 19;
    QTextLayout::FormatRange taller;
    taller.start = 0;
    taller.length = 4;
    taller.format.setFontPointSize(30);
    code.formats = { taller };
    // Code is drawn light, as on its dark plate.
    QImage image(260, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        CardText::code(p, code, QRectF(8, 8, 244, 180));
    }
    QList<int> inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 96) {
                inked.append(y);
                break;
            }
    ASSERT_FALSE(inked.isEmpty());
    int runs = 1;
    for (int i = 1; i < inked.size(); ++i)
        if (inked[i] != inked[i - 1] + 1)
            ++runs;
    EXPECT_EQ(runs, 2) << "two lines with clear space between them";
}

} // namespace
