#include "preview/BubbleGeometry.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    // A prose measure of whole lines of 24 points: one line for every 60 characters or line.
    qreal bubbleGeometryTestMeasure(const QString& text, qreal, qreal stopAt)
    {
        // Lengths are rounded up to whole rows: 60 characters take one row, 61 take two, and an
        // empty line still counts as one. Measuring stops after the row that passes `stopAt`, so
        // the result may exceed it and the caller has to cap it.
        qreal h = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            h += 24 * std::max<qsizetype>(1, (line.size() + 59) / 60);
            if (h > stopAt)
                break;
        }
        return h;
    }

    Clip bubbleGeometryTestClip(ClipKind kind, const QString& preview, const QString& detail = {}, bool code = false)
    {
        Clip c;
        c.id = QStringLiteral("id");
        c.kind = kind;
        c.title = preview.left(40);
        c.preview = preview;
        c.detail = detail;
        c.isCode = code;
        return c;
    }

    // A width of 0 or less leaves the visible frame unset, which stands for having no screen. The
    // height is 900 in the other cases.
    QSizeF bubbleGeometryTestSize(const Clip& clip, qreal screenWidth, std::optional<QSizeF> thumbnail = std::nullopt)
    {
        BubbleGeometry::SizeInputs in;
        if (screenWidth > 0)
            in.visible = QRectF(0, 0, screenWidth, 900);
        in.thumbnail = thumbnail;
        in.measureText = bubbleGeometryTestMeasure;
        return BubbleGeometry::preferredSize(clip, in);
    }

} // namespace

TEST(BubbleGeometryTest, ScreenFactorFollowsTheVisibleWidthWithinItsRange)
{
    // The factor is the width divided by 1800, held between 1 and 1.25: 1440 gives 0.8 and is
    // raised to 1, 2560 gives 1.42 and is cut to 1.25, and 2000 lies between and stays 1.11.
    EXPECT_DOUBLE_EQ(BubbleGeometry::screenFactor(QRectF(0, 0, 1440, 900)), 1.0);
    EXPECT_DOUBLE_EQ(BubbleGeometry::screenFactor(QRectF(0, 0, 2560, 1440)), 1.25);
    EXPECT_DOUBLE_EQ(BubbleGeometry::screenFactor(QRectF(0, 0, 2000, 1200)), 2000.0 / 1800);
    EXPECT_DOUBLE_EQ(BubbleGeometry::screenFactor(std::nullopt), 1.0);
}

