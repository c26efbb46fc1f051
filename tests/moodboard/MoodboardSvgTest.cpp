/*
 * Checks the SVG text written for a moodboard, from the whole document down to the helpers for
 * numbers, escaping, line breaking and JPEG data. Most tests build a board, ask for its document
 * and look for exact pieces of it; one compares it with a stored golden file and one renders it
 * with Qt's SVG renderer and reads pixels back. Picture data is cut before the golden comparison,
 * because encoders differ in their bytes. Expected positions come from the board's own layout or
 * are written out, so a change to the layout can fail these tests too.
 */
#include "moodboard/MoodboardSvg.h"
#include "moodboard/MoodboardPainter.h"
#include "moodboard/MoodboardStyle.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace velmo {
namespace {

    MoodboardItem svgPicture(int w = 100, int h = 100)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        return { MoodboardItem::Image { image }, std::nullopt };
    }

    // The document with every embedded picture's data cut, so that it does not depend on the JPEG encoder.
    QString svgWithoutPictureData(QString document)
    {
        // The parameter is a copy, so replacing in place leaves the caller's document whole. The
        // match runs up to and includes the closing quote, which the replacement puts back.
        return document.replace(
            QRegularExpression(QStringLiteral("base64,[A-Za-z0-9+/=]+\"")), QStringLiteral("base64,…\""));
    }

    QString svgGolden(const char* name)
    {
        QFile file(QStringLiteral(VELMO_SOURCE_TESTS "/moodboard/golden/") + QLatin1String(name));
        // A golden file that cannot be opened gives an empty string, which no real document
        // equals, so the comparison fails instead of passing unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    TEST(MoodboardSvgTest, FourSquaresMatchTheGoldenDocument)
    {
        Moodboard board(QList<MoodboardItem>(4, svgPicture()), {}, std::nullopt);
        // The palette is switched off before the document is made, so the golden file holds the
        // tiles alone.
        board.options.palette = false;
        const QString document = MoodboardSvg::document(board);
        // VELMO_UPDATE_GOLDEN=1 writes the golden file anew (look at the change before committing it).
        if (qEnvironmentVariableIsSet("VELMO_UPDATE_GOLDEN")) {
            // The file is flushed and closed when it leaves this block, before the comparison
            // below reads it again.
            QFile out(QStringLiteral(VELMO_SOURCE_TESTS "/moodboard/golden/four-squares.svg"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(svgWithoutPictureData(document).toUtf8());
        }
        EXPECT_EQ(svgWithoutPictureData(document), svgGolden("four-squares.svg"));
        // Looks at the uncut document, where the picture data is still present. The golden
        // comparison cannot see whether any data follows the prefix.
        EXPECT_TRUE(document.contains(QStringLiteral(
            "<g id=\"Image 1\" clip-path=\"url(#tile0)\"><image x=\"36\" y=\"36\" width=\"753\" height=\"753\" "
            "preserveAspectRatio=\"xMidYMid slice\" href=\"data:image/jpeg;base64,/9j/")));
        EXPECT_TRUE(document.endsWith(QStringLiteral("</g>\n</svg>\n")));
        // The embedded pictures decode.
        const QRegularExpression data(QStringLiteral("base64,([A-Za-z0-9+/=]+)\""));
        auto matches = data.globalMatch(document);
        int pictures = 0;
        while (matches.hasNext()) {
            // The first capture group is the data without prefix and quote. Decoding as JPEG fails
            // with a null image, whose size is not 100 × 100.
            const QImage picture
                = QImage::fromData(QByteArray::fromBase64(matches.next().captured(1).toLatin1()), "jpeg");
            // The picture keeps its own 100 × 100 pixels although the tile is 753 wide; the viewer
            // scales it.
            EXPECT_EQ(picture.size(), QSize(100, 100));
            ++pictures;
        }
        // Without this count a document with no pictures would skip the loop and pass.
        EXPECT_EQ(pictures, 4);
    }

    TEST(MoodboardSvgTest, DocumentParsesAndRenders)
    {
        // The note, the link and the title hold &, < and quotes. Any of these left raw in the
        // wrong place would make the document malformed, and the renderer would refuse it.
        Moodboard board(
            { svgPicture(300, 200), { MoodboardItem::Note { QStringLiteral("a & b < c"), false }, QStringLiteral("x") },
                { MoodboardItem::Color { 0x2255AA }, std::nullopt },
                { MoodboardItem::Link { std::nullopt, QStringLiteral("Page \"1\""), QStringLiteral("ex\"ample.org") },
                    std::nullopt } },
            {}, QStringLiteral("Tom & \"Jerry\" <3"));
        board.options.background = MoodboardOptions::Background::dark;
        const QString document = MoodboardSvg::document(board);
        QSvgRenderer renderer(document.toUtf8());
        ASSERT_TRUE(renderer.isValid());
        const QSizeF size = board.layout().size;
        EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), size));
        // Rendered at a quarter of the board's size, so points of the layout are divided by 4
        // before pixels are read.
        QImage image((size / 4).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter has to end before the pixels are read below.
            QPainter painter(&image);
            renderer.render(&painter);
        }
        // The dark board fill covers the picture, and the colour tile shows.
        EXPECT_EQ(image.pixelColor(2, 2), QColor(0x14, 0x15, 0x18));
        // Tiles follow the order of the items, so index 2 is the colour 0x2255AA, the third item.
        const QRectF tile = board.layout().tiles[2].frame;
        EXPECT_EQ(image.pixelColor((tile.center() / 4).toPoint()), QColor(0x22, 0x55, 0xAA));
    }

    TEST(MoodboardSvgTest, GroupsTextsAndEscaping)
    {
        // Mixes all the kinds of item so that their numbering shows. Group names count from 1 over
        // the whole list, so the second picture is Image 3. Clip ids count from 0, so the link,
        // sixth in the list, uses tile5.
        Moodboard board(
            { svgPicture(), { MoodboardItem::Note { QStringLiteral("one\ntwo\tthree\u0007"), false }, std::nullopt },
                svgPicture(), { MoodboardItem::Color { 0xEEEEEE }, std::nullopt },
                { MoodboardItem::Color { 0x123456 }, std::nullopt },
                { MoodboardItem::Link { std::nullopt, QStringLiteral("T"), QStringLiteral("a\"b.org") },
                    std::nullopt } },
            {}, QStringLiteral("<>&\"\u0001x"));
        board.items[0].caption = QStringLiteral("one");
        board.items[2].caption = QStringLiteral("two");
        const QString document = MoodboardSvg::document(board);
        // The four special characters become entities, and the control character before the x is
        // gone.
        EXPECT_TRUE(document.contains(QStringLiteral(">&lt;&gt;&amp;&quot;x</text>")));
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Image 1\"")));
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Note 2\"")));
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Image 3\"")));
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Colour #EEEEEE\"><rect")));
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Link a&quot;b.org\" clip-path=\"url(#tile5)\">")));
        EXPECT_EQ(document.count(QStringLiteral("<text id=\"Caption\"")), 2);
        // The label's colour follows the tile: dark text on the light 0xEEEEEE, white text on the
        // dark 0x123456.
        EXPECT_TRUE(document.contains(QStringLiteral("fill=\"#1A1A1A\">#EEEEEE</text>")));
        EXPECT_TRUE(document.contains(QStringLiteral("fill=\"#FFFFFF\">#123456</text>")));
        EXPECT_FALSE(document.contains(QStringLiteral("opacity")));
        // Texts never carry a control character other than the tab, and no line feed follows a text.
        const QRegularExpression texts(
            QStringLiteral("<text[^>]*>([^<]*)</text>(?=(.?))"), QRegularExpression::DotMatchesEverythingOption);
        auto all = texts.globalMatch(document);
        bool sawTab = false;
        while (all.hasNext()) {
            const auto match = all.next();
            for (const QChar c : match.captured(1))
                EXPECT_TRUE(c.unicode() >= 32 || c == u'\t');
            sawTab |= match.captured(1).contains(u'\t');
            // The second group is the character just after the closing tag, taken by a lookahead.
            // The dot must match line feeds for this: otherwise the group would be empty there and
            // the check could not fail.
            EXPECT_NE(match.captured(2), QStringLiteral("\n"));
        }
        // Shows that the tab of the note survived. Without it the character check above would also
        // pass if tabs were dropped.
        EXPECT_TRUE(sawTab) << document.toStdString();
        // The palette's swatches are never outlined.
        EXPECT_TRUE(document.contains(QStringLiteral("<g id=\"Palette\"><rect")));
        EXPECT_FALSE(document.contains(QStringLiteral("stroke")));
    }

    TEST(MoodboardSvgTest, NumbersEscapesAndLines)
    {
        struct NumberCase {
            double value;
            const char* text;
        };
        // Numbers are rounded to one decimal and lose a trailing zero: 150.857 gives 150.9 and
        // 12.04 gives 12. A value that rounds to zero from below has no minus sign, and infinity
        // becomes 0, since neither word nor sign belongs in a coordinate.
        for (const NumberCase c : { NumberCase { 753, "753" }, NumberCase { 12.5, "12.5" }, NumberCase { 12.04, "12" },
                 NumberCase { 150.857, "150.9" }, NumberCase { 0, "0" }, NumberCase { -0.01, "0" },
                 NumberCase { 100.0, "100" }, NumberCase { std::numeric_limits<double>::infinity(), "0" } })
            EXPECT_EQ(MoodboardSvg::number(c.value), QLatin1String(c.text)) << c.value;

        // The carriage return, the line feed and the control character vanish, while the tab
        // stays.
        EXPECT_EQ(MoodboardSvg::escape(QStringLiteral("a<b>&\"c\"\r\n\td\u001f")),
            QStringLiteral("a&lt;b&gt;&amp;&quot;c&quot;\td"));
        // What XML forbids goes; a whole surrogate pair stays. What is left reads back as a well-formed element.
        const QString hostile = QStringLiteral("t\uFFFEi\uFFFFt") + QChar(0xD800) + QStringLiteral("l") + QChar(0xDC00)
            + QStringLiteral("e\U0001F600");
        const QString escaped = MoodboardSvg::escape(hostile);
        // Two noncharacters and two lone surrogate halves are removed, which leaves the letters of
        // "title" and the one character made of a proper pair.
        EXPECT_EQ(escaped, QStringLiteral("title\U0001F600"));
        QXmlStreamReader xml(QStringLiteral("<text>") + escaped + QStringLiteral("</text>"));
        // atEnd is also true after a parse error, so the loop ends either way and hasError tells
        // the two apart.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

        const QFont font = MoodboardStyle::noteFont();
        EXPECT_TRUE(MoodboardSvg::lines(QString(), font, 200, 100).isEmpty());
        // A height of 1 is less than a line, yet one line is returned: a text that is not empty
        // shows at least its first line.
        const QStringList one = MoodboardSvg::lines(QStringLiteral("short"), font, 200, 1);
        EXPECT_EQ(one, QStringList { QStringLiteral("short") });
        // Replacing each pair of letters gives 20 times "x ", and ten repeats make 200 one-letter
        // words, more than fits into 200 × 60. The last line then ends with the ellipsis, with no
        // space before it.
        const QStringList cut = MoodboardSvg::lines(
            QString(40, u'x').replace(QStringLiteral("xx"), QStringLiteral("x ")).repeated(10), font, 200, 60);
        ASSERT_GE(cut.size(), 1);
        EXPECT_TRUE(cut.last().endsWith(QStringLiteral("…")));
        EXPECT_FALSE(cut.last().endsWith(QStringLiteral(" …")));
        // At a width of 500 both words would fit on one line, so the break comes from the line
        // feed.
        const QStringList broken = MoodboardSvg::lines(QStringLiteral("one\ntwo"), font, 500, 1000);
        EXPECT_EQ(broken, (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
    }

    TEST(MoodboardSvgTest, PicturesThatCannotBeEncodedLeaveOnlyTheirClip)
    {
        // A null picture cannot be encoded. Its group and caption are left out, but it keeps its
        // clip and its number, so the next picture is still Image 2.
        Moodboard board(
            { { MoodboardItem::Image { QImage() }, QStringLiteral("cap") }, svgPicture() }, {}, std::nullopt);
        const QString document = MoodboardSvg::document(board);
        EXPECT_TRUE(document.contains(QStringLiteral("<clipPath id=\"tile0\">")));
        EXPECT_FALSE(document.contains(QStringLiteral("Image 1")));
        EXPECT_FALSE(document.contains(QStringLiteral("Caption")));
        EXPECT_TRUE(document.contains(QStringLiteral("Image 2")));

        QImage transparent(30, 10, QImage::Format_ARGB32_Premultiplied);
        transparent.fill(Qt::transparent);
        const auto jpeg = MoodboardSvg::jpeg(transparent, 1600);
        ASSERT_TRUE(jpeg);
        // JPEG has no transparency, so clear pixels must be laid over white. A plain white area
        // survives the lossy encoding exactly, which allows comparing for equality.
        EXPECT_EQ(QImage::fromData(*jpeg, "jpeg").pixelColor(5, 5), QColor(Qt::white));
        // The limit of 1600 scales both sides by 0.4: 4000 becomes 1600 and 1000 becomes 400. The
        // pixels are left unset because only the size is looked at.
        EXPECT_EQ(QImage::fromData(*MoodboardSvg::jpeg(QImage(4000, 1000, QImage::Format_RGB32), 1600), "jpeg").size(),
            QSize(1600, 400));
    }

} // namespace
} // namespace velmo