TEST(BubbleGeometryTest, PreferredSizesOfTheExamples)
{
    // Each line has 40 characters and so takes one row. With the empty line after the last break
    // that is 41 rows or 984 points, well past the limit even on the wide screen.
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("a line of prose that goes on for a while\n");
    QString thirty;
    for (int i = 0; i < 29; ++i)
        thirty += QStringLiteral("x = 1;\n");
    // The last line has no break after it, which makes exactly 30 lines.
    thirty += QStringLiteral("y");
    const auto fileLines = [](int n) {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines.append(QStringLiteral("file:///tmp/f%1.txt").arg(i));
        return lines.join(QLatin1Char('\n'));
    };
    struct Case {
        const char* name;
        Clip clip;
        qreal screen;
        QSizeF expected;
    };
    // Most heights are written as the body plus 122 for what surrounds it. The picture sizes agree
    // with a picture of at most 860 × 500 plus 32 across and 146 down: 4000 × 1000 becomes 860 ×
    // 215, hence 892 × 361, and a square becomes 500 × 500, hence 532 × 646. The 800 point screen
    // limits the width to 60 %, which is 480.
    const QList<Case> cases {
        { "one short line", bubbleGeometryTestClip(ClipKind::text, QStringLiteral("hello")), 1440, { 680, 218 } },
        { "long text stops at 380 s", bubbleGeometryTestClip(ClipKind::text, longText), 1440, { 680, 380 + 122 } },
        { "long text on a wide screen", bubbleGeometryTestClip(ClipKind::text, longText), 2560, { 850, 475 + 122 } },
        { "code of 3 lines is raised to 140",
            bubbleGeometryTestClip(ClipKind::text, QStringLiteral("a\nb\nc"), {}, true), 1440, { 760, 140 + 122 } },
        { "code of 30 lines stops at 400 s", bubbleGeometryTestClip(ClipKind::text, thirty, {}, true), 1440,
            { 760, 400 + 122 } },
        { "picture 4000 × 1000",
            bubbleGeometryTestClip(ClipKind::image, QStringLiteral("shot.png"), QStringLiteral("4000 × 1000")), 1440,
            { 892, 361 } },
        { "picture without a usable size",
            bubbleGeometryTestClip(ClipKind::image, QStringLiteral("shot.png"), QStringLiteral("abc × 5")), 1440,
            { 699, 646 } },
        { "square picture", bubbleGeometryTestClip(ClipKind::image, QStringLiteral("a"), QStringLiteral("800 × 800")),
            1440, { 532, 646 } },
        { "tall picture is at least 420 wide",
            bubbleGeometryTestClip(ClipKind::image, QStringLiteral("a"), QStringLiteral("100 × 2000")), 1440,
            { 420, 646 } },
        { "link", bubbleGeometryTestClip(ClipKind::link, QStringLiteral("https://example.org/")), 1440,
            { 580, 190 + 122 } },
        { "colour", bubbleGeometryTestClip(ClipKind::text, QStringLiteral("#1A2B3C")), 1440, { 520, 262 + 122 } },
        { "one file", bubbleGeometryTestClip(ClipKind::file, QStringLiteral("file:///tmp/a.txt")), 1440,
            { 560, 290 + 122 } },
        { "5 files: 4 columns, 2 rows", bubbleGeometryTestClip(ClipKind::file, fileLines(5)), 1440,
            { 4 * 124 + 52, 2 * 134 + 46 + 122 } },
        { "40 files: 4 columns, 3 rows", bubbleGeometryTestClip(ClipKind::file, fileLines(40)), 1440,
            { 4 * 124 + 52, 3 * 134 + 46 + 122 } },
        { "no screen counts 1440 wide", bubbleGeometryTestClip(ClipKind::text, QStringLiteral("hi")), 0, { 680, 218 } },
        { "a narrow screen caps the width", bubbleGeometryTestClip(ClipKind::text, QStringLiteral("hi")), 800,
            { 480, 218 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bubbleGeometryTestSize(c.clip, c.screen), c.expected) << c.name;
}

TEST(BubbleGeometryTest, PictureRatioComesFromTheDetailThenTheThumbnailThenFourToThree)
{
    // Without a detail the thumbnail decides. With neither usable the ratio is 4 to 3: 500 × 4 / 3
    // + 32 is 698.67, expected as 699.
    const Clip noDetail = bubbleGeometryTestClip(ClipKind::image, QStringLiteral("a"));
    EXPECT_EQ(bubbleGeometryTestSize(noDetail, 1440, QSizeF(800, 800)), QSizeF(532, 646));
    // A thumbnail without height says nothing about the ratio.
    EXPECT_EQ(bubbleGeometryTestSize(noDetail, 1440, QSizeF(800, 0)), QSizeF(699, 646));
    // Refused are a plain letter x as separator, a third number, a negative side and "nan", which
    // Qt's number parsing would accept.
    for (const char* detail : { "abc × 5", "0 × 0", "1920x1080", "", "1 × 2 × 3", "5 × -1", "nan × 4" })
        EXPECT_FALSE(BubbleGeometry::detailRatio(QString::fromUtf8(detail))) << detail;
    EXPECT_DOUBLE_EQ(*BubbleGeometry::detailRatio(QStringLiteral("1920 × 1080")), 1920.0 / 1080);
    // Only the height has to be above zero. A width of 0 still yields a ratio, so callers must
    // cope with 0.
    EXPECT_DOUBLE_EQ(*BubbleGeometry::detailRatio(QStringLiteral("0 × 10")), 0.0);
}

TEST(BubbleGeometryTest, CaretSideFollowsTheShelfShape)
{
    // The caret points at the shelf: a wide shelf gives top or bottom, a tall one left or right,
    // by the nearer screen edge. The ties have equal room on both sides, 570 or 300 points, and go
    // to right and bottom.
    const QRectF screen(0, 0, 1440, 900);
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(0, 0, 1440, 300), screen), CaretSide::bottom); // bottom shelf
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(0, 600, 1440, 300), screen), CaretSide::top); // top shelf
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(0, 0, 300, 900), screen), CaretSide::left); // left shelf
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(1140, 0, 300, 900), screen), CaretSide::right);
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(570, 0, 300, 900), screen), CaretSide::right); // tie
    EXPECT_EQ(BubbleGeometry::caretSide(QRectF(0, 300, 1440, 300), screen), CaretSide::bottom); // tie
}

TEST(BubbleGeometryTest, PlacementBesideTheShelf)
{
    const QRectF screen(0, 0, 1440, 900);
    // Above a bottom shelf, centred on the card.
    const QRectF bottomShelf(0, 0, 1440, 300);
    // The card's centre is 720, less half the width of 680 gives x 380. The shelf ends at 300 and
    // a gap of 6 gives y 306.
    EXPECT_EQ(
        BubbleGeometry::placement({ 680, 218 }, QRectF(600, 20, 240, 260), bottomShelf, screen, CaretSide::bottom),
        QRectF(380, 306, 680, 218));
    // The card at the strip's end: the bubble stops 16 points from the edge; the caret slides towards the card.
    const QRectF atEnd
        = BubbleGeometry::placement({ 680, 218 }, QRectF(1300, 20, 140, 260), bottomShelf, screen, CaretSide::bottom);
    EXPECT_EQ(atEnd, QRectF(1440 - 16 - 680, 306, 680, 218));
    // The caret is measured from the bubble's own left edge: the card's centre at 1370 less the
    // bubble's x of 744 is 626.
    EXPECT_DOUBLE_EQ(BubbleGeometry::caretPosition(atEnd, QRectF(1300, 20, 140, 260), CaretSide::bottom), 1370 - 744);
    // Below a top shelf: the height shrinks to the room and never below 200.
    const QRectF topShelf(0, 300, 1440, 600);
    // The shelf begins at 300, so the bubble's upper edge is at 294. Less the margin of 16 at the
    // screen's bottom, 278 of the wanted 646 points remain.
    EXPECT_EQ(BubbleGeometry::placement({ 680, 646 }, QRectF(600, 320, 240, 260), topShelf, screen, CaretSide::top),
        QRectF(380, 294 - 278, 680, 278));
    // Beside a left shelf with little room: 260 wide all the same, reaching past the visible frame.
    const QRectF cramped(0, 0, 1300, 1600);
    // The bubble starts 6 points past the shelf's edge at 1300. Up to the margin at 1384 only 78
    // points are left, so the minimum width wins and the right edge lands at 1566.
    const QRectF side = BubbleGeometry::placement(
        { 680, 218 }, QRectF(20, 400, 240, 260), cramped, QRectF(0, 0, 1400, 900), CaretSide::left);
    EXPECT_EQ(side.width(), 260);
    EXPECT_EQ(side.x(), 1306);
    EXPECT_GT(side.right(), 1400);
    EXPECT_EQ(side.height(), 204);
    // Without a screen the placement uses 1440 × 900.
    EXPECT_EQ(BubbleGeometry::placement(
                  { 680, 218 }, QRectF(600, 20, 240, 260), bottomShelf, std::nullopt, CaretSide::bottom),
        QRectF(380, 306, 680, 218));
}

TEST(BubbleGeometryTest, FollowSlidesAlongTheShelfOnly)
{
    const QRectF frame(380, 306, 680, 218);
    const QRectF screen(0, 0, 1440, 900);
    // Centring on the card would give 220 - 340 = -120, which is held at the margin of 16; y keeps
    // its 306.
    EXPECT_EQ(
        BubbleGeometry::follow(frame, QRectF(100, 20, 240, 260), screen, CaretSide::bottom), QRectF(16, 306, 680, 218));
    // Beside a left shelf only y moves: the card's centre at 845 less 150 would be 695, and the
    // limit is 900 - 300 - 16 = 584.
    EXPECT_EQ(BubbleGeometry::follow(QRectF(306, 300, 400, 300), QRectF(20, 800, 240, 90), screen, CaretSide::left),
        QRectF(306, 900 - 300 - 16, 400, 300));
}

TEST(BubbleGeometryTest, QtRectanglesTurnIntoBubbleCoordinatesAndBack)
{
    const QRectF qt(100, 50, 300, 200);
    // The flipped y is the lower edge counted from the bottom of the screen: 900 - 50 - 200 = 650.
    // The same step applied again gives 50, so the way back restores the rectangle.
    const QRectF bubble = BubbleGeometry::fromQt(qt, 900);
    EXPECT_EQ(bubble, QRectF(100, 650, 300, 200));
    EXPECT_EQ(BubbleGeometry::toQt(bubble, 900), qt);
}

} // namespace velmo
